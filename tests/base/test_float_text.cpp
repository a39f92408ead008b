#include "base/float_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace zelmor {
namespace {

// ReadFloat and the standard routine on the same text, with room after it for the short way
// and without: the same bits, the same end, the same error.
void ExpectStandard(const std::string& number) {
  for (const std::string& text :
       {number, number + std::string(40, ' '), number + "x" + std::string(40, '7')}) {
    float mine = 1.5f, standard = 1.5f;
    const auto a = ReadFloat(text.data(), text.data() + text.size(), mine);
    const auto b = std::from_chars(text.data(), text.data() + text.size(), standard);
    ASSERT_EQ(a.ec, b.ec) << "'" << number << "'";
    ASSERT_EQ(a.ptr - text.data(), b.ptr - text.data()) << "'" << number << "'";
    ASSERT_EQ(std::bit_cast<std::uint32_t>(mine), std::bit_cast<std::uint32_t>(standard))
        << "'" << number << "'";
  }
}

TEST(FloatTextTest, AwkwardNumbersReadAsTheStandardReadsThem) {
  const char* cases[] = {
      "0",
      "-0",
      "5.",
      ".5",
      "-.5",
      ".",
      "-",
      "+5",
      "--5",
      "1e",
      "1e+",
      "1e-",
      "1E5",
      "1e05",
      "1e005",
      "1e-10",
      "1e-11",
      "1e10",
      "1e11",
      "9999999",
      "99999999",
      "16777215",
      "16777216",
      "16777217",
      "1677721.7",
      "0.1677721",
      "0000001.5",
      "00000001.5",
      "1.0000000",
      "1.00000000",
      "3.4e38",
      "1e99",
      "-1e-99",
      "inf",
      "-nan",
      "0x10",
      "1.5e+05x",
      "1.234560e-01",
      "-9.999999e+09",
      "7.000001e-10",
      "8.388609e-10",
      "0.00000001",
      ".00000001",
      "12345.67e3",
      "1.e5",
      "1..5",
      "1.5.5",
  };
  for (const char* c : cases) ExpectStandard(c);
}

// A small generator of deterministic pseudo-random numbers.
class Draws {
 public:
  std::uint32_t Below(std::uint32_t n) {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state_ >> 33) % n;
  }

 private:
  std::uint64_t state_ = 4242;
};

TEST(FloatTextTest, ManyNumbersReadAsTheStandardReadsThem) {
  Draws draws;
  // Printed as exporters print them, from every part of the float range.
  const char* formats[] = {"%e", "%.7e", "%.3e", "%g", "%.9g", "%f", "%.1f", "%.8f"};
  char text[64];
  for (int i = 0; i < 200000; ++i) {
    const double magnitude = std::ldexp(static_cast<double>(draws.Below(1u << 24)),
                                        static_cast<int>(draws.Below(80)) - 60);
    std::snprintf(text, sizeof text, formats[draws.Below(8)],
                  draws.Below(2) ? magnitude : -magnitude);
    ExpectStandard(text);
  }
  // Decimals of every length around seven digits, powers of ten around the short way's limits.
  for (int i = 0; i < 200000; ++i) {
    std::string number = draws.Below(2) ? "-" : "";
    for (std::uint32_t n = draws.Below(10); n > 0; --n)
      number += static_cast<char>('0' + draws.Below(10));
    if (draws.Below(4) != 0) number += ".";
    for (std::uint32_t n = draws.Below(10); n > 0; --n)
      number += static_cast<char>('0' + draws.Below(10));
    if (draws.Below(2)) {
      number += "eE"[draws.Below(2)];
      if (draws.Below(3) != 0) number += "+-"[draws.Below(2)];
      for (std::uint32_t n = draws.Below(4); n > 0; --n)
        number += static_cast<char>('0' + draws.Below(10));
    }
    ExpectStandard(number);
  }
  // Strings of number characters in any order: signs, points and exponents where they fall.
  const char alphabet[] = "0123456789000.eE+-";
  for (int i = 0; i < 200000; ++i) {
    std::string number;
    for (std::uint32_t n = 1 + draws.Below(16); n > 0; --n) number += alphabet[draws.Below(18)];
    ExpectStandard(number);
  }
}

}  // namespace
}  // namespace zelmor
