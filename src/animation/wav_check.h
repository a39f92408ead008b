#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelmor {

// What a player needs of a RIFF/WAVE image: the format chunk and where the samples are.
struct WavInfo {
  std::uint16_t formatTag = 0;  // 1 PCM, 3 IEEE float, 0xFFFE extensible
  std::uint16_t encoding = 0;   // the format tag, or an extensible file's sub-format
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  std::size_t dataOffset = 0;  // of the first sample byte in the image
  std::size_t dataSize = 0;    // cut to the bytes present
};

// Reads the chunk list of a WAV image; nullopt with `fault` set to what is wrong when the bytes
// are not a RIFF/WAVE file with a "fmt " and a "data" chunk.
std::optional<WavInfo> ParseWav(std::string_view bytes, std::string* fault = nullptr);

// Reads a sound file for an animation; throws FileError(file, what is wrong) when it cannot be
// read or is not a RIFF/WAVE file.
std::string ReadWavFile(const std::filesystem::path& file);

}  // namespace zelmor
