// The web page export of a world of 10,000 cubes (a few colours, a few of them animated), as the
// save menu's item runs it on the open world: sample the animations, build the glb, write the
// page. Goal: under one second.
//
// With ZELMOR_BENCH_PAGE set, the page is also written there, for bench/web/page_speed.mjs to
// open in a browser.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "animation/gltf_sampling.h"
#include "animation/obj_animations.h"
#include "persistence/html_export.h"
#include "scene/primitives.h"
#include "web_viewer.h"
#include "world/main_scene.h"
#include "world/texts.h"

#include "bench_files.h"

namespace {

namespace fs = std::filesystem;
using namespace zelmor;

const fs::path& Folder() {
  static bench::BenchFolder folder("html");
  return folder.path;
}

// 100 x 100 cubes on the ground in four colours; ten of them go up and down in an animation.
struct CubeWorld {
  CubeWorld() {
    const glm::vec4 colours[] = {
        {0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.8f, 0.3f, 1}, {0.2f, 0.4f, 0.9f, 1}, {0.9f, 0.8f, 0.2f, 1}};
    for (int i = 0; i < 10000; ++i) {
      TGLCube& cube = scene.World().AddNewChild<TGLCube>();
      cube.Name = "Cube" + std::to_string(i);
      cube.Params.width = cube.Params.height = cube.Params.depth = 0.4f;
      cube.Position.SetPoint(static_cast<float>(i % 100) * 0.5f - 25, 0,
                             static_cast<float>(i / 100) * 0.5f - 25);
      cube.Material.FrontProperties.Diffuse = colours[(i / 7) % 4];
    }
    model.AddAnimation("Vague");
    for (int frame = 0; frame < 2; ++frame) {
      TObjFrame& f = model.Animations[0].Frames.emplace_back();
      f.Duree = 1000;
      for (int k = 0; k < 10; ++k) {
        TGLBaseSceneObject& cube = *scene.World().Children()[static_cast<std::size_t>(k * 997)];
        cube.Position.SetPoint(cube.Position.X(), frame == 0 ? 0.0f : 2.0f, cube.Position.Z());
        f.AddObject(cube);
      }
    }
    model.Animations[0].Loop = true;
    model.GoToFrame(0, 0);
    scene.GLCamera_Perspective().Position.SetPoint(0, 25, 45);
  }

  HtmlWorld Page() {
    HtmlWorld world{{&scene.World(), nullptr, nullptr, {}, {}, {}},
                    ViewOfCamera(scene.GLCamera_Perspective(), scene.Root(), 0x00603020),
                    "Cubes",
                    &texts,
                    {},
                    WebViewerScript(),
                    WebViewerStyle()};
    world.scene.animations = SampleAnimations(model, world.scene.warnings);
    return world;
  }

  MainScene scene;
  TObjAnimations model{scene.World()};
  MapTexts texts;
};

void BM_ExportHtml10000Cubes(benchmark::State& state) {
  CubeWorld world;
  const fs::path out = Folder() / "cubes.html";
  for (auto _ : state) {
    HtmlWorld page = world.Page();
    benchmark::DoNotOptimize(ExporteHtml(page, out));
  }
  state.counters["KB"] = static_cast<double>(fs::file_size(out)) / 1e3;
  if (const char* copy = std::getenv("ZELMOR_BENCH_PAGE"))
    fs::copy_file(out, copy, fs::copy_options::overwrite_existing);
}
BENCHMARK(BM_ExportHtml10000Cubes)->Unit(benchmark::kMillisecond);

}  // namespace
