// The editor's recordings of the perspective view, driven as the frame loop drives them.
#include <gtest/gtest.h>

#include "base/file_error.h"
#include "media/video_reader.h"
#include "media/view_recordings.h"
#include "media/wav_fixture.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

using test::SolidPicture;
using test::TempDir;

struct CountingSpeakers : SoundOutput {
  int played = 0;
  void Play(std::string_view) override { ++played; }
  void StopAll() override {}
};

struct ViewRecordingsTest : ::testing::Test {
  TempDir dir;
  double now = 0;
  ViewRecordings recordings{[this] { return now; }};

  // One pass of the frame loop: the video step, then the sequence step.
  void Frame(double at, int shade) {
    now = at;
    const Picture picture = SolidPicture(101, 77, {shade, 40, 200});
    recordings.AddAviFrame(picture);
    recordings.AddBmpFrame(picture);
  }
};

TEST_F(ViewRecordingsTest, BothRecordingsRunTogetherAndStopTogether) {
  CountingSpeakers speakers;
  RecordedSoundOutput sound(speakers, recordings);
  recordings.StartAvi(dir / "film.avi", "", 101, 77, true);
  recordings.StartBmps(dir / "walk.bmp");
  // Starting again while running changes nothing.
  recordings.StartAvi(dir / "other.avi", "", 50, 50, false);
  recordings.StartBmps(dir / "other.bmp");
  ASSERT_TRUE(recordings.RecordingAvi());
  ASSERT_TRUE(recordings.RecordingBmp());
  // A slow frame loop: 6 passes over one second.
  const double times[] = {0.0, 0.1, 0.15, 0.5, 0.52, 0.9};
  for (int i = 0; i < 6; ++i) {
    Frame(times[i], 40 * i);
    if (i == 2) sound.Play(test::ToneWav(22050, 1, 16, 0.0, 2.0));
  }
  EXPECT_EQ(speakers.played, 1);
  EXPECT_EQ(recordings.BmpCounter(), 6);
  now = 1.0;
  recordings.StopAll();
  EXPECT_FALSE(recordings.RecordingAvi());
  EXPECT_FALSE(recordings.RecordingBmp());

  // The video runs in real time: one second is 25 frames of 96 x 72 with its sound.
  const test::DecodedVideo video = test::ReadVideo(dir / "film.avi");
  EXPECT_EQ(video.codec, "mjpeg");
  EXPECT_EQ(video.width, 96);
  EXPECT_EQ(video.height, 72);
  EXPECT_EQ(video.frames, 25);
  EXPECT_EQ(video.audio.samples, 44100);
  EXPECT_NEAR(video.audio.firstSound, 0.15, 0.001);
  // The sequence has one image per pass, at the view's own size.
  for (int k = 1; k <= 6; ++k) {
    const Picture image = test::ReadPicture(dir / ("walk0000" + std::to_string(k) + ".bmp"));
    EXPECT_EQ(image.width, 101);
    EXPECT_EQ(test::At(image, 50, 40)[0], 40 * (k - 1));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "walk00007.bmp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "other.avi"));

  // A new sequence numbers from 00001 again.
  recordings.StartBmps(dir / "walk");
  Frame(2.0, 7);
  recordings.StopBmps();
  EXPECT_EQ(recordings.BmpCounter(), 1);
  EXPECT_EQ(test::At(test::ReadPicture(dir / "walk00001.bmp"), 50, 40)[0], 7);
}

// A video whose disk fills stops with the file named; the sequence goes on.
TEST_F(ViewRecordingsTest, AFailedVideoStopsAloneWithItsFileNamed) {
  std::filesystem::create_symlink("/dev/full", dir / "full.avi");
  recordings.StartAvi(dir / "full.avi", "rawvideo", 320, 240, false);
  recordings.StartBmps(dir / "walk.bmp");
  std::string fault;
  for (int k = 0; k < 2000 && fault.empty(); ++k) {
    now = k / 25.0;
    const Picture picture = SolidPicture(320, 240, {k % 256, 0, 0});
    try {
      recordings.AddAviFrame(picture);
    } catch (const FileError& e) {
      fault = e.what();
    }
    if (k < 3) recordings.AddBmpFrame(picture);
  }
  EXPECT_NE(fault.find((dir / "full.avi").string() + ": cannot be written: No space left"),
            std::string::npos)
      << fault;
  EXPECT_FALSE(recordings.RecordingAvi());
  EXPECT_TRUE(recordings.RecordingBmp());
  recordings.StopAll();
  EXPECT_TRUE(std::filesystem::exists(dir / "walk00003.bmp"));
}

}  // namespace
}  // namespace zelmor
