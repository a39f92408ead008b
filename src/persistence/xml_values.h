#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelmor {

// A text that should hold a number and does not. Readers decide how to react.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Number text of the XML files: decimal, '.' as separator, independent of the locale.

// Optional surrounding blanks and sign, then decimal digits; throws ConversionError otherwise
// or when the value does not fit.
std::int64_t TextToInteger(std::string_view text);

// A finite decimal number ("1.5", "-2", "1E-6"); throws ConversionError otherwise.
double TextToFloat(std::string_view text);

// Shortest general form with at most 15 significant digits: "0.1", "1.5", "100", "1E20",
// "1.5E-6". Fixed notation while the value has at most 15 integer digits and is at least 1E-5.
std::string FloatToText(double value);

}  // namespace zelmor
