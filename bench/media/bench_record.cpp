// Headless recording of an animation of 100 moving cubes at 640 x 480 into Motion JPEG AVI,
// against rendering the same pictures alone, in one run. Each iteration films the whole
// animation (4 s at 25 pictures per second: 100 pictures); "fps" is pictures per second of
// wall-clock time (Mesa llvmpipe renders on worker threads, the encoder has its own thread).
#include <sys/resource.h>

#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>

#include "animation/obj_animations.h"
#include "batch/batch_record.h"
#include "media/recorders.h"
#include "render/offscreen_context.h"
#include "render/renderer.h"
#include "scene/primitives.h"
#include "world/main_scene.h"

namespace zelmor {
namespace {

constexpr int kWidth = 640, kHeight = 480, kFps = 25;

// A 10 x 10 wall of coloured cubes facing the camera and one looping animation of two 2 s
// frames in which every cube moves and turns.
struct World {
  MainScene scene;
  TObjAnimations model{scene.World()};

  World() {
    for (int row = 0; row < 10; ++row)
      for (int column = 0; column < 10; ++column) {
        auto& cube = scene.World().AddNewChild<TGLCube>();
        cube.Name = "Cube" + std::to_string(row * 10 + column);
        cube.Position.SetPoint((column - 4.5f) * 1.6f, (row - 4.5f) * 1.6f, 0);
        cube.Material.FrontProperties.Diffuse = {column / 10.0f, row / 10.0f, 0.5f, 1};
      }
    scene.GLCamera_Perspective().Position.SetPoint(0, 0, 30);
    model.AddAnimation("Vague");
    model.Animations[0].Loop = true;
    Capture();
    for (const auto& child : scene.World().Children()) {
      child->Position.Translate({0.5f, 0.8f, 0});
      child->Turn(45);
    }
    Capture();
    model.GoToFrame(0, 0);
  }

  void Capture() {
    TObjFrame& frame = model.Animations[0].Frames.emplace_back();
    frame.Duree = 2000;
    for (const auto& child : scene.World().Children()) frame.AddObject(*child);
  }

  AnimationFilm Film() {
    RenderOptions options;
    options.fog = true;
    options.lights = CollectLights(scene.Root());
    return AnimationFilm{
        model,  0, TimelineOf(model.Animations[0]), scene.Root(), scene.GLCamera_Perspective(),
        options};
  }
};

struct Bench {
  OffscreenContext context{kWidth, kHeight};
  Renderer renderer;
  World world;
};

Bench& Shared() {
  static Bench bench;
  return bench;
}

// Processor time of the whole process (every thread: llvmpipe's, the encoder's), in seconds.
double ProcessSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// "fps": pictures per second of wall-clock time; "cpu_ms": processor time of all threads per
// picture (the machine's two cores are shared, so wall-clock figures vary with its load).
void Report(benchmark::State& state, std::int64_t pictures, double cpuSeconds) {
  state.counters["cpu_ms"] = cpuSeconds * 1000 / static_cast<double>(pictures);
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
  state.counters["pictures"] =
      static_cast<double>(pictures) / static_cast<double>(state.iterations());
}

// Rendering alone: each picture drawn and read back into memory, as --render does, then
// dropped.
void BM_RenderAnimationOnly(benchmark::State& state) {
  Bench& bench = Shared();
  AnimationFilm film = bench.world.Film();
  PictureBuffers buffers;
  // Warm-up: shape uploads and llvmpipe's shader compilation.
  RenderFilm(film, kFps, bench.context, bench.renderer, buffers, {});
  std::int64_t pictures = 0;
  const double cpu = ProcessSeconds();
  for (auto _ : state)
    RenderFilm(film, kFps, bench.context, bench.renderer, buffers, [&](Picture&& picture, double) {
      benchmark::DoNotOptimize(picture.rgba.data());
      buffers.Give(std::move(picture));
      ++pictures;
    });
  Report(state, pictures, ProcessSeconds() - cpu);
}
BENCHMARK(BM_RenderAnimationOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

void BM_RecordAnimationMjpegAvi(benchmark::State& state) {
  Bench& bench = Shared();
  AnimationFilm film = bench.world.Film();
  auto buffers = std::make_shared<PictureBuffers>();
  RenderFilm(film, kFps, bench.context, bench.renderer, *buffers, {});
  const auto file = std::filesystem::temp_directory_path() / "zelmor-bench-record.avi";
  VideoFormat format;
  format.encoder = "mjpeg";
  format.width = kWidth;
  format.height = kHeight;
  std::int64_t pictures = 0;
  const double cpu = ProcessSeconds();
  for (auto _ : state) {
    double now = 0;
    VideoRecorder recorder(
        file, format, [&now] { return now; }, VideoRecorder::WhenBusy::Wait, kRecorderQueueBytes,
        buffers);
    RenderFilm(film, kFps, bench.context, bench.renderer, *buffers,
               [&](Picture&& picture, double seconds) {
                 now = seconds;
                 recorder.AddPicture(std::move(picture));
                 ++pictures;
               });
    now = static_cast<double>(film.timeline.PictureCount(kFps)) / kFps;
    recorder.Close();
  }
  const double used = ProcessSeconds() - cpu;
  std::filesystem::remove(file);
  Report(state, pictures, used);
}
BENCHMARK(BM_RecordAnimationMjpegAvi)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

}  // namespace
}  // namespace zelmor
