#pragma once

#include <cmath>

namespace zelmor {

// Power as single-precision scene code computes it: exponent 0 gives 1, an integral exponent an
// integer power, anything else exp(exponent * ln(base)).
inline float PowerSingle(float base, float exponent) {
  if (exponent == 0.0f) return 1.0f;
  if (exponent == std::trunc(exponent) && std::fabs(exponent) < 2147483647.0f) {
    long n = static_cast<long>(exponent);
    bool negative = n < 0;
    unsigned long e = negative ? static_cast<unsigned long>(-n) : static_cast<unsigned long>(n);
    float result = 1.0f;
    float b = base;
    while (e != 0) {
      if (e & 1u) result *= b;
      b *= b;
      e >>= 1;
    }
    return negative ? 1.0f / result : result;
  }
  return std::exp(exponent * std::log(base));
}

constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29578f;

}  // namespace zelmor
