#include "persistence/pov_angles.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "scene/single_math.h"

namespace zelmor {

glm::vec3 AnglesPOV(const TGLBaseSceneObject& object) {
  const glm::mat4 m = object.AbsoluteMatrix();
  // First and second axes of the object in world coordinates, made unit so that a scaled object
  // gets the angles of its orientation alone.
  auto unit = [](glm::vec3 v) { return glm::length(v) > 0 ? glm::normalize(v) : v; };
  const glm::vec3 x = unit(glm::vec3(m[0])), y = unit(glm::vec3(m[1]));
  const double eps = 0.001;
  const double pi2 = 1.5707963267948966;
  double a = 0;
  if (std::fabs(x.x) > eps)
    a = std::atan(double(x.y) / x.x);
  else if (std::fabs(x.y) > eps)
    a = pi2;
  double t = std::cos(a) * x.x + std::sin(a) * x.y;
  double b = t > eps ? std::atan(x.z / t) : (x.z > 0 ? pi2 : -pi2);
  double u = -std::sin(a) * y.x + std::cos(a) * y.y;
  double v = -x.z * std::cos(a) * y.x - x.z * std::sin(a) * y.y + t * y.z;
  double c = u > eps ? std::atan(v / u) : (v > 0 ? pi2 : -pi2);
  return {static_cast<float>(-c) * kRadToDeg, static_cast<float>(b) * kRadToDeg,
          static_cast<float>(a) * kRadToDeg};
}

}  // namespace zelmor
