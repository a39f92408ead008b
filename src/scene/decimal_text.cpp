#include "scene/decimal_text.h"

#include <limits>
#include <system_error>

namespace zelmor {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Powers of ten a float holds exactly (5^10 < 2^24).
constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr int kMaxPower = 10;
constexpr std::uint32_t kExactMantissa = 1u << 24;  // every integer below is a float

}  // namespace

std::from_chars_result ReadFloat(const char* first, const char* last, float& value) {
  // An integer mantissa and a power of ten both held exactly make one correctly rounded
  // operation, the value the general routine gives; anything else goes to it.
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  std::uint32_t mantissa = 0;
  int digits = 0, scale = 0;
  bool exact = true;
  for (; p != last && IsDigit(*p); ++p, ++digits) {
    mantissa = mantissa * 10 + static_cast<std::uint32_t>(*p - '0');
    exact = exact && mantissa < kExactMantissa;
    if (!exact) break;
  }
  if (exact && p != last && *p == '.') {
    for (++p; p != last && IsDigit(*p); ++p, ++digits, --scale) {
      mantissa = mantissa * 10 + static_cast<std::uint32_t>(*p - '0');
      exact = mantissa < kExactMantissa;
      if (!exact) break;
    }
  }
  if (exact && p != last && (*p == 'e' || *p == 'E')) {
    const char* e = p + 1;
    const bool down = e != last && *e == '-';
    if (e != last && (*e == '-' || *e == '+')) ++e;
    int exponent = 0;
    const char* start = e;
    for (; e != last && IsDigit(*e) && exponent < 1000; ++e) exponent = exponent * 10 + (*e - '0');
    exact = e != start && (e == last || !IsDigit(*e));
    scale += down ? -exponent : exponent;
    p = e;
  }
  if (!exact || digits == 0 || scale < -kMaxPower || scale > kMaxPower)
    return std::from_chars(first, last, value);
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
  if (p == last || !IsDigit(*p)) return {first, std::errc::invalid_argument};
  // The magnitude of the most negative value is one more than that of the most positive.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  std::uint64_t magnitude = 0;
  bool overflow = false;
  for (; p != last && IsDigit(*p); ++p) {
    const auto digit = static_cast<std::uint64_t>(*p - '0');
    overflow = overflow || magnitude > (limit - digit) / 10;
    if (!overflow) magnitude = magnitude * 10 + digit;
  }
  if (overflow) return {p, std::errc::result_out_of_range};
  value =
      negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return {p, std::errc()};
}

}  // namespace zelmor
