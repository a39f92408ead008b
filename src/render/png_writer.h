#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace zelmor {

// An RGBA8 picture (top row first) as PNG bytes: 8-bit RGBA, no filtering, stored (uncompressed)
// deflate blocks. Throws std::invalid_argument when the pixel count does not match the size.
std::string EncodePng(int width, int height, std::span<const std::uint8_t> rgba);

// Writes the PNG through a temporary file renamed over path. Throws FileError(path).
void WritePng(const std::filesystem::path& path, int width, int height,
              std::span<const std::uint8_t> rgba);

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
std::uint32_t Adler32(std::span<const std::uint8_t> bytes, std::uint32_t adler = 1);

}  // namespace zelmor
