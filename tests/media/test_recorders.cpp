// Recordings in real time and image sequences, read back from disk.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <memory>
#include <vector>

#include "base/file_error.h"
#include "media/recorders.h"
#include "media/video_reader.h"
#include "media/wav_fixture.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

using test::Distance;
using test::MeanAround;
using test::Rgb;
using test::SolidPicture;
using test::TempDir;

// Colours far apart, so a codec's error never turns one into another.
const Rgb kPalette[] = {{230, 20, 20},  {20, 230, 20},  {20, 20, 230},   {230, 230, 20},
                        {20, 230, 230}, {230, 20, 230}, {240, 240, 240}, {15, 15, 15}};

// Which palette colour a decoded picture shows; -1 when none is near.
int ColourIndex(const Picture& picture) {
  const Rgb seen = MeanAround(picture, picture.width / 2, picture.height / 2);
  for (int i = 0; i < 8; ++i)
    if (Distance(seen, kPalette[i]) <= 20) return i;
  return -1;
}

struct ManualClock {
  double now = 0;
  RecordingClock Get() {
    return [this] { return now; };
  }
};

VideoFormat SmallAvi(const std::string& encoder = "mjpeg") {
  VideoFormat format;
  format.encoder = encoder;
  format.width = 64;
  format.height = 48;
  return format;
}

// Frame k shows the last picture taken at or before k/25 s: pictures close together are
// dropped, a picture that stays is repeated, and the video lasts as long as the session.
TEST(VideoRecorder, PicturesArePlacedAtTheTimeTheyWereTaken) {
  TempDir dir;
  const std::vector<double> taken{0.0, 0.01, 0.05, 0.13, 0.131, 0.3, 0.5, 0.515};
  const double end = 0.8;
  for (const char* encoder : {"mjpeg", "mpeg4"}) {
    ManualClock clock;
    const auto file = dir / (std::string(encoder) + ".avi");
    {
      VideoRecorder recorder(file, SmallAvi(encoder), clock.Get(), VideoRecorder::WhenBusy::Wait,
                             1);
      for (std::size_t i = 0; i < taken.size(); ++i) {
        clock.now = taken[i];
        recorder.AddPicture(SolidPicture(64, 48, kPalette[i]));
      }
      clock.now = end;
      recorder.Close();
      EXPECT_EQ(recorder.FramesPlaced(), 20);
      EXPECT_EQ(recorder.PicturesDropped(), 0);
    }
    std::vector<int> expected;
    for (int k = 0; k < 20; ++k) {
      int last = 0;
      for (std::size_t i = 0; i < taken.size(); ++i)
        if (taken[i] <= k / 25.0 + 1e-9) last = static_cast<int>(i);
      expected.push_back(last);
    }
    // Pictures 3 (0.13 s) and 6 (0.5 s) are followed by another before the next frame's time
    // and never show; the others repeat until the next one.
    ASSERT_EQ(expected,
              (std::vector<int>{0, 1, 2, 2, 4, 4, 4, 4, 5, 5, 5, 5, 5, 7, 7, 7, 7, 7, 7, 7}));
    const test::DecodedVideo read = test::ReadVideo(file, true);
    EXPECT_EQ(read.frames, 20) << encoder;
    EXPECT_NEAR(read.duration, end, 1e-3) << encoder;
    std::vector<int> shown;
    for (const Picture& p : read.pictures) shown.push_back(ColourIndex(p));
    EXPECT_EQ(shown, expected) << encoder;
  }
}

// A view's picture comes to the recorder after it was drawn, and again while the view is not
// drawn anew: it shows from the time it was drawn, and a repeat changes nothing.
TEST(VideoRecorder, AViewsPictureShowsFromWhenItWasDrawn) {
  TempDir dir;
  ManualClock clock;
  const auto first = std::make_shared<const Picture>(SolidPicture(64, 48, kPalette[0]));
  const auto second = std::make_shared<const Picture>(SolidPicture(64, 48, kPalette[1]));
  {
    VideoRecorder recorder(dir / "a.avi", SmallAvi(), clock.Get(), VideoRecorder::WhenBusy::Wait);
    recorder.AddPicture(first);
    clock.now = 0.1;
    recorder.AddPicture(first, 0.05);
    // Drawn at 0.08 s.
    clock.now = 0.2;
    recorder.AddPicture(second, 0.12);
    clock.now = 0.3;
    recorder.AddPicture(second, 0.22);
    clock.now = 0.4;
    recorder.Close();
    EXPECT_EQ(recorder.FramesPlaced(), 10);
  }
  const test::DecodedVideo read = test::ReadVideo(dir / "a.avi", true);
  std::vector<int> shown;
  for (const Picture& p : read.pictures) shown.push_back(ColourIndex(p));
  EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 1, 1, 1}));
}

// The same placement when no frame time separates the close and the last picture: the last
// picture still gets its frame.
TEST(VideoRecorder, TheLastPictureIsAlwaysShown) {
  TempDir dir;
  ManualClock clock;
  {
    VideoRecorder recorder(dir / "a.avi", SmallAvi(), clock.Get());
    recorder.AddPicture(SolidPicture(64, 48, kPalette[0]));
    clock.now = 0.05;
    recorder.AddPicture(SolidPicture(64, 48, kPalette[1]));
    recorder.Close();
  }
  const test::DecodedVideo read = test::ReadVideo(dir / "a.avi", true);
  ASSERT_EQ(read.frames, 3);
  EXPECT_EQ(ColourIndex(read.pictures[2]), 1);
}

// A picture queue of one, a stream of large pictures and an immediate close: nothing is lost
// that the timing asks for, whether the recorder waits or drops.
TEST(VideoRecorder, ClosingWithAFullQueueFinishesTheFile) {
  TempDir dir;
  for (auto whenBusy : {VideoRecorder::WhenBusy::Wait, VideoRecorder::WhenBusy::DropPicture}) {
    ManualClock clock;
    VideoFormat format = SmallAvi();
    format.width = 640;
    format.height = 480;
    const auto file = dir / "full_queue.avi";
    {
      VideoRecorder recorder(file, format, clock.Get(), whenBusy, 1);
      for (int k = 0; k < 100; ++k) {
        clock.now = k / 25.0;
        recorder.AddPicture(SolidPicture(640, 480, kPalette[k % 8]));
      }
      clock.now = 4.0;
      recorder.Close();
      EXPECT_EQ(recorder.FramesPlaced(), 100);
      if (whenBusy == VideoRecorder::WhenBusy::Wait) {
        EXPECT_EQ(recorder.PicturesDropped(), 0);
      }
    }
    const test::DecodedVideo read = test::ReadVideo(file, true);
    EXPECT_EQ(read.frames, 100);
    EXPECT_NEAR(read.duration, 4.0, 1e-3);
    EXPECT_EQ(ColourIndex(read.pictures.back()), 99 % 8);
  }
}

// A recorder dropped without Close (the editor closing) keeps a file that decodes to what was
// recorded.
TEST(VideoRecorder, DestroyingTheRecorderKeepsAPlayableFile) {
  TempDir dir;
  ManualClock clock;
  {
    VideoRecorder recorder(dir / "closed.avi", SmallAvi(), clock.Get());
    for (int k = 0; k < 12; ++k) {
      clock.now = k / 25.0;
      recorder.AddPicture(SolidPicture(64, 48, kPalette[k % 3]));
    }
  }
  const test::DecodedVideo read = test::ReadVideo(dir / "closed.avi", true);
  EXPECT_EQ(read.frames, 12);
  EXPECT_EQ(ColourIndex(read.pictures[11]), 11 % 3);
}

// A sound started half a second in: the track is as long as the video (a longer sound is cut)
// and silent until the sound starts.
TEST(VideoRecorder, SoundsGoIntoTheTrackAtTheirTime) {
  TempDir dir;
  for (Container container : {Container::Avi, Container::Matroska, Container::Mp4}) {
    ManualClock clock;
    VideoFormat format = SmallAvi("");
    format.container = container;
    format.audioRate = 8000;
    format.audioChannels = 1;
    const auto file = dir / (container == Container::Avi   ? "s.avi"
                             : container == Container::Mp4 ? "s.mp4"
                                                           : "s.mkv");
    {
      VideoRecorder recorder(file, format, clock.Get());
      recorder.AddPicture(SolidPicture(64, 48, kPalette[0]));
      clock.now = 0.5;
      // A stereo 16 kHz sound goes into the mono 8 kHz track.
      recorder.AddSound(test::ToneWav(16000, 2, 16, 0.0, 3.0));
      recorder.AddPicture(SolidPicture(64, 48, kPalette[1]));
      clock.now = 2.0;
      recorder.Close();
      EXPECT_EQ(recorder.SoundsLeftOut(), 0);
    }
    const std::string context(ContainerLabel(container));
    const test::DecodedVideo read = test::ReadVideo(file);
    EXPECT_EQ(read.frames, 50) << context;
    ASSERT_TRUE(read.audio.present) << context;
    EXPECT_EQ(read.audio.rate, 8000) << context;
    EXPECT_EQ(read.audio.channels, 1) << context;
    if (container == Container::Mp4) {
      // AAC adds its priming samples and whole blocks.
      EXPECT_EQ(read.audio.codec, "aac");
      EXPECT_NEAR(static_cast<double>(read.audio.samples), 16000.0, 2100.0);
      EXPECT_NEAR(read.audio.firstSound, 0.5, 0.14);
    } else {
      EXPECT_EQ(read.audio.codec, "pcm_s16le") << context;
      EXPECT_EQ(read.audio.samples, 16000) << context;
      EXPECT_NEAR(read.audio.firstSound, 0.5, 0.001) << context;
    }
  }
}

// A disk that fills while recording: the error names the file, the recording stops.
TEST(VideoRecorder, AFullDiskStopsTheRecordingWithTheFileNamed) {
  TempDir dir;
  std::filesystem::create_symlink("/dev/full", dir / "full.avi");
  ManualClock clock;
  VideoRecorder recorder(dir / "full.avi", SmallAvi("rawvideo"), clock.Get(),
                         VideoRecorder::WhenBusy::Wait);
  std::string fault;
  for (int k = 0; k < 2000 && fault.empty(); ++k) {
    clock.now = k / 25.0;
    try {
      recorder.AddPicture(SolidPicture(64, 48, kPalette[k % 8]));
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), (dir / "full.avi").string());
      fault = e.fault();
    }
  }
  EXPECT_NE(fault.find("No space left on device"), std::string::npos) << fault;
  // Once failed, the recorder says so again rather than swallowing pictures.
  EXPECT_THROW(recorder.AddPicture(SolidPicture(64, 48, kPalette[0])), FileError);
  EXPECT_THROW(recorder.Close(), FileError);
}

// A disk that fills part way through (a file size limit stands in for it, in a child process
// so the limit stays there): the error names the file, and the frames written before it stay
// readable.
TEST(VideoRecorder, ADiskThatFillsKeepsTheFramesWrittenReadable) {
  TempDir dir;
  const auto file = dir / "partial.avi";
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(channel[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{48 * 1024, 48 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string fault;
    try {
      ManualClock clock;
      VideoRecorder recorder(file, SmallAvi(), clock.Get(), VideoRecorder::WhenBusy::Wait);
      for (int k = 0; k < 20000 && fault.empty(); ++k) {
        clock.now = k / 25.0;
        try {
          recorder.AddPicture(SolidPicture(64, 48, kPalette[k / 25 % 8]));
        } catch (const FileError& e) {
          fault = e.what();
        }
      }
      try {
        recorder.Close();
      } catch (const FileError& e) {
        if (fault.empty()) fault = e.what();
      }
    } catch (const FileError& e) {
      fault = std::string("not opened: ") + e.what();
    }
    const ssize_t written = write(channel[1], fault.data(), fault.size());
    _exit(written == static_cast<ssize_t>(fault.size()) ? 0 : 1);
  }
  close(channel[1]);
  std::string fault;
  char buffer[512];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
    fault.append(buffer, static_cast<std::size_t>(n));
  close(channel[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(fault.rfind(file.string() + ": cannot be written: File too large", 0), 0u) << fault;
  EXPECT_LE(std::filesystem::file_size(file), 48u * 1024);
  const test::DecodedVideo read = test::ReadVideo(file, true);
  EXPECT_GT(read.frames, 25);
  ASSERT_FALSE(read.pictures.empty());
  EXPECT_EQ(ColourIndex(read.pictures.front()), 0);
  EXPECT_EQ(ColourIndex(read.pictures[25]), 1);
}

}  // namespace
}  // namespace zelmor
