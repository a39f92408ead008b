#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "scene/mesh_data.h"

namespace zelmor {

// How the views lay a picture on a shape: the renderer computes texture coordinates from the
// object-space position and normal, so a file gets them per vertex, computed the same way.
enum class UvMapping : std::uint8_t { None, Box, Spherical };

// The triangles of a drawable shape as glTF vertex data: the renderer's own triangulation, its
// normals of unit length (a zero normal gets the +Z axis) and, with a mapping, texture
// coordinates. Spherical mapping duplicates the vertices of triangles that cross the longitude
// seam, so no triangle shows the whole picture squeezed.
struct GltfGeometry {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> texCoords;  // empty without a mapping
  std::vector<std::uint32_t> indices;
};

GltfGeometry BuildGltfGeometry(const ShapeMesh& mesh, UvMapping mapping);

}  // namespace zelmor
