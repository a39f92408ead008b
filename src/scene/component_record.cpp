/*
 * Builds typed stream values, picking the narrowest kind that the binary writer would use. It
 * converts any numeric kind to an integer or a real, and compares values kind by kind. Equality
 * needs the same kind, so an Int8 5 and an Int32 5 differ, and reals compare equal when both are
 * NaN. Records look up their properties by exact name.
 */
#include "scene/component_record.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace zelmor {

namespace {

// Any byte at or above 128 belongs to a multibyte UTF-8 sequence, so such text is given the
// Utf8String kind rather than a byte-string kind.
bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 128) return false;
  return true;
}

// Reals outside the int64 range (and NaN) have no integer value; converting them would be
// undefined.
std::int64_t RoundReal(long double v) {
  // std::round rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
  const long double r = std::round(v);
  constexpr long double kLimit = 9223372036854775808.0L;  // 2^63
  // The test is written negated so that NaN, which fails every comparison, also throws. 2^63
  // itself is excluded because the int64 maximum is 2^63 - 1, while -2^63 is representable.
  if (!(r >= -kLimit && r < kLimit))
    throw std::invalid_argument("real value has no 64-bit integer equivalent");
  return static_cast<std::int64_t>(r);
}

bool SameReal(long double a, long double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

StreamValue StreamValue::Integer(std::int64_t v) {
  StreamValue value;
  // For example, 200 is above the int8 maximum of 127 and becomes Int16, and so does -129; 40000
  // becomes Int32.
  if (v >= std::numeric_limits<std::int8_t>::min() && v <= std::numeric_limits<std::int8_t>::max())
    value.kind = ValueKind::Int8;
  else if (v >= std::numeric_limits<std::int16_t>::min() &&
           v <= std::numeric_limits<std::int16_t>::max())
    value.kind = ValueKind::Int16;
  else if (v >= std::numeric_limits<std::int32_t>::min() &&
           v <= std::numeric_limits<std::int32_t>::max())
    value.kind = ValueKind::Int32;
  else
    value.kind = ValueKind::Int64;
  value.integer = v;
  return value;
}

StreamValue StreamValue::Float(long double v) {
  StreamValue value;
  value.kind = ValueKind::Extended;
  value.real = v;
  return value;
}

StreamValue StreamValue::Boolean(bool v) {
  StreamValue value;
  value.kind = v ? ValueKind::True : ValueKind::False;
  return value;
}

StreamValue StreamValue::Identifier(std::string v) {
  StreamValue value;
  value.kind = ValueKind::Ident;
  value.text = std::move(v);
  return value;
}

ValueKind StreamValue::TextKind(std::string_view v) {
  if (!IsAscii(v)) return ValueKind::Utf8String;
  // 255 is the most that a one-byte length prefix can count; longer ASCII text becomes LString,
  // which carries an int32 length.
  return v.size() <= 255 ? ValueKind::String : ValueKind::LString;
}

StreamValue StreamValue::Text(std::string v) {
  StreamValue value;
  value.kind = TextKind(v);
  value.text = std::move(v);
  return value;
}

StreamValue StreamValue::Bytes(std::string v) {
  StreamValue value;
  value.kind = ValueKind::Binary;
  value.text = std::move(v);
  return value;
}

StreamValue StreamValue::SetOf(std::vector<std::string> names) {
  StreamValue value;
  value.kind = ValueKind::Set;
  value.set = std::move(names);
  return value;
}

bool StreamValue::IsInteger() const {
  switch (kind) {
    case ValueKind::Int8:
    case ValueKind::Int16:
    case ValueKind::Int32:
    case ValueKind::Int64:
      return true;
    default:
      return false;
  }
}

bool StreamValue::IsNumber() const {
  return IsInteger() || kind == ValueKind::Single || kind == ValueKind::Extended ||
         kind == ValueKind::Currency;
}

bool StreamValue::IsText() const {
  return kind == ValueKind::String || kind == ValueKind::LString || kind == ValueKind::Utf8String ||
         kind == ValueKind::WString;
}

std::int64_t StreamValue::AsInteger() const {
  if (IsInteger()) return integer;
  // Goes through RoundReal, so NaN, infinities and values beyond the int64 range throw instead of
  // converting.
  if (kind == ValueKind::Single || kind == ValueKind::Extended) return RoundReal(real);
  if (kind == ValueKind::Currency) {
    // Integer arithmetic: the raw amount may exceed what a long double rounds exactly.
    std::int64_t units = integer / 10000;
    // Division truncates toward zero, so the remainder carries the sign. A raw 25000 (2.5) gives
    // units 2 and rest 5000, hence 3; -25000 gives -2 and rest -5000, hence -3. Halves round away
    // from zero, as in RoundReal.
    const std::int64_t rest = integer % 10000;
    if (rest >= 5000) ++units;
    if (rest <= -5000) --units;
    return units;
  }
  throw std::invalid_argument("value is not a number");
}

long double StreamValue::AsReal() const {
  if (IsInteger()) return static_cast<long double>(integer);
  if (kind == ValueKind::Single || kind == ValueKind::Extended) return real;
  // The raw field holds the amount times 10000, so 25000 reads as 2.5.
  if (kind == ValueKind::Currency) return static_cast<long double>(integer) / 10000.0L;
  throw std::invalid_argument("value is not a number");
}

bool operator==(const StreamValue& a, const StreamValue& b) {
  // Values of different kinds never compare equal, even when they hold the same number or text.
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case ValueKind::Int8:
    case ValueKind::Int16:
    case ValueKind::Int32:
    case ValueKind::Int64:
    case ValueKind::Currency:
      return a.integer == b.integer;
    case ValueKind::Extended:
    case ValueKind::Single:
    case ValueKind::Date:
      // Date shares the real field, so it also treats two NaNs as equal.
      return SameReal(a.real, b.real);
    case ValueKind::String:
    case ValueKind::LString:
    case ValueKind::Ident:
    case ValueKind::Utf8String:
    case ValueKind::WString:
    case ValueKind::Binary:
      return a.text == b.text;
    case ValueKind::Set:
      return a.set == b.set;
    case ValueKind::List:
      return a.list == b.list;
    case ValueKind::Collection:
      return a.collection == b.collection;
    case ValueKind::Null:
    case ValueKind::Nil:
    case ValueKind::False:
    case ValueKind::True:
      return true;
  }
  // Only reached for kind bytes outside the named enumerators, which the switch does not cover.
  return false;
}

// The comparison is exact and case-sensitive; when a name repeats, the first property wins.
const StreamValue* ComponentRecord::Find(std::string_view property) const {
  for (const auto& p : properties)
    if (p.name == property) return &p.value;
  return nullptr;
}

}  // namespace zelmor
