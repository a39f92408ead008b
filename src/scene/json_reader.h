#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelmor {

// A JSON value as read: numbers as double, objects as members in file order.
struct JsonValue {
  enum class Kind { Null, Boolean, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;

  bool IsObject() const { return kind == Kind::Object; }
  bool IsArray() const { return kind == Kind::Array; }
  // The member of that key (the first one), or nullptr; nullptr too when this is no object.
  const JsonValue* Find(std::string_view key) const;
};

// A JSON text that cannot be read: says what and at which byte.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads one JSON value (RFC 8259) that fills the whole text but for white space. Containers
// nested deeper than maxDepth are refused, so a hostile file cannot exhaust the call stack.
JsonValue ReadJson(std::string_view text, int maxDepth = 64);

}  // namespace zelmor
