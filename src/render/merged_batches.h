#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "render/draw_list.h"

namespace zelmor {

// Many objects of one small shape, moved into world coordinates on the CPU and drawn as one
// plain mesh. Software drivers (Mesa's llvmpipe) pay a fixed cost per instance of an instanced
// draw, which for thousands of 24-vertex cubes costs several times the triangles themselves; a
// merged batch draws at the speed of one buffer. The merged vertices are kept and made again only
// when the batch's shape, matrices or colours change, so a still world costs a comparison. A
// large batch is merged in chunks of bounded size, each kept and made again on its own.
class MergedBatchCache {
 public:
  // A vertex of a merged batch: world position and normal, the object's colours as normalised
  // bytes (the picture has 8 bits a channel; small vertices fetch faster in software drivers).
  struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    std::uint8_t diffuse[4];
    std::uint8_t ambient[4];
    std::uint8_t emission[4];
  };
  struct Buffers {
    GLuint vertices = 0;
    GLuint indices = 0;
    GLsizei indexCount = 0;
  };

  // Whether a batch is drawn merged: untextured opaque batches of many objects of a small shape.
  static bool Merges(const SurfaceBatch& batch);
  // The chunks a merged batch is drawn in, and the objects of one: `count` instances from
  // `first` on.
  static std::size_t Chunks(const SurfaceBatch& batch);
  struct Range {
    std::size_t first = 0;
    std::size_t count = 0;
  };
  static Range ChunkRange(const SurfaceBatch& batch, std::size_t chunk);

  MergedBatchCache() = default;
  ~MergedBatchCache();
  MergedBatchCache(const MergedBatchCache&) = delete;
  MergedBatchCache& operator=(const MergedBatchCache&) = delete;

  // The buffers of one chunk of a merged batch.
  const Buffers& Get(const SurfaceBatch& batch, std::size_t chunk, std::uint64_t frame);
  // Whether a chunk has no merged vertices yet or had them for another shape or number of
  // objects (a world just opened, objects added), as against objects that moved.
  bool IsNew(const SurfaceBatch& batch, std::size_t chunk) const;
  void Sweep(std::uint64_t frame, std::uint64_t keepFrames);
  void Clear();
  std::size_t Rebuilds() const { return rebuilds_; }

 private:
  struct Entry {
    std::shared_ptr<const ShapeMesh> mesh;
    std::vector<InstanceData> instances;  // what the vertices were made from
    Buffers buffers;
    std::size_t vertexBytes = 0;
    std::uint64_t lastUsed = 0;
  };
  struct ChunkKey {
    SurfaceKey key;
    std::size_t chunk = 0;
    friend bool operator==(const ChunkKey&, const ChunkKey&) = default;
  };
  struct ChunkKeyHash {
    std::size_t operator()(const ChunkKey& k) const noexcept {
      return SurfaceKeyHash()(k.key) ^ (k.chunk * 0x9e3779b97f4a7c15ULL);
    }
  };
  static void Release(Entry& e);
  void Build(Entry& e, const std::shared_ptr<const ShapeMesh>& mesh,
             std::span<const InstanceData> instances);

  std::unordered_map<ChunkKey, Entry, ChunkKeyHash> entries_;
  // Written from end to end before each use: never zeroed, held on large pages when large.
  std::unique_ptr<Vertex[]> vertexScratch_;
  std::size_t vertexCapacity_ = 0;
  std::vector<std::uint32_t> indexScratch_;
  std::size_t rebuilds_ = 0;
};

}  // namespace zelmor
