/*
 * Converts between number text and values without regard to the locale. Both readers trim bytes up
 * to ' ', allow one leading '+', and require std::from_chars to consume every remaining character;
 * otherwise they throw ConversionError quoting the untrimmed text. FloatToText rounds once to 15
 * significant digits with scientific to_chars, then lays those digits out itself in fixed or E
 * notation.
 */
#include "persistence/xml_values.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace zelmor {

namespace {

// Bytes up to ' ' count as blanks, so tabs, CR, LF and other control bytes are trimmed too. The
// unsigned cast keeps bytes above 127 from reading as negative and being trimmed.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::int64_t TextToInteger(std::string_view text) {
  std::string_view digits = TrimBlanks(text);
  // from_chars takes no '+'.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A value out of range sets result_out_of_range, and trailing text such as "12abc" leaves end
  // short of the end; both throw.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
  }
  return value;
}

double TextToFloat(std::string_view text) {
  std::string_view digits = TrimBlanks(text);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                            std::chars_format::general);
  // from_chars accepts "inf" and "nan", and the isfinite check rejects them; overflow already
  // comes back as an error.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      !std::isfinite(value)) {
    throw ConversionError("'" + std::string(text) + "' is not a valid floating point value");
  }
  return value;
}

std::string FloatToText(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
  // -0 compares equal to 0, so it also gives "0".
  if (value == 0) return "0";
  // Whole numbers below 1E15 are their integer digits (the general form's fixed notation).
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    char digits[24];
    // Below 1E15 the value converts to std::int64_t exactly, and 24 bytes hold its digits and
    // sign.
    const auto end =
        std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(value));
    return std::string(digits, end.ptr);
  }
  // 15 significant digits, rounded once; then trailing zeros go.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e_pos = scientific.find('e');
  const bool negative = scientific.front() == '-';
  std::string digits;  // the significant digits, without the point
  for (const char c : scientific.substr(0, e_pos)) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // atoi reads the exponent with its sign and leading zeros: "-01" gives -1 and "+20" gives 20.
  const int exponent = std::atoi(std::string(scientific.substr(e_pos + 1)).c_str());

  std::string text = negative ? "-" : "";
  // For example, 1.5e-6 has exponent -6 and gives "1.5E-6", and 1e20 gives "1E20".
  if (exponent >= 15 || exponent < -5) {
    text += digits[0];
    if (digits.size() > 1) {
      text += '.';
      text.append(digits, 1);
    }
    text += 'E';
    text += std::to_string(exponent);
  } else if (exponent < 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-exponent - 1), '0');
    text += digits;
  } else {
    // For example, 123.45 has digits "12345" and exponent 2, so 3 integer digits, giving "123"
    // then "." then "45".
    const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= integer_digits) {
      text += digits;
      text.append(integer_digits - digits.size(), '0');
    } else {
      text.append(digits, 0, integer_digits);
      text += '.';
      text.append(digits, integer_digits);
    }
  }
  return text;
}

}  // namespace zelmor
