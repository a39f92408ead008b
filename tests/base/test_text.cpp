#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelmor {
namespace {

TEST(Utf8, RecognisesStrictUtf8) {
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

TEST(Utf8, WalksAndWritesCodePoints) {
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

TEST(Utf8, CutsBeforeACharacterNeverInsideOne) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80";  // a, é, U+1F600: 1 + 2 + 4 bytes
  const struct {
    std::size_t most;
    std::string_view kept;
  } cases[] = {{0, ""},          {1, "a"},  {2, "a"},   {3, "a\xC3\xA9"},
               {6, "a\xC3\xA9"}, {7, text}, {100, text}};
  for (const auto& c : cases) EXPECT_EQ(CutUtf8(text, c.most), c.kept) << c.most;
}

TEST(AsciiCase, FoldsAsciiLettersAndNothingElse) {
  EXPECT_EQ(AsciiLowered("Cube.3DS @[`{"), "cube.3ds @[`{");
  // É in UTF-8 and in Windows-1252 stays as it is, whatever the process's locale.
  EXPECT_EQ(AsciiLowered("\xC3\x89t\xC9"), "\xC3\x89t\xC9");

  EXPECT_TRUE(SameTextNoCase("TGLCube", "tglcube"));
  EXPECT_TRUE(SameTextNoCase("", ""));
  EXPECT_FALSE(SameTextNoCase("Cube", "Cube1"));
  EXPECT_FALSE(SameTextNoCase("\xC3\x89", "\xC3\xA9"));  // É and é are not folded
  EXPECT_FALSE(SameTextNoCase("[", "{"));                // 'Z' + 1 is not 'z' + 1

  EXPECT_EQ(NoCaseHash("Sphere1"), NoCaseHash("SPHERE1"));
  EXPECT_NE(NoCaseHash("Sphere1"), NoCaseHash("Sphere2"));
}

TEST(AsciiCase, OrdersAsFoldedBytes) {
  const struct {
    std::string_view a, b;
    bool less;
  } cases[] = {
      {"apple", "Banana", true}, {"Banana", "apple", false}, {"cube", "CUBE", false},
      {"CUBE", "cube", false},   {"Cube", "Cube1", true},    {"Cube1", "Cube", false},
      {"", "a", true},           {"_x", "ax", true},  // '_' sorts before 'a' but after 'A'..'Z'
      {"z", "\xC3\xA9", true},  // bytes above 127 come last, not as negative chars
  };
  for (const auto& c : cases) EXPECT_EQ(LessNoCase(c.a, c.b), c.less) << c.a << " < " << c.b;
}

}  // namespace
}  // namespace zelmor
