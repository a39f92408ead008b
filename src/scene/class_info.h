#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "scene/component_record.h"

namespace zelmor {

class TGLBaseSceneObject;

// One streamed property of a class: its name in the stream, the kind of its values and how to
// read and write it. A value equal to the class default (a new instance's) is not written.
struct PropertyInfo {
  enum class Kind : unsigned char { Boolean, Integer, Float, Text, Identifier, Set, Binary };

  std::string_view name;
  Kind kind;
  std::function<StreamValue(const TGLBaseSceneObject&)> get;
  // Throws std::invalid_argument when the value has the wrong kind.
  std::function<void(TGLBaseSceneObject&, const StreamValue&)> set;
};

// Run-time class description: name, base class, factory and the class's own properties.
struct ClassInfo {
  std::string_view name;
  const ClassInfo* parent = nullptr;
  std::unique_ptr<TGLBaseSceneObject> (*create)() = nullptr;
  std::vector<PropertyInfo> properties;

  bool InheritsFrom(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c; c = c->parent)
      if (c == &other) return true;
    return false;
  }
};

}  // namespace zelmor
