// The editing spine's costs: a drag step over a large selection, undo and redo of a large
// deletion, the history's growth for one move, and picking under the mouse.
#include <benchmark/benchmark.h>

#include <memory>

#include "editing/drag.h"
#include "editing/editor_session.h"
#include "editing/object_commands.h"
#include "editing/selection_commands.h"
#include "editing/session_writes.h"
#include "editing/world_edits.h"
#include "render/draw_list.h"
#include "scene/camera.h"
#include "scene/primitives.h"

namespace zelmor {
namespace {

// A world of n cubes in a square grid, added without history (as an open would).
void FillWorld(EditorSession& session, int n) {
  std::vector<ObjectPtr> cubes;
  const int side = static_cast<int>(std::sqrt(static_cast<double>(n))) + 1;
  for (int i = 0; i < n; ++i) {
    auto cube = std::make_unique<TGLCube>();
    cube->Name = "Cube" + std::to_string(i);
    cube->Position.SetPoint(static_cast<float>(i % side) * 1.5f, 0,
                            static_cast<float>(i / side) * 1.5f);
    cubes.push_back(std::move(cube));
  }
  for (auto& c : cubes) Write(session).World().AddChild(std::move(c));
  session.WorldReplaced();
}

// One mouse move of a drag: the move applied to the selection through the history, the events,
// and the draw list collected again for the next picture.
void BM_DragStep(benchmark::State& state) {
  EditorSession session;
  FillWorld(session, 10000);
  std::vector<TGLBaseSceneObject*> selected;
  for (int i = 0; i < static_cast<int>(state.range(0)); ++i)
    selected.push_back(&Write(session).World().Child(i * 10));
  Write(session).Selected().SelectMany(selected);
  Transaction drag(session.Undo(), "move");
  // Kept between moves, as the renderer keeps its own.
  DrawList list;
  const glm::mat4 view(1.0f);
  for (auto _ : state) {
    MoveSelection(session, {0.01f, 0.0f, 0.0f});
    list.Collect(Write(session).Scene().Root(), view, true);
    benchmark::DoNotOptimize(list.InstanceCount());
  }
  state.counters["history_bytes"] = static_cast<double>(session.Undo().Bytes());
}
BENCHMARK(BM_DragStep)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same without the draw list: the core's own share.
void BM_DragStepCoreOnly(benchmark::State& state) {
  EditorSession session;
  FillWorld(session, 10000);
  std::vector<TGLBaseSceneObject*> selected;
  for (int i = 0; i < 1000; ++i) selected.push_back(&Write(session).World().Child(i * 10));
  Write(session).Selected().SelectMany(selected);
  Transaction drag(session.Undo(), "move");
  for (auto _ : state) MoveSelection(session, {0.01f, 0.0f, 0.0f});
}
BENCHMARK(BM_DragStepCoreOnly)->Unit(benchmark::kMillisecond);

void BM_UndoRedoDelete(benchmark::State& state) {
  EditorSession session;
  FillWorld(session, 10000);
  std::vector<TGLBaseSceneObject*> all;
  for (const auto& child : Write(session).World().Children()) all.push_back(child.get());
  RemoveObjects(session, all);
  for (auto _ : state) {
    session.Undo().Undo();
    session.Undo().Redo();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_UndoRedoDelete)->Unit(benchmark::kMillisecond);

void BM_DeleteAll(benchmark::State& state) {
  std::unique_ptr<EditorSession> session;
  for (auto _ : state) {
    // The previous world goes and the next is made outside the timing.
    state.PauseTiming();
    session = std::make_unique<EditorSession>();
    FillWorld(*session, 10000);
    std::vector<TGLBaseSceneObject*> all;
    for (const auto& child : Write(*session).World().Children()) all.push_back(child.get());
    state.ResumeTiming();
    RemoveObjects(*session, all);
  }
}
BENCHMARK(BM_DeleteAll)->Unit(benchmark::kMillisecond)->Iterations(5);

// What one drag of one object adds to the history in a world of 100,000.
void BM_HistoryBytesOfOneMove(benchmark::State& state) {
  EditorSession session;
  FillWorld(session, 100000);
  TGLBaseSceneObject& cube = Write(session).World().Child(50000);
  Write(session).Selected().Select(&cube, true);
  std::size_t added = 0;
  for (auto _ : state) {
    const std::size_t before = session.Undo().Bytes();
    {
      Transaction drag(session.Undo(), "move");
      for (int i = 0; i < 50; ++i) MoveSelection(session, {0.1f, 0, 0});
    }
    added = session.Undo().Bytes() - before;
  }
  state.counters["bytes_per_move"] = static_cast<double>(added);
}
BENCHMARK(BM_HistoryBytesOfOneMove)->Iterations(20);

void BM_PickUnderMouse(benchmark::State& state) {
  EditorSession session;
  FillWorld(session, 10000);
  TGLCamera& camera = Write(session).Scene().GLCamera_VueDessus();
  int hits = 0;
  int x = 0;
  for (auto _ : state) {
    TGLBaseSceneObject* o = ObjectUnderClick(session, camera, 200 + (x++ % 50), 200, 400, 400);
    hits += o != nullptr;
  }
  state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PickUnderMouse)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelmor
