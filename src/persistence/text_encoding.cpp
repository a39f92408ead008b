/*
 * Converts text between UTF-8 and Windows-1252, where a 32-entry table covers the bytes 0x80 to
 * 0x9F and every other byte equals its own code point. Decoding keeps valid UTF-8 as it is, minus
 * a leading byte order mark, and otherwise reads each byte as Windows-1252.
 */
#include "persistence/text_encoding.h"

#include <array>

#include "base/text.h"

namespace zelmor {

namespace {

// Code points of the bytes 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char32_t Windows1252ToCodePoint(unsigned char byte) {
  // Example: 0x80 gives kHighControls[0], U+20AC; 0xA9 falls through and stays U+00A9.
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

int CodePointToWindows1252(char32_t code_point) {
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
    return static_cast<int>(code_point);
  }
  // Linear search over the 32 table entries; undefined bytes such as 0x81 sit at their own index,
  // so they map back to themselves.
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == code_point) return static_cast<int>(0x80 + i);
  }
  return -1;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 8);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text.push_back(c);
    } else {
      AppendUtf8(text, Windows1252ToCodePoint(byte));
    }
  }
  return text;
}

std::string_view DecodeTextView(std::string_view bytes, std::string& converted) {
  if (IsValidUtf8(bytes)) {
    // The mark is stripped only after validation, so an invalid file that starts with these bytes
    // decodes them as three characters.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return bytes;
  }
  converted = Windows1252ToUtf8(bytes);
  return converted;
}

std::string DecodeTextFile(std::string_view bytes) {
  if (IsValidUtf8(bytes)) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return std::string(bytes);
  }
  return Windows1252ToUtf8(bytes);
}

std::string Utf8ToWindows1252(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    // NextCodePoint must advance pos past each sequence, or this loop never ends.
    const int byte = CodePointToWindows1252(NextCodePoint(text, pos));
    bytes.push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return bytes;
}

}  // namespace zelmor
