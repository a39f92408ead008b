#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include <epoxy/gl.h>
#include <glm/vec3.hpp>

#include "scene/mesh_data.h"

namespace zelmor {

// GPU copies of shape triangulations, one per ShapeMesh: objects of equal shape share one
// triangulation and so one pair of buffers. Objects make their triangulation on demand from the
// shape cache, which keeps a mesh only while someone holds it; this cache holds every mesh it
// drew until it has gone unused for a number of frames, so a shape is triangulated and uploaded
// once, not every frame. Buffers are shareable between contexts of one share group.
class ShapeBufferCache {
 public:
  struct Buffers {
    GLuint vertices = 0;  // interleaved position and normal, 6 floats a vertex
    GLuint indices = 0;   // unsigned 32-bit, three per triangle
    GLsizei indexCount = 0;
    glm::vec3 center{0};       // middle of the mesh's bounds, for texture coordinates
    glm::vec3 halfExtents{0};  // half sizes of the bounds
  };

  ShapeBufferCache() = default;
  ~ShapeBufferCache();
  ShapeBufferCache(const ShapeBufferCache&) = delete;
  ShapeBufferCache& operator=(const ShapeBufferCache&) = delete;

  // The buffers of a mesh, uploaded on first use; marks them used in the frame.
  const Buffers& Get(const std::shared_ptr<const ShapeMesh>& mesh, std::uint64_t frame);
  // Releases the meshes and buffers unused since more than keepFrames frames.
  void Sweep(std::uint64_t frame, std::uint64_t keepFrames);
  void Clear();

  std::size_t Count() const { return entries_.size(); }
  std::size_t Uploads() const { return uploads_; }

 private:
  struct Entry {
    std::shared_ptr<const ShapeMesh> mesh;
    Buffers buffers;
    std::uint64_t lastUsed = 0;
  };
  static void Release(Buffers& b);

  std::unordered_map<const ShapeMesh*, Entry> entries_;
  std::size_t uploads_ = 0;
};

}  // namespace zelmor
