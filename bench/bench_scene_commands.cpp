// The scene menu's commands on large worlds: select all and delete, the undo of that, copy and
// paste of many objects, and the menu's visibility rules over a large selection.
#include <benchmark/benchmark.h>

#include <cmath>

#include "editing/clipboard_commands.h"
#include "editing/editor_session.h"
#include "editing/scene_commands.h"
#include "editing/session_writes.h"
#include "scene/primitives.h"
#include "world/dialogs.h"

namespace zelmor {
namespace {

// Fills a session with n cubes on a square grid and times the scene menu's commands over them.
// Each benchmark that changes the world undoes its change inside the loop, so every round starts
// from the same n cubes, and PauseTiming decides which half of the work is measured. Cube i sits
// at column i % side and row i / side, 1.5 apart, where side is floor(sqrt(n)) + 1: for n = 10000,
// side is 101. WorldReplaced is called once, after all cubes are added.
void FillWorld(EditorSession& session, int n) {
  const int side = static_cast<int>(std::sqrt(static_cast<double>(n))) + 1;
  for (int i = 0; i < n; ++i) {
    auto cube = std::make_unique<TGLCube>();
    cube->Name = "Cube" + std::to_string(i);
    cube->Position.SetPoint(static_cast<float>(i % side) * 1.5f, 0,
                            static_cast<float>(i / side) * 1.5f);
    Write(session).World().AddChild(std::move(cube));
  }
  session.WorldReplaced();
}

// Says yes to every question.
class YesDialogs : public SilentDialogs {
 public:
  // Every YesNo question gets true, so any confirmation DeleteSelection asks for lets the delete
  // go ahead.
  bool YesNo(const std::string&) override { return true; }
};

void BM_SelectAllAndDelete(benchmark::State& state) {
  EditorSession session;
  FillWorld(session, static_cast<int>(state.range(0)));
  YesDialogs dialogs;
  for (auto _ : state) {
    SelectAll(session);
    DeleteSelection(session, dialogs);
    // The undo only restores the cubes for the next round and is kept out of the measured time.
    state.PauseTiming();
    session.Undo().Undo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SelectAllAndDelete)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_UndoOfDelete(benchmark::State& state) {
  EditorSession session;
  FillWorld(session, static_cast<int>(state.range(0)));
  YesDialogs dialogs;
  for (auto _ : state) {
    // This is the reverse of the benchmark above: select and delete are untimed setup, and only
    // the undo is measured.
    state.PauseTiming();
    SelectAll(session);
    DeleteSelection(session, dialogs);
    state.ResumeTiming();
    session.Undo().Undo();
  }
}
BENCHMARK(BM_UndoOfDelete)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CopyAndPaste(benchmark::State& state) {
  EditorSession session;
  FillWorld(session, static_cast<int>(state.range(0)));
  SilentDialogs dialogs;
  for (auto _ : state) {
    SelectAll(session);
    CopySelection(session);
    Paste(session, dialogs);
    state.PauseTiming();
    // Undoing the paste brings the world back to its starting count; the copy is made again each
    // round.
    session.Undo().Undo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CopyAndPaste)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_VisibleSceneItems(benchmark::State& state) {
  EditorSession session;
  FillWorld(session, static_cast<int>(state.range(0)));
  // The selection is made once, outside the loop, so only the visibility rules over 10,000
  // selected cubes are timed.
  SelectAll(session);
  for (auto _ : state) benchmark::DoNotOptimize(VisibleSceneItems(session));
}
BENCHMARK(BM_VisibleSceneItems)->Arg(10000);

}  // namespace
}  // namespace zelmor
