// The save menu's recording commands and the frame loop's recording step, with a scripted user.
#include <gtest/gtest.h>
#include <unistd.h>

#include "batch/recording_commands.h"
#include "media/video_reader.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "world/texts.h"

namespace zelmor {
namespace {

using test::DialogKind;
using test::SolidPicture;
using test::TempDir;

struct RecordingCommandsTest : ::testing::Test {
  TempDir dir;
  double now = 0;
  ViewRecordings recordings{[this] { return now; }};
  test::ScriptedDialogs dialogs;
  MapTexts texts{{{"Hints\\PressEscapeToStopRecord", "Echap arrete"},
                  {"Hints\\RecordFinish", "Fini"},
                  {"Divers\\ReplaceFile", "%s existe déjà. Le remplacer ?"}}};
  std::vector<std::string> offered;
  std::string wanted = "mjpeg";
  RecordingCommands commands{
      recordings, dialogs, texts,
      [this](const std::vector<VideoEncoder>& encoders) -> std::optional<int> {
        for (const auto& e : encoders) offered.push_back(e.name);
        for (std::size_t i = 0; i < encoders.size(); ++i)
          if (encoders[i].name == wanted) return static_cast<int>(i);
        return std::nullopt;
      }};
  RecordedView view{true, 203, 150};
  bool escape = false;
  int events = 0;

  void Frame(double at) {
    now = at;
    commands.RecordFrame(
        view,
        [&] {
          return ViewPicture{std::make_shared<const Picture>(
              SolidPicture(view.width, view.height, {200, 30, 30}))};
        },
        [&] { ++events; }, [&] { return escape; });
  }
};

TEST_F(RecordingCommandsTest, AnAviRecordingFromTheMenuToEscape) {
  // No perspective window on show: the command does nothing (a question would throw).
  view.shown = false;
  commands.mnEnregistrerAviClick(view, "Enregistrer une vidéo AVI", dir.path(), false);
  EXPECT_TRUE(dialogs.Asked().empty());
  view.shown = true;

  wanted = "mpeg4";
  dialogs.Queue(dir / "film.avi");
  commands.mnEnregistrerAviClick(view, "Enregistrer une vidéo AVI", dir.path(), false);
  ASSERT_TRUE(recordings.RecordingAvi());
  EXPECT_EQ(offered.front(), "mjpeg");
  ASSERT_EQ(dialogs.FileRequests().size(), 1u);
  EXPECT_EQ(dialogs.FileRequests()[0].defaultExtension, ".avi");
  EXPECT_EQ(dialogs.FileRequests()[0].initialFolder, dir.path());
  EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"Echap arrete"});
  // A second click while it runs asks nothing.
  commands.mnEnregistrerAviClick(view, "Enregistrer une vidéo AVI", dir.path(), false);
  EXPECT_EQ(dialogs.Asked().size(), 2u);

  for (int k = 0; k < 10; ++k) Frame(k * 0.1);
  escape = true;
  Frame(1.0);
  EXPECT_FALSE(recordings.RecordingAvi());
  EXPECT_EQ(dialogs.Messages().back(), "Fini");
  EXPECT_EQ(events, 11);
  const test::DecodedVideo video = test::ReadVideo(dir / "film.avi");
  EXPECT_EQ(video.codec, "mpeg4");
  EXPECT_EQ(video.width, 200);
  EXPECT_EQ(video.height, 144);
  EXPECT_EQ(video.frames, 26);  // one second, and the last picture's own frame
}

TEST_F(RecordingCommandsTest, ReplacingAFileIsAskedAndCancelsStartNothing) {
  test::WriteFile(dir / "film.avi", "old");
  dialogs.Queue(dir / "film.avi");
  dialogs.Queue(false);  // do not replace
  commands.mnEnregistrerAviClick(view, "AVI", dir.path(), false);
  EXPECT_FALSE(recordings.RecordingAvi());
  EXPECT_EQ(test::ReadFile(dir / "film.avi"), "old");
  // The question comes from the language, with the file's name.
  ASSERT_EQ(dialogs.Asked().size(), 2u);
  EXPECT_EQ(dialogs.Asked()[1].kind, DialogKind::YesNo);
  EXPECT_EQ(dialogs.Asked()[1].text, "film.avi existe déjà. Le remplacer ?");
  dialogs.Queue(test::ScriptedDialogs::Cancel{});
  commands.mnEnregistrerAviClick(view, "AVI", dir.path(), false);
  dialogs.Queue(dir / "film.avi");
  dialogs.Queue(true);
  wanted = "none";  // the compressor dialog cancelled
  commands.mnEnregistrerAviClick(view, "AVI", dir.path(), false);
  EXPECT_FALSE(recordings.RecordingAvi());
  EXPECT_TRUE(dialogs.Messages().empty());
  EXPECT_TRUE(dialogs.AllAnswered());
}

// Both recordings at once: one Escape stops both and says so twice; a BMP sequence started
// again numbers from 00001.
TEST_F(RecordingCommandsTest, OneEscapeStopsBothRecordings) {
  dialogs.Queue(dir / "film.avi");
  commands.mnEnregistrerAviClick(view, "AVI", dir.path(), false);
  dialogs.Queue(dir / "walk.bmp");
  commands.mnEnregistrerBmpsClick(view, "BMP", dir.path());
  EXPECT_EQ(dialogs.FileRequests().back().defaultExtension, ".bmp");
  for (int k = 0; k < 3; ++k) Frame(k * 0.04);
  escape = true;
  Frame(0.12);
  EXPECT_FALSE(commands.Running());
  const auto messages = dialogs.Messages();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[2], "Fini");
  EXPECT_EQ(messages[3], "Fini");
  EXPECT_TRUE(std::filesystem::exists(dir / "walk00004.bmp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "walk00005.bmp"));

  escape = false;
  dialogs.Queue(dir / "walk");
  commands.mnEnregistrerBmpsClick(view, "BMP", dir.path());
  Frame(1.0);
  EXPECT_EQ(recordings.BmpCounter(), 1);
  // The perspective window closing stops what runs, as Escape does.
  view.shown = false;
  Frame(1.1);
  EXPECT_FALSE(commands.Running());
  EXPECT_EQ(dialogs.Messages().back(), "Fini");
}

// The editor closing mid-recording: the video is complete with the frames so far.
TEST_F(RecordingCommandsTest, ClosingKeepsAPlayableVideo) {
  dialogs.Queue(dir / "film.avi");
  commands.mnEnregistrerAviClick(view, "AVI", dir.path(), false);
  for (int k = 0; k < 8; ++k) Frame(k / 25.0);
  commands.StopForClose();
  EXPECT_FALSE(commands.Running());
  EXPECT_EQ(dialogs.Messages().size(), 1u);  // only the start's hint
  EXPECT_EQ(test::ReadVideo(dir / "film.avi").frames, 8);
}

// A sequence whose folder cannot take the images stops with a message naming the image.
TEST_F(RecordingCommandsTest, AFailedSequenceIsToldAndStops) {
  dialogs.Queue(dir / "missing" / "walk.bmp");
  commands.mnEnregistrerBmpsClick(view, "BMP", dir.path());
  for (int k = 0; k < 50 && recordings.RecordingBmp(); ++k) Frame(k * 0.04);
  EXPECT_FALSE(recordings.RecordingBmp());
  EXPECT_NE(dialogs.Messages().back().find((dir / "missing" / "walk00001.bmp").string() +
                                           ": cannot be created"),
            std::string::npos)
      << dialogs.Messages().back();
}

// A video that cannot be made or written: the message names the file, the recording stops and
// the editor goes on recording what it can.
TEST_F(RecordingCommandsTest, AVideoThatFailsIsToldAndStops) {
  // root writes through folder permissions; /sys refuses new files to everyone.
  std::filesystem::create_directory(dir / "locked");
  std::filesystem::permissions(
      dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const std::filesystem::path locked =
      geteuid() == 0 ? std::filesystem::path("/sys/zelmor-test.avi") : dir / "locked" / "film.avi";
  for (const auto& [file, fault] :
       {std::pair{locked, std::string("cannot be created: Permission denied")},
        std::pair{dir / "missing" / "film.avi",
                  std::string("cannot be created: No such file or directory")}}) {
    dialogs.Queue(file);
    commands.mnEnregistrerAviClick(view, "AVI", dir.path(), false);
    EXPECT_FALSE(recordings.RecordingAvi()) << file;
    EXPECT_EQ(dialogs.Messages().back(), file.string() + ": " + fault);
  }
  // An encoder that does not open at the view's size (MPEG-4 takes no frame 8192 pixels wide).
  wanted = "mpeg4";
  view.width = 8200;
  dialogs.Queue(dir / "wide.avi");
  commands.mnEnregistrerAviClick(view, "AVI", dir.path(), false);
  EXPECT_FALSE(recordings.RecordingAvi());
  EXPECT_EQ(dialogs.Messages().back().rfind(
                (dir / "wide.avi").string() + ": the encoder mpeg4 cannot be opened", 0),
            0u)
      << dialogs.Messages().back();
  view.width = 203;

  // The disk fills while the video and a sequence run: the video stops with its file named,
  // the sequence goes on.
  std::filesystem::create_symlink("/dev/full", dir / "full.avi");
  wanted = "rawvideo";
  dialogs.Queue(dir / "full.avi");
  dialogs.Queue(true);  // replace the existing name
  commands.mnEnregistrerAviClick(view, "AVI", dir.path(), false);
  ASSERT_TRUE(recordings.RecordingAvi());
  dialogs.Queue(dir / "walk.bmp");
  commands.mnEnregistrerBmpsClick(view, "BMP", dir.path());
  for (int k = 0; k < 200 && recordings.RecordingAvi(); ++k) Frame(k * 0.04);
  EXPECT_FALSE(recordings.RecordingAvi());
  EXPECT_EQ(dialogs.Messages().back(),
            (dir / "full.avi").string() + ": cannot be written: No space left on device");
  EXPECT_TRUE(recordings.RecordingBmp());
  commands.StopForClose();
  EXPECT_TRUE(std::filesystem::exists(dir / "walk00001.bmp"));
  EXPECT_TRUE(dialogs.AllAnswered());
}

}  // namespace
}  // namespace zelmor
