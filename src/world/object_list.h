#pragma once

#include <string>

#include "scene/scene_object.h"

namespace zelmor {

// The object chooser of the main window: a sorted drop-down list with one item per direct child
// of the editing context, showing its name. The UI implements it; the editing state fills it.
class ObjectList {
 public:
  virtual ~ObjectList() = default;
  virtual void Clear() = 0;
  // The list keeps itself sorted; items are added in the children's order.
  virtual void Add(const std::string& text, TGLBaseSceneObject* object) = 0;
  // Chooses the item whose text equals the text; no item stays chosen when none does.
  virtual void Choose(const std::string& text) = 0;
  virtual void ChooseNone() = 0;
};

}  // namespace zelmor
