/*
 * Turns built triangles into drawable meshes, and index lists into triangle strips. Corners are
 * resolved by index, equal positions are merged through bit-exact keys, and ToShapeMesh then
 * splits each merged vertex again by its crease-limited smoothed normal. Stripify uses a sorted
 * table of directed edges to find the triangle across each edge. It grows strips greedily from the
 * triangles with the fewest unused neighbours, tries three starting rotations and keeps the
 * longest walk. The normal code, computed in double, skips triangles without area, and the
 * stripper leaves triangles with a repeated index loose.
 */
#include "scene/mesh_optimize.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

namespace zelmor {
namespace {

// A position by its bits, with -0 folded into +0 so that the two compare equal.
struct PositionKey {
  // Raw float bits, so equality is exact and a NaN matches only a NaN with the same bits.
  std::array<std::uint32_t, 3> bits;
  friend bool operator==(const PositionKey&, const PositionKey&) = default;
};

PositionKey KeyOf(const glm::vec3& p) {
  // -0.f == 0.f holds, so -0 maps to the +0 bit pattern; every other value, NaN included, keeps
  // its own bits.
  const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v == 0.f ? 0.f : v); };
  return {{bits(p.x), bits(p.y), bits(p.z)}};
}

struct PositionKeyHash {
  std::size_t operator()(const PositionKey& key) const {
    std::uint64_t h = 0xcbf29ce484222325ull;
    // Each 32-bit word is xor-ed in and then multiplied, so the order of x, y and z matters; the
    // final shift folds high bits down into the low ones.
    for (std::uint32_t b : key.bits) h = (h ^ b) * 0x100000001b3ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// A drawn vertex: a merged position with one of its normals.
struct VertexKey {
  // An index into the merged vertices, not a position.
  std::uint32_t position;
  // The normal's float bits, so corners share a vertex only when their normals round to identical
  // floats.
  PositionKey normal;
  friend bool operator==(const VertexKey&, const VertexKey&) = default;
};

struct VertexKeyHash {
  std::size_t operator()(const VertexKey& key) const {
    return PositionKeyHash{}(key.normal) * 31 + key.position;
  }
};

// Unit normal of a triangle, or nothing when it has no area.
bool UnitNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, glm::dvec3& normal) {
  const glm::dvec3 n = glm::cross(glm::dvec3(b) - glm::dvec3(a), glm::dvec3(c) - glm::dvec3(a));
  const double length = glm::length(n);
  // !(length > 0) also rejects NaN, and an infinite length from huge coordinates is refused too.
  if (!(length > 0) || !std::isfinite(length)) return false;
  normal = n / length;
  return true;
}

// Compares indices only: three distinct indices at the same position still count as usable.
bool Degenerate(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  return a == b || b == c || c == a;
}

std::uint64_t EdgeKey(std::uint32_t from, std::uint32_t to) {
  // from fills the high half and to the low half. EdgeKey(1, 2) is 2^32 + 2, unlike EdgeKey(2, 1),
  // so direction is kept.
  return (static_cast<std::uint64_t>(from) << 32) | to;
}

// Directed edges of the triangles, sorted, for finding the triangle across an edge.
class EdgeIndex {
 public:
  explicit EdgeIndex(const std::vector<std::uint32_t>& triangles, const std::vector<bool>& usable) {
    const std::size_t count = triangles.size() / 3;
    for (std::size_t t = 0; t < count; ++t) {
      // Unusable triangles add no edges, so they are never found as neighbours.
      if (!usable[t]) continue;
      for (int k = 0; k < 3; ++k)
        edges_.push_back({EdgeKey(triangles[3 * t + k], triangles[3 * t + (k + 1) % 3]),
                          static_cast<std::uint32_t>(t)});
    }
    // Sorting by key and then triangle puts equal edges next to each other in triangle order for
    // the range scan in ForEach.
    std::sort(edges_.begin(), edges_.end());
  }

  // Calls f(triangle) for each triangle holding the directed edge from -> to.
  template <typename F>
  void ForEach(std::uint32_t from, std::uint32_t to, F&& f) const {
    const std::uint64_t key = EdgeKey(from, to);
    // Pairing the key with 0 lands on the first entry of that key, whatever its triangle.
    auto it = std::lower_bound(edges_.begin(), edges_.end(), std::pair{key, std::uint32_t{0}});
    for (; it != edges_.end() && it->first == key; ++it) f(it->second);
  }

 private:
  std::vector<std::pair<std::uint64_t, std::uint32_t>> edges_;
};

}  // namespace

std::vector<glm::vec3> Corners(const BuiltTriangles& built) {
  // A trailing partial triangle is dropped: 7 indices give 6 corners.
  const std::size_t count = built.corners.size() / 3 * 3;
  std::vector<glm::vec3> corners;
  corners.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t index = built.corners[i];
    // Checked before use, so a bad index throws instead of reading outside points.
    if (index >= built.points.size()) throw std::out_of_range("triangle corner outside the points");
    corners.push_back(built.points[index]);
  }
  return corners;
}

IndexedTriangles MergeVertices(const std::vector<glm::vec3>& corners) {
  const std::size_t count = corners.size() / 3 * 3;
  IndexedTriangles merged;
  merged.triangles.reserve(count);
  std::unordered_map<PositionKey, std::uint32_t, PositionKeyHash> indexOf;
  indexOf.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto [it, added] =
        indexOf.try_emplace(KeyOf(corners[i]), static_cast<std::uint32_t>(merged.vertices.size()));
    if (added) merged.vertices.push_back(corners[i]);
    merged.triangles.push_back(it->second);
  }
  return merged;
}

std::vector<glm::vec3> VertexNormals(const IndexedTriangles& mesh) {
  const std::size_t vertexCount = mesh.vertices.size();
  std::vector<glm::dvec3> sums(vertexCount, glm::dvec3(0));
  std::vector<glm::dvec3> firstNormal(vertexCount, glm::dvec3(0));
  std::vector<bool> hasNormal(vertexCount, false);
  // t + 2 < size leaves out a trailing partial triangle.
  for (std::size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
    const std::uint32_t* v = &mesh.triangles[t];
    for (int k = 0; k < 3; ++k)
      if (v[k] >= vertexCount) throw std::out_of_range("triangle vertex outside the vertices");
    glm::dvec3 normal;
    if (!UnitNormal(mesh.vertices[v[0]], mesh.vertices[v[1]], mesh.vertices[v[2]], normal))
      continue;
    for (int k = 0; k < 3; ++k) {
      sums[v[k]] += normal;
      // Remembers each vertex's first usable triangle, for the cancelling case below.
      if (!hasNormal[v[k]]) firstNormal[v[k]] = normal;
      hasNormal[v[k]] = true;
    }
  }
  std::vector<glm::vec3> normals(vertexCount, glm::vec3(0, 0, 1));
  for (std::size_t i = 0; i < vertexCount; ++i) {
    if (!hasNormal[i]) continue;
    const double length = glm::length(sums[i]);
    // Opposite faces can cancel out; the first face then decides.
    normals[i] = length > 1e-9 ? glm::vec3(sums[i] / length) : glm::vec3(firstNormal[i]);
  }
  return normals;
}

std::vector<std::uint32_t> StripToTriangles(const std::vector<std::uint32_t>& strip) {
  std::vector<std::uint32_t> triangles;
  // Fewer than three indices make no triangle, and n indices give n - 2 triangles.
  if (strip.size() < 3) return triangles;
  triangles.reserve((strip.size() - 2) * 3);
  for (std::size_t i = 0; i + 2 < strip.size(); ++i) {
    // [0, 1, 2, 3] gives (0, 1, 2) and then (2, 1, 3). Odd triangles swap their first two indices,
    // so every triangle keeps the same winding.
    if (i % 2 == 0)
      triangles.insert(triangles.end(), {strip[i], strip[i + 1], strip[i + 2]});
    else
      triangles.insert(triangles.end(), {strip[i + 1], strip[i], strip[i + 2]});
  }
  return triangles;
}

Strips Stripify(const std::vector<std::uint32_t>& triangles) {
  const std::size_t count = triangles.size() / 3;
  const auto corner = [&](std::size_t t, int k) { return triangles[3 * t + k]; };
  Strips result;

  // Triangles with a repeated vertex cannot be told apart inside a strip: they stay loose.
  std::vector<bool> usable(count);
  for (std::size_t t = 0; t < count; ++t) {
    usable[t] = !Degenerate(corner(t, 0), corner(t, 1), corner(t, 2));
    if (!usable[t])
      result.looseTriangles.insert(result.looseTriangles.end(),
                                   {corner(t, 0), corner(t, 1), corner(t, 2)});
  }
  // Built after usable is final, since only usable triangles enter the index.
  const EdgeIndex edges(triangles, usable);

  std::vector<bool> used(count, false);
  // The triangle across edge a -> b holds b -> a, which is the consistent winding a strip needs;
  // used triangles are passed over.
  const auto forEachNeighbour = [&](std::size_t t, auto&& f) {
    for (int k = 0; k < 3; ++k)
      edges.ForEach(corner(t, (k + 1) % 3), corner(t, k), [&](std::uint32_t n) {
        if (!used[n]) f(n);
      });
  };

  // Start strips at the triangles with the fewest free neighbours, so that few are left stranded.
  constexpr int kBuckets = 4;
  // The number of unused neighbours, kept current by markUsed.
  std::vector<int> degree(count, 0);
  std::array<std::vector<std::uint32_t>, kBuckets> buckets;
  // Degrees of 3 and above share the last bucket; a non-manifold edge can push a degree past 3.
  const auto bucketOf = [](int d) { return std::min(d, kBuckets - 1); };
  for (std::size_t t = 0; t < count; ++t)
    if (usable[t]) forEachNeighbour(t, [&](std::uint32_t) { ++degree[t]; });
  // Filled from the last triangle down, so popping from the back yields the lowest index first
  // within a bucket.
  for (std::size_t t = count; t-- > 0;)
    if (usable[t]) buckets[bucketOf(degree[t])].push_back(static_cast<std::uint32_t>(t));
  const auto markUsed = [&](std::uint32_t t) {
    used[t] = true;
    forEachNeighbour(t, [&](std::uint32_t n) {
      const int before = bucketOf(degree[n]);
      --degree[n];
      // A triangle is pushed into its new bucket only when its degree crosses into it. The old
      // entry stays behind as a stale one.
      if (bucketOf(degree[n]) != before) buckets[bucketOf(degree[n])].push_back(n);
    });
  };
  const auto nextStart = [&](std::uint32_t& start) {
    // Always scans from the lowest bucket, since markUsed may have moved triangles into lower
    // ones.
    for (auto& bucket : buckets) {
      while (!bucket.empty()) {
        const std::uint32_t t = bucket.back();
        bucket.pop_back();
        // Drops stale entries: used triangles, and those whose degree now belongs to another
        // bucket. Degrees only fall, so a triangle enters each bucket at most once.
        if (!used[t] && &bucket == &buckets[bucketOf(degree[t])]) {
          start = t;
          return true;
        }
      }
    }
    return false;
  };

  // Trial walks mark their triangles with a stamp instead of touching `used`.
  std::vector<std::uint32_t> stamp(count, 0);
  std::uint32_t trial = 0;
  std::vector<std::uint32_t> walk, walkTriangles, best, bestTriangles;
  const auto walkFrom = [&](std::uint32_t start, int rotation) {
    // A fresh stamp per walk means triangles taken by the previous rotation count as free again.
    ++trial;
    walk = {corner(start, rotation), corner(start, (rotation + 1) % 3),
            corner(start, (rotation + 2) % 3)};
    walkTriangles = {start};
    stamp[start] = trial;
    for (;;) {
      const std::size_t n = walk.size();
      // The next triangle's winding starts with the last edge, reversed on odd positions.
      const bool even = (n - 2) % 2 == 0;
      // After [a, b, c] the search is for c -> b, which a next triangle (c, b, d) holds. After [a,
      // b, c, d] it is for c -> d.
      const std::uint32_t from = even ? walk[n - 2] : walk[n - 1];
      const std::uint32_t to = even ? walk[n - 1] : walk[n - 2];
      std::uint32_t next = 0;
      int nextDegree = 0;
      bool found = false;
      edges.ForEach(from, to, [&](std::uint32_t t) {
        if (used[t] || stamp[t] == trial) return;
        // Across a non-manifold edge, the candidate with the lowest degree wins, and the first
        // found wins ties.
        if (!found || degree[t] < nextDegree) {
          next = t;
          nextDegree = degree[t];
          found = true;
        }
      });
      if (!found) break;
      int k = 0;
      while (corner(next, k) != from) ++k;
      // from sits at corner k of next and to at k + 1, so corner k + 2 is the new strip vertex.
      walk.push_back(corner(next, (k + 2) % 3));
      walkTriangles.push_back(next);
      stamp[next] = trial;
    }
  };

  std::uint32_t start = 0;
  // Runs until no unused usable triangle is left in any bucket.
  while (nextStart(start)) {
    best.clear();
    // The start is tried from each of its three corners. Only a strictly longer walk replaces
    // best, so the earlier rotation wins ties.
    for (int rotation = 0; rotation < 3; ++rotation) {
      walkFrom(start, rotation);
      if (walk.size() > best.size()) {
        // Swapping hands the buffers over without copying; the next walkFrom refills walk.
        std::swap(best, walk);
        std::swap(bestTriangles, walkTriangles);
      }
    }
    // Marking after the choice lowers the neighbours' degrees before the next start is picked.
    for (std::uint32_t t : bestTriangles) markUsed(t);
    // A one-triangle strip is stored loose. It is then rotation 0, so its corners keep their input
    // order.
    if (bestTriangles.size() == 1)
      result.looseTriangles.insert(result.looseTriangles.end(), best.begin(), best.end());
    else
      result.strips.push_back(best);
  }
  return result;
}

ShapeMesh ToShapeMesh(const BuiltTriangles& built, float creaseDegrees) {
  // Corners throws on a bad index before anything is built.
  const IndexedTriangles merged = MergeVertices(Corners(built));
  const std::size_t triangleCount = merged.triangles.size() / 3;
  const auto vertex = [&](std::size_t t, int k) { return merged.triangles[3 * t + k]; };

  // Face normals and corner angles of the triangles that have an area.
  std::vector<glm::dvec3> faceNormal(triangleCount);
  std::vector<std::array<double, 3>> cornerAngle(triangleCount);
  std::vector<bool> kept(triangleCount, false);
  // For each merged vertex, the kept triangles using it and the corner slot it occupies in each.
  std::vector<std::vector<std::pair<std::uint32_t, int>>> incident(merged.vertices.size());
  for (std::size_t t = 0; t < triangleCount; ++t) {
    const glm::vec3 p[3] = {merged.vertices[vertex(t, 0)], merged.vertices[vertex(t, 1)],
                            merged.vertices[vertex(t, 2)]};
    // A zero-area triangle stays unkept: it gets no angles, no incident entries and no output
    // indices.
    if (!UnitNormal(p[0], p[1], p[2], faceNormal[t])) continue;
    kept[t] = true;
    for (int k = 0; k < 3; ++k) {
      const glm::dvec3 e1 = glm::dvec3(p[(k + 1) % 3]) - glm::dvec3(p[k]);
      const glm::dvec3 e2 = glm::dvec3(p[(k + 2) % 3]) - glm::dvec3(p[k]);
      // atan2 of |e1 x e2| and e1 . e2 stays accurate near 0 and 180 degrees.
      cornerAngle[t][k] = std::atan2(glm::length(glm::cross(e1, e2)), glm::dot(e1, e2));
      incident[vertex(t, k)].push_back({static_cast<std::uint32_t>(t), k});
    }
  }

  // Clamped, so 200 acts as 180 and a negative crease acts as 0.
  const double crease = std::clamp(static_cast<double>(creaseDegrees), 0.0, 180.0);
  // The margin lets faces that lie exactly at the crease angle count despite rounding: at 60
  // degrees the test is dot >= 0.499999, and at 180 every face passes.
  const double cosCrease = std::cos(crease * std::numbers::pi / 180.0) - 1e-6;

  std::unordered_map<VertexKey, std::uint32_t, VertexKeyHash> indexOf;
  ShapeMesh mesh;
  for (std::size_t t = 0; t < triangleCount; ++t) {
    if (!kept[t]) continue;
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t v = vertex(t, k);
      // Faces around this corner smooth it when they lie within the crease angle of its face;
      // each weighs by its angle at the vertex so that splitting a face changes nothing.
      glm::dvec3 sum(0);
      // The corner's own face passes its own test, so the sum normally holds at least that face's
      // normal.
      for (const auto& [other, slot] : incident[v])
        if (glm::dot(faceNormal[other], faceNormal[t]) >= cosCrease)
          sum += cornerAngle[other][slot] * faceNormal[other];
      const double length = glm::length(sum);
      // Falls back to the face's own normal when opposite faces cancel out.
      const glm::vec3 normal = length > 1e-12 ? glm::vec3(sum / length) : glm::vec3(faceNormal[t]);
      // The sum runs over incident[v] in the same order for every corner of v. Corners that smooth
      // over the same faces therefore get bit-identical normals and share one output vertex.
      const auto [it, added] = indexOf.try_emplace(
          VertexKey{v, KeyOf(normal)}, static_cast<std::uint32_t>(mesh.positions.size()));
      if (added) {
        mesh.positions.push_back(merged.vertices[v]);
        mesh.normals.push_back(normal);
      }
      mesh.indices.push_back(it->second);
    }
  }
  return mesh;
}

}  // namespace zelmor
