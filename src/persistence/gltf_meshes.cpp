#include "persistence/gltf_meshes.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <glm/geometric.hpp>

namespace zelmor {

namespace {

constexpr float kPi = 3.14159265358979f;

glm::vec3 Finite(const glm::vec3& v) {
  return {std::isfinite(v.x) ? v.x : 0.0f, std::isfinite(v.y) ? v.y : 0.0f,
          std::isfinite(v.z) ? v.z : 0.0f};
}

glm::vec3 UnitNormal(const glm::vec3& n) {
  const glm::vec3 f = Finite(n);
  const float length = glm::length(f);
  return length > 1e-12f ? f / length : glm::vec3(0, 0, 1);
}

// Each face shows the whole picture, upright seen from outside; the side is the dominant axis
// of the object-space normal (as the views' box mapping).
glm::vec2 BoxUv(const glm::vec3& p, const glm::vec3& n, const glm::vec3& center,
                const glm::vec3& half) {
  const glm::vec3 q = (p - center) / glm::max(half, glm::vec3(1e-6f)) * 0.5f;
  const glm::vec3 a = glm::abs(n);
  if (a.z >= a.x && a.z >= a.y) return {n.z >= 0 ? 0.5f + q.x : 0.5f - q.x, 0.5f - q.y};
  if (a.x >= a.y) return {n.x >= 0 ? 0.5f - q.z : 0.5f + q.z, 0.5f - q.y};
  return {0.5f + q.x, n.y >= 0 ? 0.5f + q.z : 0.5f - q.z};
}

// Longitude across, latitude down from the top pole (as the views' spherical mapping).
glm::vec2 SphericalUv(const glm::vec3& p, const glm::vec3& center) {
  glm::vec3 d = p - center;
  d = glm::length(d) > 0 ? glm::normalize(d) : glm::vec3(0, 0, 1);
  return {0.5f + std::atan2(d.x, d.z) / (2 * kPi), std::acos(std::clamp(d.y, -1.0f, 1.0f)) / kPi};
}

bool AtPole(const glm::vec3& p, const glm::vec3& center) {
  const glm::vec3 d = p - center;
  return std::hypot(d.x, d.z) <= 1e-6f * std::max(1.0f, std::fabs(d.y));
}

// Triangles whose corners straddle the seam (u jumps by more than half a turn) take copies of
// their low-u corners shifted by one turn. A corner at a pole has no longitude of its own: each
// triangle there takes a copy of it at the middle of its other corners' longitudes, as the views'
// picture shows near the pole.
void MendSeam(GltfGeometry& g, const glm::vec3& center) {
  auto copy = [&g](std::uint32_t v, glm::vec2 uv) {
    const glm::vec3 position = g.positions[v], normal = g.normals[v];
    g.positions.push_back(position);
    g.normals.push_back(normal);
    g.texCoords.push_back(uv);
    return static_cast<std::uint32_t>(g.positions.size() - 1);
  };
  const std::size_t original = g.positions.size();
  std::vector<bool> pole(original);
  for (std::size_t i = 0; i < original; ++i) pole[i] = AtPole(g.positions[i], center);
  std::unordered_map<std::uint32_t, std::uint32_t> shifted;
  for (std::size_t t = 0; t + 2 < g.indices.size(); t += 3) {
    float lo = 2, hi = -1;
    int poles = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t v = g.indices[t + k];
      if (pole[v]) {
        ++poles;
        continue;
      }
      lo = std::min(lo, g.texCoords[v].x);
      hi = std::max(hi, g.texCoords[v].x);
    }
    if (poles == 3) continue;
    if (hi - lo > 0.5f) {
      for (std::size_t k = 0; k < 3; ++k) {
        const std::uint32_t v = g.indices[t + k];
        if (pole[v] || g.texCoords[v].x >= 0.5f) continue;
        auto [it, inserted] = shifted.try_emplace(v, 0);
        if (inserted) it->second = copy(v, g.texCoords[v] + glm::vec2(1, 0));
        g.indices[t + k] = it->second;
      }
    }
    if (poles == 0) continue;
    float sum = 0;
    for (std::size_t k = 0; k < 3; ++k)
      if (g.indices[t + k] >= original || !pole[g.indices[t + k]])
        sum += g.texCoords[g.indices[t + k]].x;
    const float middle = sum / static_cast<float>(3 - poles);
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t v = g.indices[t + k];
      if (v < original && pole[v]) g.indices[t + k] = copy(v, {middle, g.texCoords[v].y});
    }
  }
}

}  // namespace

GltfGeometry BuildGltfGeometry(const ShapeMesh& mesh, UvMapping mapping) {
  GltfGeometry g;
  const std::size_t count = mesh.positions.size();
  g.positions.reserve(count);
  g.normals.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    g.positions.push_back(Finite(mesh.positions[i]));
    g.normals.push_back(UnitNormal(i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0)));
  }
  // Only whole triangles whose corners name existing vertices.
  g.indices.reserve(mesh.indices.size());
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    if (mesh.indices[t] >= count || mesh.indices[t + 1] >= count || mesh.indices[t + 2] >= count)
      continue;
    g.indices.insert(g.indices.end(), mesh.indices.begin() + static_cast<std::ptrdiff_t>(t),
                     mesh.indices.begin() + static_cast<std::ptrdiff_t>(t + 3));
  }
  if (mapping == UvMapping::None || count == 0) return g;

  glm::vec3 lo = g.positions[0], hi = g.positions[0];
  for (const glm::vec3& p : g.positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const glm::vec3 center = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
  g.texCoords.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    g.texCoords.push_back(mapping == UvMapping::Box
                              ? BoxUv(g.positions[i], g.normals[i], center, half)
                              : SphericalUv(g.positions[i], center));
  if (mapping == UvMapping::Spherical) MendSeam(g, center);
  return g;
}

}  // namespace zelmor
