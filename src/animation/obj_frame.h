#pragma once

#include <unordered_set>

#include <cstddef>
#include <vector>

#include "animation/obj_simple.h"

namespace zelmor {

// One keyframe: a state per top-level object of the world, in the order of the world's
// children (or only the states that changed, while the model is compacted).
class TObjFrame {
 public:
  std::vector<TObjSimple> Components;
  // Milliseconds from this frame to the next at speed 1.
  int Duree = 1000;

  // Appends a state bound to the object and captures it.
  void AddObject(TGLBaseSceneObject& object);
  void Clear() { Components.clear(); }
  // Removes the first state, depth first, whose object bears the object's name; true when one
  // was removed.
  bool ForgetObject(const TGLBaseSceneObject& object);
  // Removes every state, at any depth, bound to one of the objects.
  void ForgetObjects(const std::unordered_set<const TGLBaseSceneObject*>& objects);
  // Sets every state on its object.
  void Apply() const;
  // Number of states with their sub-states.
  std::size_t StateCount() const;
};

}  // namespace zelmor
