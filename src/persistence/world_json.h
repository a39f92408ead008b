#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "scene/scene_object.h"

namespace zelmor {

// A compact JSON writer: commas and nesting are kept by the writer, strings are escaped (UTF-8
// kept, invalid bytes replaced by U+FFFD), numbers are written in their shortest round-trip form
// whatever the locale, non-finite numbers as null.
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

// Writes the value of "animations" (an array); without a dumper it is an empty array. The
// animation model plugs its own dumper in here.
using AnimationsDumper = std::function<void(JsonWriter&)>;

// The world as {"objects":[...],"animations":[...]}: one entry per object directly under the
// root, in child order, nested objects under "children".
std::string WorldToJson(const TGLBaseSceneObject& world, const AnimationsDumper& animations = {});

// One object and its subtree: class, name, tag, placement, visibility, material (objects with
// one), the class's own streamed properties, the mesh summary of a model, then children.
void ObjectToJson(const TGLBaseSceneObject& object, JsonWriter& out);

}  // namespace zelmor
