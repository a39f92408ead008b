#pragma once

// Reading floats out of large model files. Most numbers there are short decimals (seven digits
// or fewer, a small power of ten); those are read eight characters at a time. Everything else
// goes to the standard routine, so the result is always the standard one.

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zelmor {

namespace float_text_detail {

constexpr std::uint64_t kEveryByte = 0x0101010101010101u;

// How many of the eight characters in `chunk` (the first in the lowest byte) are decimal digits
// before the first one that is not; `values` gets every character minus '0' (10 or more for
// anything but a digit). Adding 118 sets the high bit of a byte of 10 or more; a carry out of a
// byte can only set a later byte's, so the first byte marked is the first non-digit.
inline int LeadingDigits(std::uint64_t chunk, std::uint64_t& values) {
  values = chunk ^ (kEveryByte * '0');
  const std::uint64_t marked = ((values + kEveryByte * 118) | values) & (kEveryByte * 0x80);
  return std::countr_zero(marked) / 8;  // 8 when none is marked
}

// The number written by the first `count` (1 to 8) digit values: pairs, then fours, then eight.
inline std::uint64_t DigitsValue(std::uint64_t values, int count) {
  values <<= 8 * (8 - count);  // the digits to the top, zeros in front of them
  values = (values * 10 + (values >> 8)) & 0x00FF00FF00FF00FFu;
  values = (values * 100 + (values >> 16)) & 0x0000FFFF0000FFFFu;
  return (values * 10000 + (values >> 32)) & 0xFFFFFFFFu;
}

inline bool IsDigit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

constexpr std::uint64_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
constexpr float kFloatPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                  1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

}  // namespace float_text_detail

// The characters ReadShortDecimal may look at from where it starts: sign, 7 digits, point, 8
// characters, 'e', sign, 3 digits, and room to spare.
constexpr std::ptrdiff_t kShortDecimalText = 32;

// A decimal of at most seven significant digits and a power of ten from -10 to 10, read where it
// stands: its digits and its power of ten are both exact floats, so one multiplication or
// division rounds once, to the float std::from_chars gives. `at` must have kShortDecimalText
// characters of text after it; it is moved past the number. False, with nothing read, for any
// other text: that is for the standard routine.
[[gnu::always_inline]] inline bool ReadShortDecimal(const char*& at, float& value) {
  using namespace float_text_detail;
  const char* p = at;
  const bool negative = *p == '-';
  p += negative ? 1 : 0;
  // The whole part one digit at a time (mostly one or two), the fraction eight at once.
  std::uint64_t digits = 0;
  const char* const whole = p;
  for (; IsDigit(*p); ++p) {
    if (p - whole == 7) return false;
    digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  int fraction = 0;
  if (*p == '.') {
    std::uint64_t chunk = 0, values = 0;
    std::memcpy(&chunk, p + 1, 8);
    fraction = LeadingDigits(chunk, values);
    if (fraction == 8) return false;
    if (fraction > 0) digits = digits * kPowers[fraction] + DigitsValue(values, fraction);
    ++p;
    if (p - 1 == whole && fraction == 0) return false;  // no digits at all
    p += fraction;
  } else if (p == whole) {
    return false;
  }
  if (digits >= (1u << 24)) return false;
  int power = -fraction;
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    const bool down = *e == '-';
    if (*e == '-' || *e == '+') ++e;
    int exponent = 0;
    if (IsDigit(e[0]) && !IsDigit(e[1])) {
      exponent = e[0] - '0';
      p = e + 1;
    } else if (IsDigit(e[0]) && !IsDigit(e[2])) {
      exponent = (e[0] - '0') * 10 + (e[1] - '0');
      p = e + 2;
    } else {
      return false;  // no digits (not an exponent) or three and more: the standard routine
    }
    power += down ? -exponent : exponent;
  }
  if (power < -10 || power > 10) return false;
  const auto exactDigits = static_cast<float>(digits);
  const float magnitude =
      power < 0 ? exactDigits / kFloatPowers[-power] : exactDigits * kFloatPowers[power];
  value = negative ? -magnitude : magnitude;
  at = p;
  return true;
}

// Reads a float exactly as std::from_chars(first, last, value) does in the general format: the
// same value to the last bit, the same end, the same errors; short decimals the short way.
[[gnu::always_inline]] inline std::from_chars_result ReadFloat(const char* first, const char* last,
                                                               float& value) {
  const char* end = first;
  if (last - first >= kShortDecimalText && ReadShortDecimal(end, value)) return {end, std::errc()};
  return std::from_chars(first, last, value);
}

}  // namespace zelmor
