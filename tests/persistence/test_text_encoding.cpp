#include "persistence/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelmor {
namespace {

TEST(TextEncoding, RecognisesStrictUtf8) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"plain ascii", true},
      {"\xC3\xA9t\xC3\xA9", true},  // été
      {"\xE2\x82\xAC", true},       // €
      {"\xF0\x9F\x98\x80", true},   // U+1F600
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"mod\xE8le", false},         // Windows-1252 è
      {"\xC3", false},              // truncated
      {"\xE2\x82", false},          // truncated
      {"\xC0\x80", false},          // overlong NUL
      {"\xE0\x80\xAF", false},      // overlong '/'
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\x80", false},              // lone continuation
      {"\xC3\x28", false},          // bad continuation
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(TextEncoding, DecodesWindows1252) {
  EXPECT_EQ(Windows1252ToUtf8("\xE9"), "\xC3\xA9");
  EXPECT_EQ(Windows1252ToUtf8("\x80\x9F\xFF"), "€Ÿÿ");
  EXPECT_EQ(Windows1252ToUtf8("\x81"), "\xC2\x81");  // undefined in the code page
  EXPECT_EQ(Windows1252ToCodePoint(0x92), U'\u2019');

  // Every byte survives the way to UTF-8 and back.
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const std::string utf8 = Windows1252ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8ToWindows1252(utf8), all);
  EXPECT_EQ(Utf8ToWindows1252("a\xE2\x86\x92z\xFF"), "a?z?");  // → has no byte; invalid byte
  EXPECT_EQ(CodePointToWindows1252(U'\u20AC'), 0x80);
  EXPECT_EQ(CodePointToWindows1252(U'\u0100'), -1);
}

TEST(TextEncoding, DecodesTextFiles) {
  EXPECT_EQ(DecodeTextFile("<a>\xC3\xA9</a>"), "<a>\xC3\xA9</a>");
  EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBF<a>\xC3\xA9</a>"), "<a>\xC3\xA9</a>");
  EXPECT_EQ(DecodeTextFile("<a>\xE9</a>"), "<a>\xC3\xA9</a>");
  // One invalid sequence makes the whole file Windows-1252, valid-looking pairs included.
  EXPECT_EQ(DecodeTextFile("\xC3\xA9\xE9"), "\xC3\x83\xC2\xA9\xC3\xA9");
  EXPECT_EQ(DecodeTextFile(""), "");
}

TEST(TextEncoding, WalksCodePoints) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80\xFF";
  std::vector<char32_t> points;
  for (std::size_t pos = 0; pos < text.size();) points.push_back(NextCodePoint(text, pos));
  EXPECT_EQ(points, (std::vector<char32_t>{U'a', U'\u00E9', U'\U0001F600', U'\uFFFD'}));
  std::string back;
  for (char32_t point : points) AppendUtf8(back, point);
  EXPECT_EQ(back, "a\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
  back.clear();
  AppendUtf8(back, 0xD800);
  AppendUtf8(back, 0x110000);
  EXPECT_EQ(back, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace zelmor
