#include "scene/bounding_box.h"

#include <glm/common.hpp>

namespace zelmor {

BoundingBox Transformed(const BoundingBox& box, const glm::mat4& m) {
  // From the centre and the half extents: the box of the eight transformed corners for any
  // affine matrix, at a third of the cost.
  const glm::vec3 centre = (box.min + box.max) * 0.5f;
  const glm::vec3 half = (box.max - box.min) * 0.5f;
  const glm::vec3 c = glm::vec3(m * glm::vec4(centre, 1));
  glm::vec3 e(0);
  for (int column = 0; column < 3; ++column) e += glm::abs(glm::vec3(m[column])) * half[column];
  return {c - e, c + e};
}

namespace {

BoundingBox BoxWithChildren(const TGLBaseSceneObject& object, int depth) {
  glm::vec3 h = object.AxisAlignedHalfSizes();
  BoundingBox box{-h, h};
  if (depth > 1000) return box;  // guards the stack against absurd nesting
  for (const auto& child : object.Children()) {
    BoundingBox c = Transformed(BoxWithChildren(*child, depth + 1), child->LocalMatrix());
    box.min = glm::min(box.min, c.min);
    box.max = glm::max(box.max, c.max);
  }
  return box;
}

}  // namespace

BoundingBox BoxWithChildren(const TGLBaseSceneObject& object) {
  return BoxWithChildren(object, 0);
}

BoundingBox WorldBox(const TGLBaseSceneObject& object) {
  return Transformed(BoxWithChildren(object), object.AbsoluteMatrix());
}

}  // namespace zelmor
