#include "persistence/text_encoding.h"

#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelmor {
namespace {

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

}  // namespace
}  // namespace zelmor
