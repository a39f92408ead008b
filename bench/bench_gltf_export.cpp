// The glTF export of a world of 20,000 objects against its conversion to an XML world file,
// both as the command line runs them (open the world, then write the other file), in the same
// run. Goal: the export within twice the conversion.

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "persistence/gltf_export.h"
#include "persistence/open_world.h"
#include "persistence/world_files.h"
#include "world/editor_classes.h"
#include "world/main_scene.h"

#include "bench_files.h"
#include "bench_worlds.h"

namespace {

namespace fs = std::filesystem;
using namespace zelmor;

using bench::Editor;

const fs::path& Folder() {
  static bench::BenchFolder folder("gltf");
  return folder.path;
}

const fs::path& SavedWorld(int objects) {
  static const fs::path file = [objects] {
    Editor editor;
    bench::BuildWorld(editor.scene.World(), objects);
    fs::path path = Folder() / ("monde" + std::to_string(objects) + ".bjt");
    EnregistreFichier(editor.scene.World(), nullptr, path, editor.context);
    return path;
  }();
  return file;
}

// --convert IN OUT.bjt: open the world, save it as an XML world file.
void BM_ConvertToXml(benchmark::State& state) {
  const fs::path& in = SavedWorld(static_cast<int>(state.range(0)));
  const fs::path out = Folder() / "copie.bjt";
  for (auto _ : state) {
    auto editor = std::make_unique<Editor>();
    OuvreMonde(editor->scene.World(), in, editor->context, nullptr);
    EnregistreFichier(editor->scene.World(), nullptr, out, editor->context);
    state.PauseTiming();
    editor.reset();
    state.ResumeTiming();
  }
  state.counters["KB"] = static_cast<double>(fs::file_size(out)) / 1e3;
}
BENCHMARK(BM_ConvertToXml)->Arg(20000)->Unit(benchmark::kMillisecond);

// --export-gltf IN OUT.glb: open the world, export it with the camera and the light.
void BM_ExportGltf(benchmark::State& state) {
  const fs::path& in = SavedWorld(static_cast<int>(state.range(0)));
  const fs::path out = Folder() / "monde.glb";
  for (auto _ : state) {
    auto editor = std::make_unique<Editor>();
    OuvreMonde(editor->scene.World(), in, editor->context, nullptr);
    GltfScene scene{&editor->scene.World(),
                    &editor->scene.GLCamera_Perspective(),
                    &editor->scene.GLLightSource1(),
                    {},
                    nullptr,
                    {}};
    benchmark::DoNotOptimize(ExporteGltf(scene, out));
    state.PauseTiming();
    editor.reset();
    state.ResumeTiming();
  }
  state.counters["KB"] = static_cast<double>(fs::file_size(out)) / 1e3;
}
BENCHMARK(BM_ExportGltf)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
