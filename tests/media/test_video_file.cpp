// Video files written by the recorder's writer and read back with FFmpeg's decoders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

#include "base/file_error.h"
#include "media/encoders.h"
#include "media/video_file.h"
#include "media/video_reader.h"
#include "support/temp_dir.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace zelmor {
namespace {

using test::Distance;
using test::MeanAround;
using test::Rgb;
using test::TempDir;

// Each pair of these colours differs by at least 180 in some channel, far beyond the lossy
// tolerance of 14 used below, so no codec error can make one region read as another.
constexpr Rgb kRed{220, 30, 30}, kGreen{30, 200, 40}, kBlue{30, 40, 220};

// Top half red with a blue left quarter, bottom half green: a flipped or mirrored picture shows.
Picture Quarters(int width, int height) {
  // Starts all green and overwrites only rows 0 to height/2 - 1, so the bottom half keeps its
  // green.
  Picture picture = test::SolidPicture(width, height, kGreen);
  for (int y = 0; y < height / 2; ++y)
    for (int x = 0; x < width; ++x) {
      // For width 64, columns 0 to 15 are blue and 16 to 63 red; for width 100, columns 0 to 24
      // are blue.
      const Rgb& c = x < width / 4 ? kBlue : kRed;
      // Pixels are four bytes each, row after row; the size_t cast keeps the index out of int
      // arithmetic. Alpha is not written and keeps SolidPicture's value.
      std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(c[0]);
      p[1] = static_cast<std::uint8_t>(c[1]);
      p[2] = static_cast<std::uint8_t>(c[2]);
    }
  return picture;
}

// Samples the middle of each region: for 64x48 the points are (8,12) blue, (40,12) red and (32,36)
// green. A vertically flipped picture shows green at row 12, and a mirrored one shows red at
// column 8.
void ExpectQuarters(const Picture& picture, int tolerance, const std::string& context) {
  const int w = picture.width, h = picture.height;
  EXPECT_LE(Distance(MeanAround(picture, w / 8, h / 4), kBlue), tolerance) << context;
  EXPECT_LE(Distance(MeanAround(picture, 5 * w / 8, h / 4), kRed), tolerance) << context;
  EXPECT_LE(Distance(MeanAround(picture, w / 2, 3 * h / 4), kGreen), tolerance) << context;
}

// Turns an encoder name into the codec name the decoder reports (libx264 gives h264), so it can be
// compared with what is read back.
std::string CodecOf(const std::string& encoder) {
  return avcodec_get_name(avcodec_find_encoder_by_name(encoder.c_str())->id);
}

// These must return exact colours at the frame's own size. After scaling they get a tolerance of
// 3, and every other encoder gets 14.
bool Lossless(const std::string& encoder) {
  return encoder == "ffv1" || encoder == "rawvideo";
}

std::string Extension(Container container) {
  switch (container) {
    case Container::Avi:
      return ".avi";
    case Container::Mp4:
      return ".mp4";
    case Container::Matroska:
      return ".mkv";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

TEST(Encoders, TheAviListStartsWithMotionJpegInTheCompressorOrder) {
  const auto& encoders = VideoEncoders(Container::Avi);
  std::vector<std::string> names;
  for (const auto& e : encoders) names.push_back(e.name);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "mjpeg");
  // Debian's FFmpeg always has these; H.264 sits between MPEG-4 and FFV1 when present.
  const std::vector<std::string> order{"mjpeg", "mpeg4", "libx264", "ffv1", "rawvideo"};
  // `at` only moves forward, so each listed name must appear at or after the previous one's place
  // in `order`. For the list mjpeg, ffv1, mpeg4, the search for mpeg4 starts at 3, runs off the
  // end and fails.
  std::size_t at = 0;
  for (const auto& name : names) {
    while (at < order.size() && order[at] != name) ++at;
    EXPECT_LT(at, order.size()) << name << " is out of order";
  }
  // These three must be present in any build; libx264 is checked only when it is listed.
  for (const char* always : {"mpeg4", "ffv1", "rawvideo"})
    EXPECT_NE(std::find(names.begin(), names.end(), always), names.end()) << always;
  // Found by its FFmpeg name and by its format's name.
  EXPECT_EQ(FindVideoEncoder(Container::Avi, "MJPEG")->name, "mjpeg");
  if (std::find(names.begin(), names.end(), "libx264") != names.end()) {
    EXPECT_EQ(FindVideoEncoder(Container::Avi, "h264")->name, "libx264");
  }
  // Vorbis encodes audio, so a lookup among the video encoders finds nothing.
  EXPECT_FALSE(FindVideoEncoder(Container::Avi, "vorbis"));
  EXPECT_EQ(EncoderNames(Container::Avi).substr(0, 7), "mjpeg, ");
}

TEST(Encoders, ContainersAndFrameSizes) {
  // Matching on the extension ignores case. A name with an unknown extension, or with no extension
  // at all ("avi"), yields nothing.
  EXPECT_EQ(ContainerOf("a/b.AVI"), Container::Avi);
  EXPECT_EQ(ContainerOf("b.mp4"), Container::Mp4);
  EXPECT_EQ(ContainerOf("b.mkv"), Container::Matroska);
  EXPECT_FALSE(ContainerOf("b.mov"));
  EXPECT_FALSE(ContainerOf("avi"));
  struct Case {
    int w, h, rw, rh;
  } cases[] = {{640, 480, 640, 480}, {643, 487, 640, 480}, {15, 9, 8, 8}, {3, 2, 8, 8}};
  for (const auto& c : cases) {
    const FrameSize size = RoundedFrameSize(c.w, c.h);
    EXPECT_EQ(size.width, c.rw) << c.w;
    EXPECT_EQ(size.height, c.rh) << c.h;
  }
}

// Every encoder offered for every container writes a file that FFmpeg reads back as written.
TEST(VideoFile, EveryOfferedEncoderWritesWhatIsReadBack) {
  TempDir dir;
  for (Container container : {Container::Avi, Container::Mp4, Container::Matroska}) {
    for (const VideoEncoder& encoder : VideoEncoders(container)) {
      const std::string context = std::string(ContainerLabel(container)) + " " + encoder.name;
      const auto file = dir / ("v_" + encoder.name + Extension(container));
      VideoFormat format;
      format.container = container;
      format.encoder = encoder.name;
      format.width = 64;
      format.height = 48;
      {
        // The inner scope ends the writer before the file is read back.
        VideoFile video(file, format);
        // 2 + 2 + 3 + 3 = 10 frames at 25 fps, which is the 0.4 s duration checked below.
        video.AddFrames(Quarters(64, 48), 2);
        // Pictures read back from OpenGL are taken bottom row first, as they are stored.
        video.AddFrames(test::StoredBottomUp(Quarters(64, 48)), 2);
        // A picture of another size is scaled to the frame size.
        video.AddFrames(Quarters(100, 70), 3);
        video.AddFrames(test::StoredBottomUp(Quarters(100, 70)), 3);
        video.Finish();
        EXPECT_EQ(video.FramesWritten(), 10) << context;
      }
      const test::DecodedVideo read = test::ReadVideo(file, true);
      EXPECT_NE(read.container.find(container == Container::Avi   ? "avi"
                                    : container == Container::Mp4 ? "mp4"
                                                                  : "matroska"),
                std::string::npos)
          << context << ": " << read.container;
      EXPECT_EQ(read.codec, CodecOf(encoder.name)) << context;
      EXPECT_EQ(read.width, 64) << context;
      EXPECT_EQ(read.height, 48) << context;
      EXPECT_EQ(read.frames, 10) << context;
      EXPECT_NEAR(read.fps, 25.0, 0.01) << context;
      EXPECT_NEAR(read.duration, 0.4, 0.001) << context;
      EXPECT_FALSE(read.audio.present) << context;
      ASSERT_EQ(read.pictures.size(), 10u) << context;
      // Index 0 is the first top-down frame at native size, 2 the first bottom-up one, 4 the first
      // scaled one and the last the scaled bottom-up one. All must match the same layout.
      const int tolerance = Lossless(encoder.name) ? 0 : 14;
      ExpectQuarters(read.pictures.front(), tolerance, context + " first");
      ExpectQuarters(read.pictures[2], tolerance, context + " bottom-up");
      ExpectQuarters(read.pictures[4], Lossless(encoder.name) ? 3 : 14, context + " scaled");
      ExpectQuarters(read.pictures.back(), Lossless(encoder.name) ? 3 : 14,
                     context + " scaled bottom-up");
    }
  }
}

// A hardware encoder listed by FFmpeg but unusable here: the kind of encoder that fails to open.
std::optional<std::string> EncoderThatDoesNotOpen() {
  // av_codec_iterate walks every registered codec, using an opaque cursor that starts at null.
  void* state = nullptr;
  // Probes only hardware video encoders that the AVI list does not offer. It returns the first one
  // whose construction fails with "cannot be opened", skips other errors and yields nullopt when
  // none qualifies.
  while (const AVCodec* codec = av_codec_iterate(&state))
    if (av_codec_is_encoder(codec) && (codec->capabilities & AV_CODEC_CAP_HARDWARE) &&
        codec->type == AVMEDIA_TYPE_VIDEO && !FindVideoEncoder(Container::Avi, codec->name)) {
      VideoFormat format;
      format.width = format.height = 64;
      format.encoder = codec->name;
      TempDir dir;
      try {
        // Construction alone is the probe. An encoder that opens is closed at once and the search
        // goes on.
        VideoFile probe(dir / "probe.avi", format);
      } catch (const FileError& e) {
        if (std::string(e.what()).find("cannot be opened") != std::string::npos)
          return std::string(codec->name);
      }
    }
  return std::nullopt;
}

TEST(VideoFile, FailuresNameTheFile) {
  TempDir dir;
  // root writes through folder permissions; /sys refuses new files to everyone.
  const bool root = geteuid() == 0;
  // The folder keeps read and traverse rights but loses write, so creating a file in it fails for
  // a user who is not root.
  std::filesystem::create_directory(dir / "locked");
  std::filesystem::permissions(
      dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const std::filesystem::path locked =
      root ? std::filesystem::path("/sys/zelmor-test.avi") : dir / "locked" / "film.avi";
  // Every write through this link fails with "No space left on device".
  std::filesystem::create_symlink("/dev/full", dir / "full.avi");

  VideoFormat format;
  format.width = 320;
  format.height = 240;
  struct Case {
    std::filesystem::path file;
    std::string encoder;
    int width;
    // The expected fault is matched as a substring of e.fault(), not compared whole.
    std::string fault;
  } cases[] = {
      {locked, "", 320, "cannot be created: Permission denied"},
      {dir / "missing" / "film.avi", "", 320, "cannot be created: No such file or directory"},
      {dir / "a.avi", "nosuch", 320, "there is no encoder \"nosuch\" for AVI (available: mjpeg"},
      {dir / "b.avi", "", 322, "is not made of multiples of 8"},
  };
  // Each case must throw from the constructor; reaching ADD_FAILURE means the file opened.
  for (const Case& c : cases) {
    format.encoder = c.encoder;
    format.width = c.width;
    try {
      VideoFile video(c.file, format);
      ADD_FAILURE() << c.file << " opened";
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), c.file.string());
      EXPECT_NE(e.fault().find(c.fault), std::string::npos) << e.what();
    }
  }

  // A disk that fills: the writes fail, the file is named.
  format.encoder = "rawvideo";
  // Width goes back to 320 after the case with 322.
  format.width = 320;
  std::string fault;
  try {
    VideoFile video(dir / "full.avi", format);
    // Uncompressed frames fail on the first write that reaches the device. The error may come from
    // AddFrames or from Finish, and both sit inside the try.
    for (int i = 0; i < 20; ++i) video.AddFrames(Quarters(320, 240));
    video.Finish();
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), (dir / "full.avi").string());
    fault = e.fault();
  }
  // If nothing threw, fault stays empty and this check fails.
  EXPECT_NE(fault.find("No space left on device"), std::string::npos) << fault;

  // Skipped when this FFmpeg build has no such encoder.
  if (std::optional<std::string> encoder = EncoderThatDoesNotOpen()) {
    format.encoder = *encoder;
    try {
      VideoFile video(dir / "hw.avi", format);
      ADD_FAILURE() << *encoder << " opened";
    } catch (const FileError& e) {
      EXPECT_NE(e.fault().find("the encoder " + *encoder + " cannot be opened"), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace zelmor
