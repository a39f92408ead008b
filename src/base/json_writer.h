#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

// The program's one JSON writer (the world's dump and the animations' alike): commas and nesting
// are kept by the writer, strings are escaped (UTF-8 kept, invalid bytes replaced by U+FFFD),
// numbers are written in their shortest round-trip form whatever the locale, non-finite numbers as
// null.
class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The key of the next value inside an object.
  void Key(std::string_view key);

  void String(std::string_view text);
  void Integer(std::int64_t value);
  // A float is written as its shortest float form (0.1f gives 0.1).
  void Number(float value);
  void Number(double value);
  void Boolean(bool value);
  void Null();
  // A value already in JSON form, written as it is.
  void Raw(std::string_view json);

  const std::string& Text() const { return text_; }
  std::string Take() { return std::move(text_); }

 private:
  void BeforeValue();

  std::string text_;
  // One entry per open container: true once it holds a value.
  std::vector<bool> filled_;
  bool afterKey_ = false;
};

}  // namespace zelmor
