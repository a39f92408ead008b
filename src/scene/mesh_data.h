#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace zelmor {

// Triangles as built by a shape builder: points in build order and corner indices, three per
// triangle, each triangle's corners in the order the builder lists them.
struct BuiltTriangles {
  std::vector<glm::vec3> points;
  std::vector<std::uint32_t> corners;
  std::size_t TriangleCount() const { return corners.size() / 3; }
};

// An indexed triangle mesh ready for drawing and picking: one normal per vertex.
struct ShapeMesh {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<std::uint32_t> indices;  // three per triangle
};

enum class FaceGroupMode : std::uint8_t { Triangles, TriangleStrip, TriangleFan };

struct FaceGroup {
  FaceGroupMode mode = FaceGroupMode::Triangles;
  std::vector<std::uint32_t> indices;
  std::string materialName;
  friend bool operator==(const FaceGroup&, const FaceGroup&) = default;
};

// One mesh object of a free-form mesh.
struct MeshObject {
  std::string name;
  std::vector<glm::vec3> vertices;
  std::vector<glm::vec3> normals;    // empty or one per vertex
  std::vector<glm::vec2> texCoords;  // empty or one per vertex
  std::vector<FaceGroup> faceGroups;
  friend bool operator==(const MeshObject&, const MeshObject&) = default;
};

struct MeshData {
  std::vector<MeshObject> objects;
  friend bool operator==(const MeshData&, const MeshData&) = default;
};

}  // namespace zelmor
