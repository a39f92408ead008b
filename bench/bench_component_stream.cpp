// Writing and reading one stream of 10,000 scene-object records, children of one root.

#include <benchmark/benchmark.h>

#include <string>

#include "scene/component_stream.h"

namespace {

// Builds one root record with 10,000 cube children, each carrying the same eight properties, then
// times three things: writing it to a stream, reading a stream back, and both in turn. The scene
// is built once, outside each timing loop. The read benchmark writes its input stream before the
// timing starts, so only ReadComponentStream is measured. Bytes per second are the stream's size
// times the iterations.
constexpr int kObjects = 10000;

zelmor::ComponentRecord Scene() {
  using zelmor::StreamValue;
  // The length is passed explicitly because these strings hold zero bytes; without it, the string
  // would end at the first one.
  const std::string point("\0\0\x80?\0\0\0@\0\0@@\0\0\x80?", 16);
  const std::string direction("\0\0\0\0\0\0\0\0\0\0\x80?\0\0\0\0", 16);
  const std::string up("\0\0\0\0\0\0\x80?\0\0\0\0\0\0\0\0", 16);
  const std::string scale("\0\0\x80?\0\0\x80?\0\0\x80?\0\0\0\0", 16);
  zelmor::ComponentRecord root;
  root.className = "TGLDummyCube";
  root.name = "Scene";
  root.children.reserve(kObjects);
  for (int i = 0; i < kObjects; ++i) {
    zelmor::ComponentRecord cube;
    cube.className = "TGLCube";
    cube.name = "Cube" + std::to_string(i);
    cube.properties = {{"Position.Coordinates", StreamValue::Bytes(point)},
                       {"Direction.Coordinates", StreamValue::Bytes(direction)},
                       {"Up.Coordinates", StreamValue::Bytes(up)},
                       {"Scale.Coordinates", StreamValue::Bytes(scale)},
                       {"Tag", StreamValue::Integer(i)},
                       {"CubeWidth", StreamValue::Float(1.5L + i)},
                       {"Visible", StreamValue::Boolean(i % 2 == 0)},
                       {"Material.BlendingMode", StreamValue::Identifier("bmTransparency")}};
    root.children.push_back(std::move(cube));
  }
  return root;
}

void BM_WriteComponentStream(benchmark::State& state) {
  const zelmor::ComponentRecord scene = Scene();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string stream = zelmor::WriteComponentStream(scene);
    // bytes keeps the last stream's size; every pass writes the same scene, so that size serves
    // for both the throughput and the stream_bytes counters.
    bytes = stream.size();
    benchmark::DoNotOptimize(stream.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["stream_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteComponentStream)->Unit(benchmark::kMillisecond);

void BM_ReadComponentStream(benchmark::State& state) {
  const std::string stream = zelmor::WriteComponentStream(Scene());
  for (auto _ : state) {
    const zelmor::ComponentRecord scene = zelmor::ReadComponentStream(stream, "bench.bin");
    benchmark::DoNotOptimize(scene.children.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_ReadComponentStream)->Unit(benchmark::kMillisecond);

void BM_WriteAndReadComponentStream(benchmark::State& state) {
  const zelmor::ComponentRecord scene = Scene();
  for (auto _ : state) {
    const zelmor::ComponentRecord back =
        zelmor::ReadComponentStream(zelmor::WriteComponentStream(scene), "bench.bin");
    benchmark::DoNotOptimize(back.children.data());
  }
}
BENCHMARK(BM_WriteAndReadComponentStream)->Unit(benchmark::kMillisecond);

}  // namespace
