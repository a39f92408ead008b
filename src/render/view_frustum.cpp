#include "render/view_frustum.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace zelmor {

ViewFrustum::ViewFrustum(const glm::mat4& m) {
  // Rows of the matrix (glm stores columns): a point shows when -w <= x, y, z <= w.
  const auto row = [&m](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const glm::vec4 w = row(3);
  for (int axis = 0; axis < 3; ++axis) {
    planes_[static_cast<std::size_t>(2 * axis)] = w + row(axis);
    planes_[static_cast<std::size_t>(2 * axis + 1)] = w - row(axis);
  }
  for (glm::vec4& plane : planes_) {
    const float length = glm::length(glm::vec3(plane));
    // A plane without direction decides nothing: it keeps every sphere.
    plane = length > 0 ? plane / length : glm::vec4(0, 0, 0, 1);
  }
}

bool ViewFrustum::MayShow(const glm::vec3& center, float radius) const {
  for (const glm::vec4& plane : planes_)
    if (glm::dot(glm::vec3(plane), center) + plane.w < -radius) return false;
  return true;
}

bool ViewFrustum::MayShow(const glm::mat4& model, const glm::vec3& center, float radius) const {
  const glm::vec3 placed = glm::vec3(model * glm::vec4(center, 1.0f));
  const float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                glm::length(glm::vec3(model[2]))});
  return MayShow(placed, radius * scale);
}

}  // namespace zelmor
