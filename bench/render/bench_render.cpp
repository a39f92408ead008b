// A frame of the perspective view with 10,000 default cubes against one draw call of the same
// 120,000 triangles from a single pre-transformed buffer, both drawn by the renderer into an
// 800 x 600 offscreen target (Mesa llvmpipe here); and the first picture of a world with every
// kind of material, with and without the renderer's warm-up. Frame times are wall-clock: llvmpipe
// rasterises on worker threads, and glFinish waits for them.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "render/draw_list.h"
#include "render/offscreen_context.h"
#include "render/renderer.h"
#include "scene/free_form.h"
#include "scene/primitives.h"
#include "world/main_scene.h"

namespace zelmor {
namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kColumns = 125, kRows = 80;  // 10,000 cubes
constexpr float kSpacing = 1.5f;

struct Bench {
  OffscreenContext context{kWidth, kHeight};
  Renderer renderer;
};

Bench& Shared() {
  static Bench bench;
  return bench;
}

// The cubes stand in a wall facing the camera, far enough back that all are in view; each has
// its own colour, as edited worlds do.
void AddCubes(MainScene& scene) {
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      auto& cube = scene.World().AddNewChild<TGLCube>();
      cube.Position.SetPoint((static_cast<float>(column) - kColumns / 2.0f) * kSpacing,
                             (static_cast<float>(row) - kRows / 2.0f) * kSpacing, 0);
      cube.Turn(static_cast<float>((row * 7 + column * 13) % 90));
      cube.Material.FrontProperties.Diffuse = {static_cast<float>(column) / kColumns,
                                               static_cast<float>(row) / kRows, 0.5f, 1};
    }
  }
  scene.GLCamera_Perspective().Position.SetPoint(0, 0, 300);
}

// The same triangles moved into world coordinates, as one mesh of one object.
void AddMergedMesh(MainScene& source, MainScene& target) {
  MeshObject merged;
  FaceGroup faces;
  for (const auto& child : source.World().Children()) {
    auto mesh = child->Triangulation();
    const glm::mat4 m = child->AbsoluteMatrix();
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
    const auto base = static_cast<std::uint32_t>(merged.vertices.size());
    for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
      merged.vertices.push_back(glm::vec3(m * glm::vec4(mesh->positions[i], 1)));
      merged.normals.push_back(glm::normalize(normalMatrix * mesh->normals[i]));
    }
    for (auto index : mesh->indices) faces.indices.push_back(base + index);
  }
  merged.faceGroups.push_back(std::move(faces));
  auto& form = target.World().AddNewChild<TGLFreeForm>();
  form.Mesh.objects.push_back(std::move(merged));
  form.Material.FrontProperties.Diffuse = {0.5f, 0.5f, 0.5f, 1};
  target.GLCamera_Perspective().Position.SetPoint(0, 0, 300);
}

RenderOptions PerspectiveOptions(MainScene& scene) {
  RenderOptions options;
  options.fog = true;
  options.lights = CollectLights(scene.Root());
  return options;
}

// moveAll: every object moves before every frame (an animation of the whole world), so the
// batches are made again each frame.
void RunFrames(benchmark::State& state, MainScene& scene, bool moveAll = false) {
  Bench& bench = Shared();
  bench.context.MakeCurrent();
  const RenderOptions options = PerspectiveOptions(scene);
  // The first frames upload the shapes and let llvmpipe compile its shader variants (LLVM takes
  // hundreds of milliseconds for those).
  for (int i = 0; i < 5; ++i) {
    bench.renderer.Render(scene.Root(), scene.GLCamera_Perspective(), kWidth, kHeight, options);
    glFinish();
  }
  float step = 0.01f;
  for (auto _ : state) {
    if (moveAll) {
      for (const auto& child : scene.World().Children()) child->Position.Translate({0, step, 0});
      step = -step;
    }
    bench.renderer.Render(scene.Root(), scene.GLCamera_Perspective(), kWidth, kHeight, options);
    glFinish();
  }
  const auto stats = bench.renderer.Stats();
  state.counters["draw_calls"] = static_cast<double>(stats.drawCalls);
  state.counters["objects"] = static_cast<double>(stats.instances);
  state.counters["merged_rebuilds"] = static_cast<double>(stats.mergedRebuilds);
}

void BM_TenThousandCubes(benchmark::State& state) {
  MainScene scene;
  AddCubes(scene);
  RunFrames(state, scene);
}
BENCHMARK(BM_TenThousandCubes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_TenThousandCubesAllMoving(benchmark::State& state) {
  MainScene scene;
  AddCubes(scene);
  RunFrames(state, scene, true);
}
BENCHMARK(BM_TenThousandCubesAllMoving)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_OneDrawCallSameTriangles(benchmark::State& state) {
  MainScene cubes;
  AddCubes(cubes);
  MainScene scene;
  AddMergedMesh(cubes, scene);
  RunFrames(state, scene);
}
BENCHMARK(BM_OneDrawCallSameTriangles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The CPU part alone: walking the tree into batches.
void BM_CollectTenThousandCubes(benchmark::State& state) {
  MainScene scene;
  AddCubes(scene);
  DrawList list;
  const glm::mat4 view = scene.GLCamera_Perspective().ViewMatrix();
  for (auto _ : state) {
    list.Collect(scene.Root(), view, true);
    benchmark::DoNotOptimize(list.opaque.data());
  }
}
BENCHMARK(BM_CollectTenThousandCubes)->Unit(benchmark::kMillisecond);

// Pictures handed out by name, without reading files.
class PlainPictures final : public ImageLoader {
 public:
  std::optional<RgbaImage> Load(const std::filesystem::path& path) override {
    const int width = path == "square" ? 64 : 90, height = path == "square" ? 64 : 50;
    return RgbaImage{width, height,
                     std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), 180)};
  }
};

// A world with every kind of material the renderer draws differently: plain, many equal small
// shapes, see-through and additive, textured in each blending with box and spherical mapping.
void AddEveryMaterialKind(MainScene& scene) {
  scene.World().AddNewChild<TGLSphere>().ShowAxes = true;
  for (int i = 0; i < 40; ++i)
    scene.World().AddNewChild<TGLCube>().Position.SetPoint(static_cast<float>(i) * 0.1f, 1, 0);
  float x = -3;
  for (TBlendingMode blending :
       {TBlendingMode::bmOpaque, TBlendingMode::bmTransparency, TBlendingMode::bmAdditive}) {
    for (const char* picture : {"", "square", "odd"}) {
      for (bool sphere : {false, true}) {
        TGLSceneObject& object =
            sphere ? static_cast<TGLSceneObject&>(scene.World().AddNewChild<TGLSphere>())
                   : scene.World().AddNewChild<TGLCube>();
        object.Position.SetPoint(x, -1, 0);
        x += 0.4f;
        object.Material.BlendingMode = blending;
        object.Material.FrontProperties.Diffuse.a = 0.5f;
        if (*picture) object.Material.Texture = {false, picture, TTextureMode::tmModulate, {}};
      }
    }
  }
}

// The first picture of a world by a renderer made just before it, without (0) and after (1) its
// warm-up; the time is the first picture's, the second picture's and the warm-up's are counters.
// The driver may keep what it built on disk between runs: run with
// MESA_SHADER_CACHE_DISABLE=true for a machine's first run.
void BM_FirstPictureOfAWorld(benchmark::State& state) {
  Bench& bench = Shared();
  bench.context.MakeCurrent();
  MainScene scene;
  AddEveryMaterialKind(scene);
  RenderOptions options = PerspectiveOptions(scene);
  options.showGrid = true;
  PlainPictures pictures;
  double warmUp = 0, second = 0;
  std::size_t built = 0;
  const auto picture = [&](Renderer& renderer) {
    const auto start = std::chrono::steady_clock::now();
    renderer.Render(scene.Root(), scene.GLCamera_Perspective(), kWidth, kHeight, options);
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    Renderer renderer(&pictures);
    if (state.range(0)) {
      const auto start = std::chrono::steady_clock::now();
      renderer.WarmUp();
      warmUp += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetIterationTime(picture(renderer));
    built += renderer.Stats().variantsBuilt;
    second += picture(renderer);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["warm_up_ms"] = warmUp * 1e3 / n;
  state.counters["second_picture_ms"] = second * 1e3 / n;
  state.counters["variants_built"] = static_cast<double>(built) / n;
}
BENCHMARK(BM_FirstPictureOfAWorld)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
}  // namespace zelmor
