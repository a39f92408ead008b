#include "scene/bounding_box.h"

#include <glm/common.hpp>

namespace zelmor {

BoundingBox Transformed(const BoundingBox& box, const glm::mat4& m) {
  BoundingBox out;
  for (int i = 0; i < 8; ++i) {
    glm::vec3 corner((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                     (i & 4) ? box.max.z : box.min.z);
    glm::vec3 p = glm::vec3(m * glm::vec4(corner, 1));
    out.min = i == 0 ? p : glm::min(out.min, p);
    out.max = i == 0 ? p : glm::max(out.max, p);
  }
  return out;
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
