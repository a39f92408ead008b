// Scene objects: memory per object and the component stream of a world of objects.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include "scene/class_registry.h"
#include "scene/object_streaming.h"
#include "scene/primitives.h"

namespace zelmor {
namespace {

// Builds a flat world of count children that cycles cube, sphere, cylinder by i % 3, and only the
// cubes get a diffuse colour. Positions lie on a grid 100 wide: object 250 sits at (50, 2, 1.5)
// and is turned 250 degrees.
std::unique_ptr<TGLDummyCube> MakeWorld(int count) {
  auto world = std::make_unique<TGLDummyCube>();
  world->Name = "World";
  for (int i = 0; i < count; ++i) {
    TGLBaseSceneObject* o;
    if (i % 3 == 0) {
      auto& cube = world->AddNewChild<TGLCube>();
      cube.Material.FrontProperties.Diffuse = {1, 0.5f, 0.25f, 1};
      o = &cube;
    } else if (i % 3 == 1) {
      o = &world->AddNewChild<TGLSphere>();
    } else {
      o = &world->AddNewChild<TGLCylinder>();
    }
    o->Name = "Objet" + std::to_string(i);
    o->Tag = -1;
    o->Position.SetPoint(static_cast<float>(i % 100), static_cast<float>(i / 100), 1.5f);
    o->SetTurnAngle(static_cast<float>(i % 360));
  }
  return world;
}

void BM_ObjectFootprint(benchmark::State& state) {
  constexpr int kCount = 10000;
  double bytes = 0;
  for (auto _ : state) {
    // Heap bytes in use before and after a batch, the allocator's own overhead included.
    std::size_t before = mallinfo2().uordblks;
    // The world is built inside the loop, so its children are freed at the end of each round and
    // each batch is measured from a fresh baseline.
    TGLDummyCube world;
    for (int i = 0; i < kCount; ++i)
      world.AddNewChild<TGLCube>().Name = "Cube12345678901234567";  // past the short buffer
    // The heap growth is divided by kCount to give average bytes per cube; only the last round's
    // value reaches the counter.
    bytes = static_cast<double>(mallinfo2().uordblks - before) / kCount;
    benchmark::DoNotOptimize(&world);
  }
  state.counters["bytes_per_cube"] = bytes;
  state.counters["sizeof_TGLCube"] = sizeof(TGLCube);
  state.counters["sizeof_TGLSphere"] = sizeof(TGLSphere);
  state.counters["sizeof_TGLDummyCube"] = sizeof(TGLDummyCube);
}
BENCHMARK(BM_ObjectFootprint);

void BM_StreamWriteRead(benchmark::State& state) {
  auto world = MakeWorld(static_cast<int>(state.range(0)));
  // ReadObjectStream is handed the scene classes so that it can rebuild the objects written to the
  // stream.
  const ClassRegistry classes = ClassRegistry::SceneClasses();
  std::size_t size = 0;
  for (auto _ : state) {
    // Each round times both a full write of the world and a read of it back into a new object
    // tree.
    std::string bytes = WriteObjectStream(*world);
    ObjectPtr copy = ReadObjectStream(bytes, classes, "bench");
    size = bytes.size();
    benchmark::DoNotOptimize(copy.get());
  }
  state.counters["stream_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_StreamWriteRead)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ShapesShareTriangulations(benchmark::State& state) {
  auto world = MakeWorld(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::size_t distinct = 0;
    const ShapeMesh* last = nullptr;
    // held keeps every returned mesh alive for the whole pass, so the pointer kept in last cannot
    // have been freed and reused by a later mesh.
    std::vector<std::shared_ptr<const ShapeMesh>> held;
    for (const auto& child : world->Children()) {
      held.push_back(child->Triangulation());
      if (held.back().get() != last) ++distinct;
      last = held.back().get();
    }
    // The counter records how many triangulations were fetched, one per child of the world.
    state.counters["objects"] = static_cast<double>(held.size());
  }
}
BENCHMARK(BM_ShapesShareTriangulations)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelmor
