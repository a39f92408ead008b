#pragma once

#include <string_view>
#include <vector>

#include "scene/class_info.h"

namespace zelmor {

// The classes that streams may name, found by class name without regard to case.
class ClassRegistry {
 public:
  void Register(const ClassInfo& cls);
  const ClassInfo* Find(std::string_view name) const;
  const std::vector<const ClassInfo*>& Classes() const { return classes_; }

  // Every kind of the scene layer.
  static ClassRegistry SceneClasses();

 private:
  std::vector<const ClassInfo*> classes_;
};

}  // namespace zelmor
