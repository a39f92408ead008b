#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "media/picture.h"

// Reads recorded files back with FFmpeg's demuxers and decoders, independently of the writer.
namespace zelmor::test {

struct DecodedAudio {
  bool present = false;
  std::string codec;
  int rate = 0;
  int channels = 0;
  std::int64_t samples = 0;  // per channel, decoded
  // Seconds of the first sample whose magnitude passes a small threshold; negative when silent.
  double firstSound = -1;
};

struct DecodedVideo {
  std::string container;  // the demuxer's name: "avi", "mov,mp4,...", "matroska,webm", ...
  std::string codec;      // the video codec's name: "mjpeg", "h264", ...
  int width = 0, height = 0;
  double fps = 0;                 // the stream's frame rate
  std::int64_t frames = 0;        // decoded pictures
  double duration = 0;            // seconds from the first picture to the end of the last
  std::vector<Picture> pictures;  // RGBA, when asked for
  DecodedAudio audio;
};

// Throws std::runtime_error when the file cannot be opened or decoded at all.
DecodedVideo ReadVideo(const std::filesystem::path& file, bool keepPictures = false);

// One picture file (PNG, BMP) decoded to RGBA.
Picture ReadPicture(const std::filesystem::path& file);

using Rgb = std::array<int, 3>;
Rgb At(const Picture& picture, int x, int y);
// The mean colour of a small square around (x, y): codecs blur single pixels.
Rgb MeanAround(const Picture& picture, int x, int y, int radius = 2);
// Largest channel difference.
int Distance(const Rgb& a, const Rgb& b);

// A picture with a solid colour.
Picture SolidPicture(int width, int height, Rgb colour);
// The same picture stored bottom row first, as pictures read back from OpenGL come.
Picture StoredBottomUp(const Picture& picture);

}  // namespace zelmor::test
