// Numbered image sequences: names, 32-bit BMP and PNG images read back with FFmpeg.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <set>

#include "base/file_error.h"
#include "media/image_files.h"
#include "media/recorders.h"
#include "media/video_reader.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

using test::At;
using test::ReadFile;
using test::Rgb;
using test::SolidPicture;
using test::TempDir;
using test::WriteFile;

TEST(ImageSequenceNames, TheEditorsBmpNamesAndThePatterns) {
  struct Choice {
    const char* chosen;
    int number;
    const char* name;
  } choices[] = {
      {"/out/walk.bmp", 1, "/out/walk00001.bmp"},
      {"/out/walk", 2, "/out/walk00002.bmp"},
      {"/out/walk.final.bmp", 3, "/out/walk.final00003.bmp"},
      {"walk.BMP", 123456, "walk123456.bmp"},
  };
  for (const auto& c : choices)
    EXPECT_EQ(ImageSequenceNames::ForBmpChoice(c.chosen).Name(c.number), c.name) << c.chosen;

  struct Pattern {
    const char* pattern;
    std::optional<ImageKind> kind;
    const char* seventh;
  } patterns[] = {
      {"a/walk%05d.bmp", ImageKind::Bmp, "a/walk00007.bmp"},
      {"img%d.png", ImageKind::Png, "img7.png"},
      {"x%03d_y.PNG", ImageKind::Png, "x007_y.PNG"},
      {"50%/walk%02d.png", ImageKind::Png, "50%/walk07.png"},
      {"walk.bmp", std::nullopt, ""},
      {"walk%05d.jpg", std::nullopt, ""},
      {"a%05d%d.png", std::nullopt, ""},
      {"a%5d.png", std::nullopt, ""},
      {"a%s.png", std::nullopt, ""},
      {"a%00d.png", std::nullopt, ""},
  };
  for (const auto& p : patterns) {
    auto names = ImageSequenceNames::FromPattern(p.pattern);
    ASSERT_EQ(names.has_value(), p.kind.has_value()) << p.pattern;
    if (!names) continue;
    EXPECT_EQ(names->Kind(), *p.kind) << p.pattern;
    EXPECT_EQ(names->Name(7), p.seventh) << p.pattern;
  }
}

TEST(Bmp, ImagesAre32BitAndReadTheRightWayUp) {
  Picture picture = SolidPicture(5, 3, {10, 20, 30});
  // The top-left pixel differs.
  picture.rgba[0] = 200;
  const std::string bmp = EncodeBmp32(picture);
  ASSERT_EQ(bmp.size(), 54u + 5 * 3 * 4);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<unsigned char>(bmp[28]), 32);  // bits per pixel
  TempDir dir;
  WriteImageFile(dir / "p.bmp", bmp);
  const Picture read = test::ReadPicture(dir / "p.bmp");
  ASSERT_EQ(read.width, 5);
  ASSERT_EQ(read.height, 3);
  EXPECT_EQ(At(read, 0, 0), (Rgb{200, 20, 30}));
  EXPECT_EQ(At(read, 4, 2), (Rgb{10, 20, 30}));
  // A picture stored bottom row first (read back from OpenGL) gives the same file.
  EXPECT_EQ(EncodeBmp32(test::StoredBottomUp(picture)), bmp);
}

// A sequence numbers from 00001; a new one starts there again and overwrites, leaving other
// files of the folder alone.
TEST(ImageSequenceRecorder, NumbersFromOneAndOverwrites) {
  TempDir dir;
  WriteFile(dir / "walk00001.bmp", "old");
  WriteFile(dir / "walk00003.bmp", "old");
  const auto names = ImageSequenceNames::ForBmpChoice(dir / "walk.bmp");
  {
    ImageSequenceRecorder recorder(names);
    recorder.AddPicture(SolidPicture(16, 8, {255, 0, 0}));
    recorder.AddPicture(SolidPicture(16, 8, {0, 255, 0}));
    recorder.Close();
    EXPECT_EQ(recorder.Count(), 2);
    EXPECT_EQ(recorder.Written(), 2);
  }
  EXPECT_EQ(At(test::ReadPicture(dir / "walk00001.bmp"), 3, 3), (Rgb{255, 0, 0}));
  EXPECT_EQ(At(test::ReadPicture(dir / "walk00002.bmp"), 3, 3), (Rgb{0, 255, 0}));
  EXPECT_EQ(ReadFile(dir / "walk00003.bmp"), "old");
  {
    ImageSequenceRecorder again(names);
    again.AddPicture(SolidPicture(16, 8, {0, 0, 255}));
  }
  EXPECT_EQ(At(test::ReadPicture(dir / "walk00001.bmp"), 3, 3), (Rgb{0, 0, 255}));
  EXPECT_EQ(At(test::ReadPicture(dir / "walk00002.bmp"), 3, 3), (Rgb{0, 255, 0}));
}

TEST(ImageSequenceRecorder, PngImagesKeepTheirPixels) {
  TempDir dir;
  auto names = ImageSequenceNames::FromPattern(dir / "shot%03d.png");
  ASSERT_TRUE(names);
  {
    ImageSequenceRecorder recorder(*names);
    for (int k = 0; k < 3; ++k) {
      Picture picture = SolidPicture(24, 16, {k * 100, 50, 7});
      // The top-left pixel marks the way up.
      picture.rgba[0] = 250;
      recorder.AddPicture(k == 1 ? test::StoredBottomUp(picture) : picture);
    }
    recorder.Close();
  }
  for (int k = 0; k < 3; ++k) {
    const Picture read = test::ReadPicture(names->Name(k + 1));
    EXPECT_EQ(read.width, 24);
    EXPECT_EQ(At(read, 23, 15), (Rgb{k * 100, 50, 7})) << k;
    EXPECT_EQ(At(read, 0, 0)[0], 250) << k;
  }
  EXPECT_FALSE(std::filesystem::exists(names->Name(4)));
}

// A disk that fills part way through a sequence (a file size limit stands in for it, in a child
// process so the limit stays there; the fourth image is too large for it): the user's files of
// the sequence's names stay as they were, byte for byte, and no temporary is left.
TEST(ImageSequenceRecorder, AFailedSequenceLeavesTheFilesOfItsNamesAlone) {
  TempDir dir;
  const auto names = ImageSequenceNames::ForBmpChoice(dir / "walk.bmp");
  std::set<std::string> before;
  for (int k = 1; k <= 5; ++k) {
    WriteFile(names.Name(k), "the user's image " + std::to_string(k));
    before.insert(names.Name(k).filename().string());
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16 * 1024, 16 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    int status = 0;
    try {
      ImageSequenceRecorder recorder(names);
      for (int k = 1; k <= 5; ++k) {
        const int side = k == 4 ? 128 : 8;  // 64 KiB, past the limit
        recorder.AddPicture(SolidPicture(side, side, {k * 40, 0, 0}));
      }
      recorder.Close();
      status = 1;  // no error
    } catch (const FileError& e) {
      status = e.file() == names.Name(4).string() ? 0 : 2;
    }
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error; 2: the error names another file";
  std::set<std::string> after;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    after.insert(entry.path().filename().string());
  EXPECT_EQ(after, before);
  for (int k = 1; k <= 5; ++k)
    EXPECT_EQ(ReadFile(names.Name(k)), "the user's image " + std::to_string(k)) << k;
}

TEST(ImageSequenceRecorder, AnImageThatCannotBeWrittenIsNamed) {
  TempDir dir;
  ImageSequenceRecorder recorder(ImageSequenceNames::ForBmpChoice(dir / "none" / "walk"));
  recorder.AddPicture(SolidPicture(8, 8, {1, 2, 3}));
  try {
    recorder.Close();
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), (dir / "none" / "walk00001.bmp").string());
    EXPECT_NE(e.fault().find("cannot be created"), std::string::npos) << e.what();
  }
  EXPECT_EQ(recorder.Written(), 0);
}

}  // namespace
}  // namespace zelmor
