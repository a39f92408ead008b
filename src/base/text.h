#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelmor {

// ---- UTF-8: strict (no overlong forms, no surrogates, nothing above U+10FFFF)

// The length of the well-formed sequence at pos (pos below text.size()) and its code point, or 0
// when the bytes there are not one.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t pos, char32_t& code_point);

// Decodes the code point starting at pos and moves pos past it. An invalid sequence gives
// U+FFFD and moves pos by one byte. pos must be below text.size().
char32_t NextCodePoint(std::string_view text, std::size_t& pos);

bool IsValidUtf8(std::string_view bytes);

// Appends the UTF-8 form of a code point; a surrogate or a value above U+10FFFF gives U+FFFD.
void AppendUtf8(std::string& text, char32_t code_point);

// True for the second to last bytes of a sequence.
constexpr bool IsUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// At most maxBytes of text, cut before a character rather than inside one.
std::string_view CutUtf8(std::string_view text, std::size_t maxBytes);

// ---- ASCII case folding. Names, keywords and extensions compare in ASCII only: folding other
// bytes could split or join UTF-8 characters, and the locale must not change what a file means.

constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string AsciiLowered(std::string_view text);
bool SameTextNoCase(std::string_view a, std::string_view b);
// Byte order after folding; a text before every longer one it begins.
bool LessNoCase(std::string_view a, std::string_view b);
// FNV-1a of the folded bytes: texts equal but for case hash alike.
std::uint64_t NoCaseHash(std::string_view text);

// The value of a hexadecimal digit of either case, or -1.
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace zelmor
