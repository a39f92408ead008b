/*
 * Checks ReadFloat and ReadInt64 against std::from_chars. ExpectSameFloat and ExpectSameInt run
 * both readers on the same text and compare the error code, the number of characters consumed and,
 * when the reference succeeds, the value. The tests feed them fixed edge cases and then hundreds
 * of thousands of generated strings from fixed seeds, and each failure prints the text that caused
 * it.
 */
#include "scene/decimal_text.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zelmor {
namespace {

// The reading must agree with the standard one in value (to the bit), end and error.
void ExpectSameFloat(const std::string& text) {
  float ours = -7.0f, theirs = -7.0f;
  const char* first = text.data();
  const char* last = first + text.size();
  const auto a = ReadFloat(first, last, ours);
  const auto b = std::from_chars(first, last, theirs);
  EXPECT_EQ(a.ec, b.ec) << "'" << text << "'";
  EXPECT_EQ(a.ptr - first, b.ptr - first) << "'" << text << "'";
  // The value is compared only on success, because from_chars leaves its target untouched on an
  // error.
  if (b.ec == std::errc()) {
    // Bit patterns are compared because == treats -0 and 0 as equal and treats a NaN as unequal to
    // itself.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(ours), std::bit_cast<std::uint32_t>(theirs))
        << "'" << text << "': " << ours << " against " << theirs;
  }
}

void ExpectSameInt(const std::string& text) {
  std::int64_t ours = -7, theirs = -7;
  const char* first = text.data();
  const char* last = first + text.size();
  const auto a = ReadInt64(first, last, ours);
  const auto b = std::from_chars(first, last, theirs);
  EXPECT_EQ(a.ec, b.ec) << "'" << text << "'";
  EXPECT_EQ(a.ptr - first, b.ptr - first) << "'" << text << "'";
  if (b.ec == std::errc()) {
    EXPECT_EQ(ours, theirs) << "'" << text << "'";
  }
}

TEST(DecimalTextTest, FloatsReadAsTheStandardReadsThem) {
  // Fixed cases cover signs and missing parts, exponents with and without digits, rounding and
  // overflow or underflow near the float limits, and special names. They also cover long zero runs
  // and text the reader must stop before, such as spaces, commas or a second point.
  for (const char* text : {"0",
                           "-0",
                           "1",
                           "-1",
                           "0.5",
                           ".5",
                           "5.",
                           ".",
                           "-",
                           "-.",
                           "+1",
                           "1e",
                           "1e+",
                           "1e-",
                           "1E5",
                           "1e10",
                           "1e11",
                           "1e-10",
                           "1e-11",
                           "2.5e-1",
                           "-2.5E+01",
                           "1.0e0x",
                           "1.5.5",
                           "16777215",
                           "16777216",
                           "16777217",
                           "0.16777217",
                           "123456789",
                           "0.000000001",
                           "1234567e-10",
                           "9999999e10",
                           "3.4028235e38",
                           "1e39",
                           "1e-46",
                           "0.1",
                           "0.2",
                           "0.3",
                           "0.7",
                           "1.1",
                           "0.30000001",
                           "inf",
                           "-infinity",
                           "nan",
                           "nan(1)",
                           "1e00000000000000000005",
                           "1e99999999999",
                           "000000000000000000000001.5",
                           "1.000000000000000000000",
                           "0x10",
                           " 1",
                           "1 ",
                           "e5",
                           "-e5",
                           "1,5",
                           "1..5",
                           "1e5.5",
                           "1e+-5",
                           "0.0000001",
                           "-0.000000"})
    ExpectSameFloat(text);

  // Numbers as programs write them, and strings of number characters in any order.
  std::mt19937 draws(7);
  std::uniform_real_distribution<double> values(-1e4, 1e4);
  std::uniform_int_distribution<int> pick(0, 1 << 30);
  const char* formats[] = {"%g", "%.6f", "%.7e", "%.3f", "%.9g", "%.12f", "%.1e"};
  char text[64];
  for (int i = 0; i < 200000; ++i) {
    // pick % 16 - 8 spans -8 to 7, so the scale runs from 1e-8 to 1e7; a draw giving 3 makes 1e-5,
    // which turns 1234.5 into 0.012345.
    const double scale = std::pow(10.0, pick(draws) % 16 - 8);
    std::snprintf(text, sizeof text, formats[i % 7], values(draws) * scale);
    ExpectSameFloat(text);
  }
  // Digits appear four times so most strings look numeric, with signs, points and both exponent
  // letters mixed in; lengths run from 1 to 12.
  const std::string alphabet = "0123456789012345678901234567890123456789..--++eE";
  for (int i = 0; i < 200000; ++i) {
    std::string random;
    for (int length = 1 + pick(draws) % 12; length > 0; --length)
      random += alphabet[static_cast<std::size_t>(pick(draws)) % alphabet.size()];
    ExpectSameFloat(random);
  }
}

TEST(DecimalTextTest, IntegersReadAsTheStandardReadsThem) {
  // Covers signs with and without digits, empty and trailing text, each int64 limit and one past
  // it, and leading zeros.
  for (const char* text :
       {"0", "-0", "1", "-1", "+1", "-", "", "x", "12x", "1/2", "-/", "9223372036854775807",
        "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
        "99999999999999999999999", "00000000000000000000000000012", "-00012"})
    ExpectSameInt(text);
  std::mt19937 draws(11);
  // '/' is the character just before '0', so it probes the digit range check; with up to 22
  // characters, long digit runs go past the 19 digits of the int64 limit.
  const std::string alphabet = "01234567890123456789-/";
  for (int i = 0; i < 100000; ++i) {
    std::string random;
    for (int length = 1 + static_cast<int>(draws() % 22); length > 0; --length)
      random += alphabet[draws() % alphabet.size()];
    ExpectSameInt(random);
  }
}

}  // namespace
}  // namespace zelmor
