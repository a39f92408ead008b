#pragma once

#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace zelmor {

// What a view shows: the six planes of its view-projection matrix, for leaving out objects that
// lie wholly outside before the driver shades their vertices.
class ViewFrustum {
 public:
  explicit ViewFrustum(const glm::mat4& viewProjection);

  // False only for a sphere wholly outside one of the planes; one that touches the view, or that
  // a degenerate matrix makes unclear, may show.
  bool MayShow(const glm::vec3& center, float radius) const;
  // The same for a shape's bounding sphere (own coordinates) placed by a model matrix.
  bool MayShow(const glm::mat4& model, const glm::vec3& center, float radius) const;

 private:
  std::array<glm::vec4, 6> planes_;
};

}  // namespace zelmor
