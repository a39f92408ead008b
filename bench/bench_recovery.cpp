// The part of an autosave that blocks the editor: serialising the world and its animations on
// the UI thread (goal: under 30 ms for 20,000 objects). The write runs in the background and is
// timed apart.

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "animation/obj_animations.h"
#include "animation/world_file_animations.h"
#include "persistence/recovery_store.h"
#include "world/editor_classes.h"
#include "world/main_scene.h"

#include "bench_worlds.h"

namespace {

namespace fs = std::filesystem;
using namespace zelmor;

struct Editor {
  explicit Editor(int objects, int frames) {
    bench::BuildWorld(scene.World(), objects);
    if (frames == 0) return;
    // An animation of whole-world frames, the objects moving a little from one to the next.
    model.AddAnimation("Vol");
    for (int f = 0; f < frames; ++f) {
      for (int i = 0; i < scene.World().Count(); i += 7)
        scene.World().Child(i).Position.SetPoint(static_cast<float>(f), static_cast<float>(i), 0);
      TObjFrame& frame = model.Animations[0].Frames.emplace_back();
      for (const auto& child : scene.World().Children()) frame.AddObject(*child);
    }
  }

  MainScene scene;
  const ClassRegistry classes = EditorClasses();
  SilentDialogs dialogs;
  MapTexts texts;
  WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1, nullptr, "0.9 - bench"};
  TObjAnimations model{scene.World()};
};

void SetBytes(benchmark::State& state, const RecoverySnapshot& snapshot) {
  std::size_t bytes = 0;
  for (const auto& chunk : snapshot.chunks) bytes += chunk.size();
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// What the UI thread waits for: the world file's bytes in memory, in the buffers of the copy
// written before, as an editor's autosaves run.
void BM_RecoverySnapshot(benchmark::State& state) {
  Editor editor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  WorldFileAnimations animations(editor.model, editor.classes);
  const fs::path root =
      fs::temp_directory_path() / ("zelmor-bench-recovery-" + std::to_string(::getpid()));
  {
    RecoveryStore store(root);
    std::size_t bytes = 0;
    for (auto _ : state) {
      RecoverySnapshot snapshot = store.Snapshot(editor.scene.World(), &animations, editor.context);
      state.PauseTiming();
      bytes = 0;
      for (const auto& chunk : snapshot.chunks) bytes += chunk.size();
      store.Save(std::move(snapshot));
      store.Flush();
      state.ResumeTiming();
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    store.CloseCleanly();
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_RecoverySnapshot)
    ->Args({10000, 0})
    ->Args({20000, 0})
    ->Args({20000, 3})
    ->Args({40000, 0})
    ->Unit(benchmark::kMillisecond);

// The background part: the copy written and flushed to the disk through the safe save.
void BM_RecoveryWrite(benchmark::State& state) {
  Editor editor(static_cast<int>(state.range(0)), 0);
  const fs::path root =
      fs::temp_directory_path() / ("zelmor-bench-recovery-" + std::to_string(::getpid()));
  {
    RecoveryStore store(root);
    const RecoverySnapshot snapshot =
        TakeRecoverySnapshot(editor.scene.World(), nullptr, editor.context);
    for (auto _ : state) {
      store.Save(snapshot);
      store.Flush();
    }
    SetBytes(state, snapshot);
    store.CloseCleanly();
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_RecoveryWrite)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
