/*
 * Strict UTF-8 decoding and encoding, plus ASCII-only case folding. Utf8SequenceAt is the one
 * decoder: NextCodePoint and IsValidUtf8 both go through it, so they reject the same byte
 * sequences. The case helpers all fold through AsciiLower, so two texts that SameTextNoCase calls
 * equal also get the same NoCaseHash.
 */
#include "base/text.h"

#include <algorithm>
#include <cstring>

namespace zelmor {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::size_t Utf8SequenceAt(std::string_view text, std::size_t pos, char32_t& code_point) {
  // Reads relative to pos with no bounds check, which is why the remaining length is checked
  // before any continuation byte is read.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  // C0 and C1 can only begin overlong two-byte forms, and leads above F4 would exceed U+10FFFF, so
  // both fall to the error case.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid instead of being read past it.
  if (text.size() - pos < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(i);
    if (!IsUtf8Continuation(static_cast<char>(next))) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives ((2<<6)|0x02)<<6|0x2C = 0x20AC.
    value = (value << 6) | (next & 0x3F);
  }
  // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800. F4 90 80 80 gives
  // 0x110000, above the limit.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  code_point = value;
  return length;
}

char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  char32_t code_point = 0;
  const std::size_t length = Utf8SequenceAt(text, pos, code_point);
  // Advancing by one byte lets decoding start again at the very next byte.
  if (length == 0) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return code_point;
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Plain ASCII runs are the common case; skip them eight bytes at a time.
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      std::uint64_t word = 0;
      // Stops at any word with a high bit set; the byte loop below then reaches the exact
      // non-ASCII byte.
      while (bytes.size() - pos >= 8) {
        std::memcpy(&word, bytes.data() + pos, 8);
        if (word & 0x8080808080808080ULL) break;
        pos += 8;
      }
      while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80) ++pos;
      continue;
    }
    char32_t code_point = 0;
    const std::size_t length = Utf8SequenceAt(bytes, pos, code_point);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

void AppendUtf8(std::string& text, char32_t code_point) {
  // Replacing these keeps the output well-formed.
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    code_point = kReplacement;
  }
  if (code_point < 0x80) {
    text.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    // e.g. 0xE9 gives C3 A9.
    text.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    text.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    text.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    text.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    text.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

std::string_view CutUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[end] is the first byte dropped. If it is a continuation byte, end moves back to that
  // character's lead byte: "aé" (61 C3 A9) with maxBytes 2 gives "a".
  std::size_t end = maxBytes;
  while (end > 0 && IsUtf8Continuation(text[end])) --end;
  return text.substr(0, end);
}

std::string AsciiLowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = AsciiLower(c);
  return lowered;
}

bool SameTextNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

bool LessNoCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Unsigned comparison, so bytes 0x80 and above sort after ASCII whatever the signedness of
    // char.
    return static_cast<unsigned char>(AsciiLower(x)) < static_cast<unsigned char>(AsciiLower(y));
  });
}

std::uint64_t NoCaseHash(std::string_view text) {
  // The 64-bit FNV offset basis and prime.
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : text) h = (h ^ static_cast<unsigned char>(AsciiLower(c))) * 1099511628211ull;
  return h;
}

}  // namespace zelmor
