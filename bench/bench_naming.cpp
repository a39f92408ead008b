// Naming speed: NomsUniques over large worlds and many new objects named into one.
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "scene/primitives.h"
#include "world/naming.h"

namespace {

using zelmor::TGLBaseSceneObject;
using zelmor::TGLCube;
using zelmor::TGLDummyCube;

// A world of n objects in groups of ten, names mostly unique: every 20th object repeats the
// name of an earlier one, and a few carry "Cube" names with counters.
std::vector<TGLBaseSceneObject*> BuildWorld(TGLDummyCube& world, int n) {
  std::vector<TGLBaseSceneObject*> objects;
  objects.reserve(static_cast<std::size_t>(n));
  TGLBaseSceneObject* group = nullptr;
  for (int i = 0; i < n; ++i) {
    TGLBaseSceneObject* o;
    if (i % 10 == 0) {
      group = &world.AddNewChild<TGLDummyCube>();
      o = group;
    } else {
      o = &group->AddNewChild<TGLCube>();
    }
    if (i % 20 == 19)
      o->Name = objects[static_cast<std::size_t>(i / 2)]->Name;
    else if (i % 100 == 7)
      o->Name = "Cube" + std::to_string(i / 100);
    else
      o->Name = "Objet_" + std::to_string(i);
    objects.push_back(o);
  }
  return objects;
}

void BM_NomsUniques(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TGLDummyCube world;
  auto objects = BuildWorld(world, n);
  std::vector<std::string> names;
  for (auto* o : objects) names.push_back(o->Name);
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < objects.size(); ++i) objects[i]->Name = names[i];
    state.ResumeTiming();
    zelmor::NomsUniques(world);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_NomsUniques)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// 10,000 new boxes appended to the world and named "Cube" one after the other, as a reader
// does, with one name index shared by all of them.
void BM_NameNewCubes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  constexpr int kNew = 10'000;
  TGLDummyCube world;
  BuildWorld(world, n);
  for (auto _ : state) {
    zelmor::NameIndex index(world);
    for (int i = 0; i < kNew; ++i) {
      auto& cube = world.AddNewChild<TGLCube>();
      index.AddSubtree(cube);
      zelmor::NommeObjet(index, cube, "Cube");
    }
    state.PauseTiming();
    while (world.Count() > n / 10) world.DeleteChild(world.Child(world.Count() - 1));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kNew);
}
BENCHMARK(BM_NameNewCubes)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Yardstick: counting the same names in a plain hash map, the least any hashed index costs.
// On a machine where memory, not the algorithm, sets the pace, this grows by the same ratio.
void BM_HashMapYardstick(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TGLDummyCube world;
  std::vector<std::string> names;
  for (auto* o : BuildWorld(world, n)) names.push_back(o->Name);
  for (auto _ : state) {
    std::unordered_map<std::string, int> counts;
    for (const auto& name : names) ++counts[name];
    benchmark::DoNotOptimize(counts.size());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HashMapYardstick)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
