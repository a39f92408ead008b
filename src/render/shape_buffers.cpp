/*
 * Keeps one GPU copy of each ShapeMesh, keyed by the mesh's address: an interleaved
 * position-and-normal vertex buffer, an index buffer, and the shape's bounding box. Get uploads on
 * first request and afterwards only stamps the frame of last use. Sweep frees entries unused for
 * more than keepFrames frames, and Clear frees all of them. Each entry holds a shared_ptr to its
 * mesh, so its key cannot be reused by a new mesh. Every call, including the destructor, needs a
 * context of the owning share group current.
 */
#include "render/shape_buffers.h"

#include <vector>

#include <glm/common.hpp>

namespace zelmor {

ShapeBufferCache::~ShapeBufferCache() {
  Clear();
}

// Zeroing b after deletion leaves names 0, which glDeleteBuffers ignores if the entry is released
// again.
void ShapeBufferCache::Release(Buffers& b) {
  GLuint names[2] = {b.vertices, b.indices};
  glDeleteBuffers(2, names);
  b = {};
}

// A vertex past the end of normals gets (0, 0, 1), so short normal arrays still upload.
const ShapeBufferCache::Buffers& ShapeBufferCache::Get(const std::shared_ptr<const ShapeMesh>& mesh,
                                                       std::uint64_t frame) {
  // The entry holds its mesh, so no other mesh can take its address while it exists.
  auto [it, inserted] = entries_.try_emplace(mesh.get());
  Entry& entry = it->second;
  entry.lastUsed = frame;
  if (!inserted) return entry.buffers;
  entry.mesh = mesh;

  const ShapeMesh& m = *mesh;
  std::vector<float> interleaved;
  interleaved.reserve(m.positions.size() * 6);
  // An empty mesh leaves the box at the origin with zero size.
  glm::vec3 lo(0), hi(0);
  for (std::size_t i = 0; i < m.positions.size(); ++i) {
    const glm::vec3& p = m.positions[i];
    glm::vec3 n = i < m.normals.size() ? m.normals[i] : glm::vec3(0, 0, 1);
    interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    lo = i == 0 ? p : glm::min(lo, p);
    hi = i == 0 ? p : glm::max(hi, p);
  }
  // Indices past the vertices would read outside the buffer: drop those triangles.
  std::vector<std::uint32_t> indices;
  indices.reserve(m.indices.size());
  const auto vertexCount = static_cast<std::uint32_t>(m.positions.size());
  // t + 2 < size drops a trailing partial triangle: 7 indices give at most two triangles.
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    if (m.indices[t] < vertexCount && m.indices[t + 1] < vertexCount &&
        m.indices[t + 2] < vertexCount)
      indices.insert(indices.end(), {m.indices[t], m.indices[t + 1], m.indices[t + 2]});
  }

  Buffers& b = entry.buffers;
  GLuint names[2];
  glGenBuffers(2, names);
  b.vertices = names[0];
  b.indices = names[1];
  glBindBuffer(GL_ARRAY_BUFFER, b.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
               interleaved.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // The element binding belongs to the bound vertex array; bind it through GL_COPY_WRITE_BUFFER
  // so no vertex array's state is touched.
  glBindBuffer(GL_COPY_WRITE_BUFFER, b.indices);
  glBufferData(GL_COPY_WRITE_BUFFER,
               static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  // Counts only the triangles kept, so draws never read past the uploaded indices.
  b.indexCount = static_cast<GLsizei>(indices.size());
  // lo (-1, 0, 0) and hi (3, 2, 0) give center (1, 1, 0) and halfExtents (2, 1, 0).
  b.center = (lo + hi) * 0.5f;
  b.halfExtents = (hi - lo) * 0.5f;
  ++uploads_;
  return b;
}

// With keepFrames 300, an entry last used at frame 100 survives through frame 400 and is released
// at frame 401.
void ShapeBufferCache::Sweep(std::uint64_t frame, std::uint64_t keepFrames) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame - it->second.lastUsed > keepFrames) {
      Release(it->second.buffers);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void ShapeBufferCache::Clear() {
  for (auto& [key, entry] : entries_) Release(entry.buffers);
  entries_.clear();
}

}  // namespace zelmor
