#pragma once

#include <glm/vec3.hpp>

#include "scene/scene_object.h"

namespace zelmor {

struct BoundingBox {
  glm::vec3 min{0};
  glm::vec3 max{0};
  glm::vec3 Size() const { return max - min; }
};

// The box of an object with all its children in the object's own axes, without its own scale:
// its own box (centred, of its half-sizes) merged with each child's box carried by that child's
// local matrix.
BoundingBox BoxWithChildren(const TGLBaseSceneObject& object);

// That box carried by the object's absolute matrix, as a box along the world axes.
BoundingBox WorldBox(const TGLBaseSceneObject& object);

// A box carried by a matrix, as a box along the target axes.
BoundingBox Transformed(const BoundingBox& box, const glm::mat4& m);

}  // namespace zelmor
