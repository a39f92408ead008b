/*
 * Converts sound bytes to and from text of two hex digits per byte; decoding goes chunk by chunk,
 * so a bad pair loses only the rest of its own chunk.
 */
#include "animation/sound_hex.h"

#include "base/text.h"

namespace zelmor {

std::string SoundToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // High nibble first: byte 0xA7 (167) gives 167 >> 4 = 10, 'A', then 167 & 15 = 7, '7'.
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

std::string SoundFromHex(std::string_view text) {
  constexpr std::size_t kChunk = 64;
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t start = 0; start < text.size(); start += kChunk) {
    const std::string_view chunk = text.substr(start, kChunk);
    // Because 64 is even, every chunk starts on a pair boundary.
    for (std::size_t i = 0; i + 1 < chunk.size(); i += 2) {
      const int high = HexDigit(chunk[i]);
      const int low = HexDigit(chunk[i + 1]);
      if (high < 0 || low < 0) break;
      bytes += static_cast<char>(high << 4 | low);
    }
  }
  return bytes;
}

}  // namespace zelmor
