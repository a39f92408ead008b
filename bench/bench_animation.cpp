// Playback speed: one Advance tick over n animated objects, each moving between two frames.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "animation/obj_animations.h"
#include "scene/primitives.h"

namespace {

// Every allocation of the program is counted, to show that a tick allocates nothing per object.
std::atomic<long long> allocations{0};

}  // namespace

// The replacement pair below is matched; GCC sees malloc/free through the inlined operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using zelmor::TGLCube;
using zelmor::TGLDummyCube;
using zelmor::TObjAnimations;

struct Scene {
  TGLDummyCube world;
  TObjAnimations model{world};

  explicit Scene(int n) {
    for (int i = 0; i < n; ++i) world.AddNewChild<TGLCube>().Name = "Cube" + std::to_string(i);
    model.AddAnimation("Aller-retour");
    model.Animations[0].Loop = true;
    Capture();
    for (int i = 0; i < n; ++i) {
      auto& cube = static_cast<TGLCube&>(world.Child(i));
      cube.Position.SetPoint(static_cast<float>(i), 1, 2);
      cube.Turn(30);
      cube.Material.FrontProperties.Diffuse = {1, 0, 0, 0.5f};
    }
    Capture();
    model.GoToFrame(0, 0);
    model.Compact();  // as the play button does
    model.FrameStart = -1;
  }
  void Capture() {
    auto& frame = model.Animations[0].Frames.emplace_back();
    for (const auto& child : world.Children()) frame.AddObject(*child);
  }
};

// Ticks 2 ms apart on 1000 ms frames: every tick moves every object, and every 500th tick
// jumps to the next frame (applying all its states), as playback at 500 frames per second.
void BM_AdvanceTick(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  double now = 0.0;
  scene.model.Advance(now);
  const long long before = allocations.load();
  long long ticks = 0;
  for (auto _ : state) {
    now += 0.002;
    scene.model.Advance(now);
    ++ticks;
  }
  state.counters["allocs_per_tick"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(ticks);
  state.SetComplexityN(state.range(0));
  benchmark::DoNotOptimize(scene.world.Child(0).Position.X());
}
BENCHMARK(BM_AdvanceTick)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Complexity(benchmark::oN);

// The jump alone: GoToFrame of a compacted frame, every object listed.
void BM_FrameJump(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  int frame = 0;
  for (auto _ : state) {
    frame = 1 - frame;
    scene.model.GoToFrame(0, frame);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FrameJump)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
