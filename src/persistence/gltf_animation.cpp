#include "persistence/gltf_animation.h"

#include <cmath>

#include <glm/mat3x3.hpp>

namespace zelmor {

glm::quat GltfRotation(const glm::vec3& direction, const glm::vec3& up) {
  // The views' own axes: a bare object placed so reads them back.
  static thread_local TGLBaseSceneObject scratch;
  scratch.Direction.SetPoint(direction);
  scratch.Up.SetPoint(up);
  const glm::mat4 m = scratch.LocalMatrix();
  glm::quat q = glm::normalize(glm::quat_cast(glm::mat3(m)));
  if (!std::isfinite(q.w) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z))
    q = glm::quat(1, 0, 0, 0);
  return q;
}

}  // namespace zelmor
