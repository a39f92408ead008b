#include "persistence/pov_angles.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "scene/single_math.h"

namespace zelmor {

glm::vec3 AnglesPOV(const TGLBaseSceneObject& object) {
  const glm::mat4 m = object.AbsoluteMatrix();
  // The object's own axes in world coordinates, made an orthonormal frame: a scaled object (or
  // one in a group scaled unevenly) gets the angles of its orientation alone.
  const glm::dvec3 x0(m[0]), y0(m[1]);
  if (glm::length(x0) == 0 || glm::length(y0) == 0) return glm::vec3(0);
  const glm::dvec3 x = glm::normalize(x0);
  glm::dvec3 y = y0 - glm::dot(y0, x) * x;
  if (glm::length(y) == 0) return glm::vec3(0);
  y = glm::normalize(y);
  const glm::dvec3 z = glm::cross(x, y);

  // POV-Ray's frame has z reversed, so the rotation it must apply is R' = F R F with
  // F = diag(1, 1, -1); its columns are (x.x, x.y, -x.z), (y.x, y.y, -y.z), (-z.x, -z.y, z.z).
  // "rotate <a, b, c>" applies Rx(a), then Ry(b), then Rz(c): R' = Rz(c) Ry(b) Rx(a), whose
  // third row is (-sin b, cos b sin a, cos b cos a) and first column cos b (cos c, sin c).
  // atan2 keeps every quadrant: a box turned 135 degrees is not folded onto one turned 45.
  // (+ 0.0 turns a negated zero into a zero: atan2 would give -180 for 180.)
  const double r00 = x.x, r10 = x.y + 0.0, r20 = -x.z;
  const double r01 = y.x, r11 = y.y, r21 = -y.z + 0.0;
  const double r22 = z.z;
  const double cosB = std::hypot(r00, r10);
  double a, b, c;
  b = std::atan2(-r20, cosB);
  if (cosB > 1e-6) {
    a = std::atan2(r21, r22);
    c = std::atan2(r10, r00);
  } else {
    // Looking straight along y: only a + c or a - c is fixed; a = 0 gives it to c.
    a = 0;
    c = std::atan2(-r01 + 0.0, r11);
  }
  return glm::vec3(static_cast<float>(a * kRadToDeg), static_cast<float>(b * kRadToDeg),
                   static_cast<float>(c * kRadToDeg));
}

}  // namespace zelmor
