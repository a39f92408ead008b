/*
 * Hands out shared, immutable meshes for the primitives, keyed by a kind letter plus the raw bytes
 * of the parameters. Each ShapeCache method packs its key with Key, and Shared then looks it up in
 * one process-wide map under a mutex. The builder runs only on a miss, while the lock is still
 * held. Entries outlive their users until the map grows past kCacheBound, when each entry held by
 * nothing but the map is dropped.
 */
#include "scene/shape_cache.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "scene/mesh_optimize.h"
#include "scene/shape_builders.h"

namespace zelmor {

namespace {

// Key bytes built field by field, so padding never takes part.
class Key {
 public:
  // The kind letter comes first, so two kinds whose field bytes happen to match still get distinct
  // keys.
  explicit Key(char kind) { bytes_.push_back(kind); }
  template <class... Fields>
  Key& Add(const Fields&... fields) {
    (Append(fields), ...);
    return *this;
  }
  std::string Take() { return std::move(bytes_); }

 private:
  template <class F>
  void Append(const F& f) {
    // Copies the object representation, so keys compare bits: 0.0f and -0.0f land in different
    // entries.
    char buffer[sizeof(F)];
    std::memcpy(buffer, &f, sizeof(F));
    bytes_.append(buffer, sizeof(F));
  }
  std::string bytes_;
};

// Meshes stay cached while used and, up to a bound, after: a mesh that nobody holds at the
// moment (a pick or an export walking the world) is not built again for every object.
constexpr std::size_t kCacheBound = 512;

template <class Build>
std::shared_ptr<const ShapeMesh> Shared(std::string key, Build build) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::shared_ptr<const ShapeMesh>> cache;
  std::lock_guard lock(mutex);
  // operator[] inserts an empty slot on a miss, so one hash serves both the lookup and the
  // insertion.
  auto& slot = cache[key];
  if (slot) return slot;
  // The build runs under the lock, so concurrent requests for any shape wait until it finishes.
  auto mesh = std::make_shared<const ShapeMesh>(build());
  slot = mesh;
  // Eviction runs only after an insert passes the bound; if every entry is still held elsewhere,
  // nothing goes and the map stays above it.
  if (cache.size() > kCacheBound) {
    // The meshes held by the cache alone go (the new one is held here too).
    std::erase_if(cache, [](const auto& entry) { return entry.second.use_count() == 1; });
  }
  return mesh;
}

// Takes the triangles by value and scales them in place, because the sphere builder produces unit
// radius.
ShapeMesh Scaled(BuiltTriangles built, float factor) {
  for (auto& p : built.points) p *= factor;
  return ToShapeMesh(built);
}

}  // namespace

std::shared_ptr<const ShapeMesh> ShapeCache::Cube(const CubeParams& p) {
  return Shared(Key('c').Add(p.width, p.height, p.depth, p.parts).Take(),
                [&] { return ToShapeMesh(ConstruitCube(p)); });
}

std::shared_ptr<const ShapeMesh> ShapeCache::Sphere(const SphereParams& p) {
  // radius is in the key because the scale is baked into the mesh.
  return Shared(Key('s')
                    .Add(p.radius, p.slices, p.stacks, p.top, p.bottom, p.start, p.stop, p.topCap,
                         p.bottomCap)
                    .Take(),
                [&] { return Scaled(ConstruitSphere(p), p.radius); });
}

std::shared_ptr<const ShapeMesh> ShapeCache::Cylinder(const CylinderParams& p) {
  return Shared(Key('y')
                    .Add(p.topRadius, p.bottomRadius, p.height, p.slices, p.stacks, p.loops,
                         p.parts, p.alignment)
                    .Take(),
                [&] { return ToShapeMesh(ConstruitCylindre(p)); });
}

std::shared_ptr<const ShapeMesh> ShapeCache::Cone(const ConeParams& p) {
  return Shared(Key('o').Add(p.bottomRadius, p.height, p.slices, p.stacks, p.loops, p.parts).Take(),
                [&] { return ToShapeMesh(ConstruitCone(p)); });
}

std::shared_ptr<const ShapeMesh> ShapeCache::Torus(const TorusParams& p) {
  return Shared(Key('t').Add(p.majorRadius, p.minorRadius, p.rings, p.sides).Take(),
                [&] { return ToShapeMesh(ConstruitTore(p)); });
}

std::shared_ptr<const ShapeMesh> ShapeCache::Dodecahedron() {
  // No parameters, so the kind letter alone is the key and a single mesh is shared.
  return Shared(Key('d').Take(), [] { return ToShapeMesh(ConstruitDodecaedre()); });
}

std::shared_ptr<const ShapeMesh> ShapeCache::Teapot() {
  return Shared(Key('p').Take(), [] { return ToShapeMesh(ConstruitTeapot()); });
}

std::shared_ptr<const ShapeMesh> ShapeCache::Plane(const PlaneParams& p) {
  return Shared(Key('l').Add(p.width, p.height, p.xTiles, p.yTiles, p.style).Take(),
                [&] { return ToShapeMesh(ConstruitPlan(p)); });
}

std::shared_ptr<const ShapeMesh> ShapeCache::Disk(const DiskParams& p) {
  return Shared(
      Key('k')
          .Add(p.outerRadius, p.innerRadius, p.slices, p.loops, p.startAngle, p.sweepAngle)
          .Take(),
      [&] { return ToShapeMesh(ConstruitDisque(p)); });
}

}  // namespace zelmor
