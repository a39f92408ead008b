#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

// The video containers a recording can write.
enum class Container { Avi, Mp4, Matroska };

// The container an output file's extension asks for (".avi", ".mp4", ".mkv", any case).
std::optional<Container> ContainerOf(const std::filesystem::path& file);
// "AVI", "MP4", "Matroska".
std::string_view ContainerLabel(Container container);

// A video encoder of this machine's FFmpeg: `name` is its FFmpeg name ("mjpeg", "libx264", ...),
// `label` what the compressor choice shows.
struct VideoEncoder {
  std::string name;
  std::string label;
  bool operator==(const VideoEncoder&) const = default;
};

// The encoders this machine offers for the container, in the order the compressor choice shows
// them; the first is the default. For AVI: Motion JPEG, MPEG-4, H.264 when present, FFV1
// (lossless), uncompressed. Only encoders that open are listed (a hardware encoder without its
// device is left out). The answer is worked out once per process.
const std::vector<VideoEncoder>& VideoEncoders(Container container);

// The encoder of that list named `name`: its FFmpeg name or its format's ("h264" finds
// libx264). Nothing when the container has no such encoder.
std::optional<VideoEncoder> FindVideoEncoder(Container container, std::string_view name);

// "mjpeg, mpeg4, libx264, ffv1, rawvideo": the names of the list, for messages.
std::string EncoderNames(Container container);

}  // namespace zelmor
