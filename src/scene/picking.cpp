/*
 * Finds the object a ray hits first by walking the scene tree. The Walker holds the ray, the
 * ignored list, the nearest hit so far and a per-pick cache of mesh-space boxes. Visit composes
 * matrices down the tree. Test rejects an object by its world box, then intersects its triangles
 * in the object's local frame. PickObject starts from the root's absolute matrix and visits only
 * the root's children.
 */
#include "scene/picking.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "scene/bounding_box.h"

namespace zelmor {

namespace {

// Distance along the ray to the box, or a negative number when it misses.
float HitBox(const Ray& ray, const BoundingBox& box) {
  // Slab method. tmin starts at 0, so a box behind the origin misses, and an origin inside the box
  // gives distance 0.
  float tmin = 0, tmax = std::numeric_limits<float>::max();
  for (int a = 0; a < 3; ++a) {
    // A ray parallel to this pair of planes hits the box only if the origin already lies between
    // them.
    if (std::fabs(ray.direction[a]) < 1e-12f) {
      if (ray.origin[a] < box.min[a] || ray.origin[a] > box.max[a]) return -1;
      continue;
    }
    float inv = 1.0f / ray.direction[a];
    float t0 = (box.min[a] - ray.origin[a]) * inv, t1 = (box.max[a] - ray.origin[a]) * inv;
    // With a negative direction the far plane comes first. For example, origin x=0, direction x=-1
    // and box x in [-3,-1] gives t0=3 and t1=1, which are swapped to 1 and 3.
    if (t0 > t1) std::swap(t0, t1);
    tmin = std::max(tmin, t0);
    tmax = std::min(tmax, t1);
    if (tmin > tmax) return -1;
  }
  return tmin;
}

// Both sides count: faces are not culled in the views.
bool HitTriangle(const glm::vec3& o, const glm::vec3& d, const glm::vec3& a, const glm::vec3& b,
                 const glm::vec3& c, float& t) {
  glm::vec3 e1 = b - a, e2 = c - a;
  glm::vec3 p = glm::cross(d, e2);
  float det = glm::dot(e1, p);
  // A near-zero determinant means the ray runs parallel to the triangle's plane.
  if (std::fabs(det) < 1e-12f) return false;
  float inv = 1.0f / det;
  glm::vec3 s = o - a;
  float u = glm::dot(s, p) * inv;
  if (u < 0 || u > 1) return false;
  glm::vec3 q = glm::cross(s, e1);
  float v = glm::dot(d, q) * inv;
  // u and v are barycentric weights; the hit lies inside only when both are non-negative and their
  // sum is at most 1.
  if (v < 0 || u + v > 1) return false;
  t = glm::dot(e2, q) * inv;
  // Rejects hits behind the origin.
  return t >= 0;
}

struct Walker {
  const Ray& ray;
  const std::vector<const TGLBaseSceneObject*>& ignored;
  PickHit best{nullptr, std::numeric_limits<float>::max()};
  // Objects of one shape share their mesh: its box is found once per pick.
  std::unordered_map<const ShapeMesh*, BoundingBox> boxes;

  // Reads positions.front(), which relies on Visit passing only meshes with indices. The box is in
  // mesh space and is transformed for each object by Test.
  const BoundingBox& LocalBox(const ShapeMesh& mesh) {
    auto [it, inserted] = boxes.try_emplace(&mesh);
    if (inserted) {
      BoundingBox& box = it->second;
      box = {mesh.positions.front(), mesh.positions.front()};
      for (const auto& p : mesh.positions) {
        box.min = glm::min(box.min, p);
        box.max = glm::max(box.max, p);
      }
    }
    return it->second;
  }

  void Visit(const TGLBaseSceneObject& object, const glm::mat4& parentMatrix) {
    // Returning here also skips the children, so a hidden or ignored object hides its whole
    // subtree.
    if (!object.Visible) return;
    if (std::find(ignored.begin(), ignored.end(), &object) != ignored.end()) return;
    glm::mat4 m = parentMatrix * object.LocalMatrix();
    if (auto mesh = object.Triangulation(); mesh && !mesh->indices.empty()) Test(object, *mesh, m);
    for (const auto& child : object.Children()) Visit(*child, m);
  }

  void Test(const TGLBaseSceneObject& object, const ShapeMesh& mesh, const glm::mat4& m) {
    float boxDistance = HitBox(ray, Transformed(LocalBox(mesh), m));
    // Every triangle hit lies inside the box, so a box entered beyond the current best cannot hold
    // a nearer hit.
    if (boxDistance < 0 || boxDistance > best.distance) return;
    // In the object's own frame with an unnormalised direction, t stays a world distance.
    glm::mat4 inv = glm::inverse(m);
    glm::vec3 o = glm::vec3(inv * glm::vec4(ray.origin, 1));
    glm::vec3 d = glm::vec3(inv * glm::vec4(ray.direction, 0));
    const auto& ix = mesh.indices;
    // The condition i + 2 < size skips a trailing incomplete triangle.
    for (std::size_t i = 0; i + 2 < ix.size(); i += 3) {
      float t;
      if (HitTriangle(o, d, mesh.positions[ix[i]], mesh.positions[ix[i + 1]],
                      mesh.positions[ix[i + 2]], t) &&
          t < best.distance)
        best = {const_cast<TGLBaseSceneObject*>(&object), t};
    }
  }
};

}  // namespace

PickHit PickObject(const TGLBaseSceneObject& root, const Ray& ray,
                   const std::vector<const TGLBaseSceneObject*>& ignored) {
  Walker walker{ray, ignored, {nullptr, std::numeric_limits<float>::max()}, {}};
  glm::mat4 rootMatrix = root.AbsoluteMatrix();
  for (const auto& child : root.Children()) walker.Visit(*child, rootMatrix);
  // With no hit, returns a default PickHit whose object is null and distance is 0, not the float
  // maximum.
  if (!walker.best.object) return {};
  return walker.best;
}

PickHit PickAtPixel(const TGLBaseSceneObject& root, const TGLCamera& camera, float x, float y,
                    float viewportWidth, float viewportHeight,
                    const std::vector<const TGLBaseSceneObject*>& ignored) {
  return PickObject(root, camera.PixelRay(x, y, viewportWidth, viewportHeight), ignored);
}

}  // namespace zelmor
