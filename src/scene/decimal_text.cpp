#include "scene/decimal_text.h"

#include <system_error>

namespace zelmor {

namespace {

// The digit's value, or more than 9 for any other character.
unsigned DigitOf(char c) {
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
}

// Powers of ten a float holds exactly (5^10 < 2^24).
constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr int kMaxPower = 10;
constexpr std::uint64_t kExactMantissa = 1u << 24;  // every integer below is a float
constexpr int kSafeDigits = 18;                     // never more than a 64-bit integer holds

}  // namespace

std::from_chars_result ReadFloat(const char* first, const char* last, float& value) {
  // An integer mantissa and a power of ten both held exactly make one correctly rounded
  // operation, the value the general routine gives; anything else goes to it.
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  std::uint64_t mantissa = 0;
  const char* const digitsStart = p;
  for (unsigned d; p != last && (d = DigitOf(*p)) <= 9; ++p) mantissa = mantissa * 10 + d;
  int digits = static_cast<int>(p - digitsStart);
  int scale = 0;
  if (p != last && *p == '.') {
    const char* const fraction = ++p;
    for (unsigned d; p != last && (d = DigitOf(*p)) <= 9; ++p) mantissa = mantissa * 10 + d;
    scale = -static_cast<int>(p - fraction);
    digits -= scale;
  }
  bool exact = digits > 0 && digits <= kSafeDigits && mantissa < kExactMantissa;
  if (exact && p != last && (*p == 'e' || *p == 'E')) {
    const char* e = p + 1;
    const bool down = e != last && *e == '-';
    if (e != last && (*e == '-' || *e == '+')) ++e;
    const char* const start = e;
    int exponent = 0;
    for (unsigned d; e != last && (d = DigitOf(*e)) <= 9 && e - start < 4; ++e)
      exponent = exponent * 10 + static_cast<int>(d);
    exact = e != start && (e == last || DigitOf(*e) > 9);
    scale += down ? -exponent : exponent;
    p = e;
  }
  if (!exact || scale < -kMaxPower || scale > kMaxPower) return std::from_chars(first, last, value);
  float result = static_cast<float>(mantissa);
  if (scale < 0) {
    result /= kPowers[-scale];
  } else {
    result *= kPowers[scale];
  }
  value = negative ? -result : result;
  return {p, std::errc()};
}

std::from_chars_result ReadInt64(const char* first, const char* last, std::int64_t& value) {
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  const char* const digitsStart = p;
  std::uint64_t magnitude = 0;
  for (unsigned d; p != last && (d = DigitOf(*p)) <= 9 && p - digitsStart < kSafeDigits; ++p)
    magnitude = magnitude * 10 + d;
  if (p == digitsStart) return {first, std::errc::invalid_argument};
  // Longer numbers may not fit: the general routine tells.
  if (p != last && DigitOf(*p) <= 9) return std::from_chars(first, last, value);
  value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return {p, std::errc()};
}

}  // namespace zelmor
