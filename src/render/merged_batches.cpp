/*
 * Picks opaque, untextured batches to transform on the CPU and keeps their merged vertex and index
 * buffers across frames. A batch is cut into chunks of about kChunkVertices vertices, and each
 * (key, chunk) owns an Entry holding its GL buffers and a copy of the instances it was built from.
 * Get compares that copy with the current instances and calls Build only on a change; Build keeps
 * the index buffer while shape and count stay. Sweep frees entries unused for too many frames, and
 * Clear frees them all.
 */
#include "render/merged_batches.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include "base/large_blocks.h"

namespace zelmor {

namespace {

// Below this many objects instancing is cheap enough and needs no CPU work.
constexpr std::size_t kMinInstances = 32;
// Shapes and totals beyond these stay instanced: the CPU copy would grow too large. 100,000
// cubes fit: instanced, they cost llvmpipe a third of a second a picture.
constexpr std::size_t kMaxShapeVertices = 4096;
// 3 << 20 is 3,145,728 vertices: a shape of 24 vertices merges up to 131,072 instances.
constexpr std::size_t kMaxMergedVertices = std::size_t{3} << 20;
// Vertices of one chunk: what is made again when one object of it moves.
constexpr std::size_t kChunkVertices = std::size_t{1} << 18;

// Six floats of position and normal, then three colours of four bytes each.
static_assert(sizeof(MergedBatchCache::Vertex) == 36, "merged vertices are 6 floats, 12 bytes");

void PackColor(const glm::vec4& c, std::uint8_t out[4]) {
  // Clamped, scaled and rounded: 0.5 gives 127.5, which rounds to 128.
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
}

}  // namespace

bool MergedBatchCache::Merges(const SurfaceBatch& batch) {
  if (batch.key.texture >= 0 || batch.key.blending != TBlendingMode::bmOpaque || !batch.mesh)
    return false;
  const std::size_t n = batch.instances.size();
  const std::size_t v = batch.mesh->positions.size();
  // For example, 100,000 instances of a 24-vertex shape make 2,400,000 vertices, within the limit,
  // so the batch merges.
  return n >= kMinInstances && v <= kMaxShapeVertices && v * n <= kMaxMergedVertices;
}

namespace {

std::size_t ChunkInstances(const SurfaceBatch& batch) {
  // With 24 vertices a chunk holds 262,144 / 24 = 10,922 instances; a shape larger than a chunk
  // still gets one instance per chunk.
  return std::max<std::size_t>(
      1, kChunkVertices / std::max<std::size_t>(1, batch.mesh->positions.size()));
}

}  // namespace

std::size_t MergedBatchCache::Chunks(const SurfaceBatch& batch) {
  const std::size_t per = ChunkInstances(batch);
  // Rounds up: 100,000 instances at 10,922 per chunk make 10 chunks, the last holding 1,702.
  return (batch.instances.size() + per - 1) / per;
}

MergedBatchCache::Range MergedBatchCache::ChunkRange(const SurfaceBatch& batch, std::size_t chunk) {
  const std::size_t per = ChunkInstances(batch);
  // A chunk past the end gives an empty range at the end of the instances.
  const std::size_t first = std::min(chunk * per, batch.instances.size());
  return {first, std::min(per, batch.instances.size() - first)};
}

bool MergedBatchCache::IsNew(const SurfaceBatch& batch, std::size_t chunk) const {
  const auto it = entries_.find({batch.key, chunk});
  // True when there is no entry yet, or when the shape or the chunk's instance count has changed;
  // changed values alone do not count.
  return it == entries_.end() || it->second.mesh != batch.mesh ||
         it->second.instances.size() != ChunkRange(batch, chunk).count;
}

MergedBatchCache::~MergedBatchCache() {
  Clear();
}

void MergedBatchCache::Release(Entry& e) {
  GLuint names[2] = {e.buffers.vertices, e.buffers.indices};
  glDeleteBuffers(2, names);
  // The names are zeroed so a later Build generates fresh buffers.
  e.buffers = {};
  e.vertexBytes = 0;
}

const MergedBatchCache::Buffers& MergedBatchCache::Get(const SurfaceBatch& batch, std::size_t chunk,
                                                       std::uint64_t frame) {
  // The entry is created on first use; lastUsed keeps it from Sweep.
  Entry& e = entries_[{batch.key, chunk}];
  e.lastUsed = frame;
  const Range range = ChunkRange(batch, chunk);
  const std::span<const InstanceData> instances(batch.instances.data() + range.first, range.count);
  // A byte comparison of the stored copy with the current instances, so an unchanged chunk costs
  // no rebuild.
  const bool unchanged = e.mesh == batch.mesh && e.instances.size() == instances.size() &&
                         std::memcmp(e.instances.data(), instances.data(),
                                     instances.size() * sizeof(InstanceData)) == 0;
  if (!unchanged) Build(e, batch.mesh, instances);
  return e.buffers;
}

void MergedBatchCache::Build(Entry& e, const std::shared_ptr<const ShapeMesh>& shape,
                             std::span<const InstanceData> instances) {
  const ShapeMesh& mesh = *shape;
  const std::size_t vertexCount = mesh.positions.size();
  // Same shape and same instance count mean the same indices, so the index buffer can stay.
  const bool sameLayout = e.mesh == shape && e.instances.size() == instances.size();

  const std::size_t total = vertexCount * instances.size();
  if (total > vertexCapacity_) {
    // The old scratch is freed before the larger one is made; it only ever grows.
    vertexScratch_.reset();
    vertexScratch_ = std::make_unique_for_overwrite<Vertex[]>(total);
    vertexCapacity_ = total;
    AdviseLargeBlock(vertexScratch_.get(), total * sizeof(Vertex));
  }
  Vertex* out = vertexScratch_.get();
  for (const InstanceData& instance : instances) {
    const glm::mat4& m = instance.model;
    const glm::mat3 axes(m);
    // Cofactors: the inverse transpose up to a factor, right under any scale.
    const glm::mat3 cofactor(glm::cross(axes[1], axes[2]), glm::cross(axes[2], axes[0]),
                             glm::cross(axes[0], axes[1]));
    Vertex colours{};
    PackColor(instance.diffuse, colours.diffuse);
    PackColor(instance.ambient, colours.ambient);
    PackColor(instance.emission, colours.emission);
    for (std::size_t i = 0; i < vertexCount; ++i, ++out) {
      *out = colours;
      out->position = glm::vec3(m * glm::vec4(mesh.positions[i], 1.0f));
      // The cofactor matrix carries normals correctly under uneven scale; a vertex without a
      // normal, or one of zero length, keeps the zero vector.
      glm::vec3 n = i < mesh.normals.size() ? cofactor * mesh.normals[i] : glm::vec3(0);
      const float length = glm::length(n);
      out->normal = length > 0 ? n / length : n;
    }
  }

  if (!e.buffers.vertices) {
    GLuint names[2];
    glGenBuffers(2, names);
    e.buffers.vertices = names[0];
    e.buffers.indices = names[1];
  }
  const std::size_t bytes = total * sizeof(Vertex);
  glBindBuffer(GL_ARRAY_BUFFER, e.buffers.vertices);
  // A buffer of the same size is overwritten in place; any other size is allocated again.
  if (bytes == e.vertexBytes) {
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertexScratch_.get());
  } else {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertexScratch_.get(),
                 GL_DYNAMIC_DRAW);
    e.vertexBytes = bytes;
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  if (!sameLayout) {
    // Indices past the shape's vertices would read outside the buffer: drop those triangles.
    indexScratch_.clear();
    indexScratch_.reserve(instances.size() * mesh.indices.size());
    const auto count = static_cast<std::uint32_t>(vertexCount);
    for (std::size_t k = 0; k < instances.size(); ++k) {
      // Each instance's indices are moved by its vertex offset; trailing indices that do not
      // complete a triangle are ignored.
      const auto base = static_cast<std::uint32_t>(k * vertexCount);
      for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const std::uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (a < count && b < count && c < count)
          indexScratch_.insert(indexScratch_.end(), {base + a, base + b, base + c});
      }
    }
    // The element binding belongs to the bound vertex array; go through another target.
    glBindBuffer(GL_COPY_WRITE_BUFFER, e.buffers.indices);
    glBufferData(GL_COPY_WRITE_BUFFER,
                 static_cast<GLsizeiptr>(indexScratch_.size() * sizeof(std::uint32_t)),
                 indexScratch_.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    e.buffers.indexCount = static_cast<GLsizei>(indexScratch_.size());
  }
  e.mesh = shape;
  e.instances.assign(instances.begin(), instances.end());
  ++rebuilds_;
}

void MergedBatchCache::Sweep(std::uint64_t frame, std::uint64_t keepFrames) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Entries unused for more than keepFrames frames are freed: at frame 100 with keepFrames 2,
    // one last used at 97 goes and one at 98 stays.
    if (frame - it->second.lastUsed > keepFrames) {
      Release(it->second);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void MergedBatchCache::Clear() {
  for (auto& [key, e] : entries_) Release(e);
  entries_.clear();
}

}  // namespace zelmor
