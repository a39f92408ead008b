// Opening and saving world files of 10,000, 20,000 and 40,000 objects, against pugixml's bare
// parse of the same bytes as a yardstick (goal: open within 4 times the bare parse).

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "persistence/open_world.h"
#include "persistence/world_files.h"
#include "world/editor_classes.h"
#include "world/main_scene.h"

#include "bench_files.h"
#include "bench_worlds.h"

namespace {

namespace fs = std::filesystem;
using namespace zelmor;
using bench::BuildWorld;

using bench::Editor;

const fs::path& Folder() {
  static bench::BenchFolder folder("world");
  return folder.path;
}

struct WorldFile {
  fs::path path;
  std::string bytes;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const WorldFile& SavedWorld(int objects) {
  static std::map<int, WorldFile> files;
  auto [it, inserted] = files.try_emplace(objects);
  if (inserted) {
    Editor editor;
    BuildWorld(editor.scene.World(), objects);
    it->second.path = Folder() / ("monde" + std::to_string(objects) + ".bjt");
    EnregistreFichier(editor.scene.World(), nullptr, it->second.path, editor.context);
    it->second.bytes = ReadAll(it->second.path);
  }
  return it->second;
}

void SetBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// OuvreFichier into a fresh scene's world: XML parse, component conversion, object creation
// and naming. Tearing the world down is not timed.
void BM_OpenWorld(benchmark::State& state) {
  const WorldFile& file = SavedWorld(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto editor = std::make_unique<Editor>();
    OuvreFichier(editor->scene.World(), false, nullptr, editor->scene.World(), file.path,
                 editor->context);
    benchmark::DoNotOptimize(editor->scene.World().Count());
    state.PauseTiming();
    editor.reset();
    state.ResumeTiming();
  }
  SetBytes(state, file.bytes.size());
}
BENCHMARK(BM_OpenWorld)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The open command's world part: the same plus the unique-name pass over the whole world.
void BM_OuvreMonde(benchmark::State& state) {
  const WorldFile& file = SavedWorld(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto editor = std::make_unique<Editor>();
    OuvreMonde(editor->scene.World(), file.path, editor->context, nullptr);
    benchmark::DoNotOptimize(editor->scene.World().Count());
    state.PauseTiming();
    editor.reset();
    state.ResumeTiming();
  }
  SetBytes(state, file.bytes.size());
}
BENCHMARK(BM_OuvreMonde)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// EnregistreFichier of the world: streaming, XML conversion, writing through a temporary file.
void BM_SaveWorld(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  const WorldFile& file = SavedWorld(objects);
  Editor editor;
  BuildWorld(editor.scene.World(), objects);
  const fs::path target = Folder() / ("copie" + std::to_string(objects) + ".bjt");
  for (auto _ : state) EnregistreFichier(editor.scene.World(), nullptr, target, editor.context);
  SetBytes(state, file.bytes.size());
}
BENCHMARK(BM_SaveWorld)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The yardstick: pugixml's bare parse of the same bytes (from memory).
void BM_PugiParse(benchmark::State& state) {
  const WorldFile& file = SavedWorld(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    pugi::xml_document document;
    auto result = document.load_buffer(file.bytes.data(), file.bytes.size());
    benchmark::DoNotOptimize(result.status);
  }
  SetBytes(state, file.bytes.size());
}
BENCHMARK(BM_PugiParse)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
