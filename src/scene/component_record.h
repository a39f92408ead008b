#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

// Kind bytes of the binary component stream (little-endian, classic layout).
enum class ValueKind : std::uint8_t {
  Null = 0,
  List = 1,
  Int8 = 2,
  Int16 = 3,
  Int32 = 4,
  Extended = 5,  // 10-byte x87 extended float
  String = 6,    // length byte + bytes
  Ident = 7,
  False = 8,
  True = 9,
  Binary = 10,  // int32 count + bytes
  Set = 11,     // names up to an empty name
  LString = 12,
  Nil = 13,
  Collection = 14,
  Single = 15,
  Currency = 16,  // int64 = amount * 10000
  Date = 17,      // double
  WString = 18,   // int32 count + UTF-16LE
  Int64 = 19,
  Utf8String = 20,
};

struct StreamProperty;

// One typed value of a component stream.
struct StreamValue {
  ValueKind kind = ValueKind::Null;
  std::int64_t integer = 0;  // Int8..Int64; Currency holds the raw amount * 10000
  long double real = 0;      // Extended, Single, Date
  std::string text;  // String, LString, Ident, Utf8String, WString (as UTF-8), Binary (raw bytes)
  std::vector<std::string> set;
  std::vector<StreamValue> list;
  std::vector<std::vector<StreamProperty>> collection;

  static StreamValue Integer(std::int64_t v);  // smallest kind that holds v
  static StreamValue Float(long double v);     // Extended
  static StreamValue Boolean(bool v);
  static StreamValue Identifier(std::string v);
  static StreamValue Text(std::string v);  // String, LString or Utf8String as the writer would
  static ValueKind TextKind(std::string_view v);  // the kind Text gives
  static StreamValue Bytes(std::string v);
  static StreamValue SetOf(std::vector<std::string> names);
  static StreamValue Nil() {
    StreamValue v;
    v.kind = ValueKind::Nil;
    return v;
  }

  bool IsInteger() const;
  bool IsNumber() const;           // any integer kind, Single, Extended, Currency
  bool IsText() const;             // String, LString, Utf8String, WString
  std::int64_t AsInteger() const;  // numbers rounded; throws std::invalid_argument otherwise
  long double AsReal() const;      // numbers; throws std::invalid_argument otherwise

  friend bool operator==(const StreamValue&, const StreamValue&);
};

struct StreamProperty {
  std::string name;
  StreamValue value;
  friend bool operator==(const StreamProperty&, const StreamProperty&) = default;
};

// A component with its properties and child components, as one record of the stream.
struct ComponentRecord {
  static constexpr std::uint8_t kInherited = 1;
  static constexpr std::uint8_t kChildPosition = 2;
  static constexpr std::uint8_t kInline = 4;

  std::uint8_t flags = 0;
  std::int32_t position = 0;  // meaningful when flags has kChildPosition
  std::string className;
  std::string name;
  std::vector<StreamProperty> properties;
  std::vector<ComponentRecord> children;

  const StreamValue* Find(std::string_view property) const;
  friend bool operator==(const ComponentRecord&, const ComponentRecord&) = default;
};

}  // namespace zelmor
