// The perspective view's frame rate in the editor, with and without an AVI recording of it at
// 640 x 480 (Motion JPEG, as the editor records: pictures the encoder is too slow for are
// dropped). Each iteration is one pass as the frame loop makes it while an animation plays: 100
// cubes move, the real view window draws them, and while recording the view's picture goes to
// the recording. "fps" is pictures drawn per second. For comparison, the way the editor took
// the picture before: a snapshot of the viewer, which draws the view a second time. Runs under
// a display (xvfb-run).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "bench_gl_app.h"
#include "editing/editor_session.h"
#include "editing/session_writes.h"
#include "media/view_recordings.h"
#include "scene/primitives.h"
#include "shell/view_picture.h"
#include "views/scene_viewer.h"
#include "views/shared_renderer.h"
#include "views/view_form.h"
#include "views/view_host.h"
#include "world/editing_state.h"
#include "world/main_scene.h"
#include "world/texts.h"

namespace zelmor {
namespace {

constexpr int kWidth = 640, kHeight = 480;

QApplication& App() {
  return GlBenchApp("bench_view_recording");
}

// What the perspective window needs of the main window, with a wall of 100 cubes.
class Host : public ViewHost {
 public:
  Host() {
    place_.Left = 40;
    place_.Top = 40;
    place_.Width = kWidth;
    place_.Height = kHeight;
    for (int row = 0; row < 10; ++row)
      for (int column = 0; column < 10; ++column) {
        auto& cube = Write(session_).World().AddNewChild<TGLCube>();
        cube.Name = "Cube" + std::to_string(row * 10 + column);
        cube.Material.FrontProperties.Diffuse = {column / 10.0f, row / 10.0f, 0.5f, 1};
      }
    Write(session_).Scene().GLCamera_Perspective().Position.SetPoint(0, 0, 30);
    Move(0);
  }

  // The cubes where the animation has them at pass k.
  void Move(int k) {
    int i = 0;
    for (const auto& child : Write(session_).World().Children()) {
      const float phase = 0.05f * static_cast<float>(k) + 0.3f * static_cast<float>(i);
      child->Position.SetPoint((i % 10 - 4.5f) * 1.6f + 0.4f * std::sin(phase),
                               (i / 10 - 4.5f) * 1.6f + 0.4f * std::cos(phase), 0);
      ++i;
    }
  }

  EditorSession& Session() override { return session_; }
  const Texts& Language() const override { return texts_; }
  SharedRenderer& Renderers() override { return renderers_; }
  std::uint32_t BackgroundColor() const override { return 0x00804020; }
  bool GridShown() const override { return true; }
  TPlacement& Placement(ViewKind) override { return place_; }
  bool ToggleButtonPressed(ViewKind) const override { return true; }
  void SetToggleButton(ViewKind, bool) override {}
  QMenu* SceneMenu() override { return nullptr; }
  void RendererUnavailable(const std::string&) override {}
  bool SceneMenuAutoPopup() const override { return false; }
  void GLSceneViewerMouseDown(SceneViewer&, QMouseEvent&) override {}
  void GLSceneViewerMouseMove(SceneViewer&, QMouseEvent&) override {}
  void GLSceneViewerMouseUp(SceneViewer&, QMouseEvent&) override {}

 private:
  EditorSession session_;
  MapTexts texts_;
  SharedRenderer renderers_;
  TPlacement place_;
};

struct Bench {
  Host host;
  TViewForm form{host, ViewKind::kPerspective};
  Bench() {
    form.show();
    form.Viewer().resize(kWidth, kHeight);
    QCoreApplication::processEvents();
  }
};

Bench& Shared() {
  App();
  static Bench* bench = new Bench;  // NOLINT: kept to the end (its renderer needs the display)
  return *bench;
}

enum class Mode { None, Recording, RecordingBySnapshot };

void Run(benchmark::State& state, Mode mode) {
  Bench& bench = Shared();
  SceneViewer& viewer = bench.form.Viewer();
  const auto file = std::filesystem::temp_directory_path() / "zelmor-bench-view.avi";
  ViewRecordings recordings;
  if (mode != Mode::None)
    recordings.StartAvi(file, "mjpeg", viewer.width(), viewer.height(), false);
  int k = 0;
  // Warm-up: shader compilation, the window's first exposure.
  for (int i = 0; i < 5; ++i) viewer.repaint();
  for (auto _ : state) {
    bench.host.Move(++k);
    viewer.repaint();
    QCoreApplication::processEvents();
    if (mode == Mode::Recording) {
      const ViewPicture picture = TakeViewPicture(viewer, recordings.SharedBuffers());
      recordings.AddAviFrame(picture.picture, picture.age);
    } else if (mode == Mode::RecordingBySnapshot) {
      const QImage image = viewer.grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
      Picture picture{image.width(), image.height(), {}};
      picture.rgba.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
      for (int row = 0; row < picture.height; ++row)
        std::memcpy(picture.rgba.data() + static_cast<std::size_t>(row) * picture.width * 4,
                    image.constScanLine(row), static_cast<std::size_t>(picture.width) * 4);
      recordings.AddAviFrame(picture);
    }
  }
  recordings.StopAll();
  viewer.KeepPictures(nullptr);
  std::filesystem::remove(file);
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ViewWithoutRecording(benchmark::State& state) {
  Run(state, Mode::None);
}
void BM_ViewRecording(benchmark::State& state) {
  Run(state, Mode::Recording);
}
void BM_ViewRecordingBySnapshot(benchmark::State& state) {
  Run(state, Mode::RecordingBySnapshot);
}
BENCHMARK(BM_ViewWithoutRecording)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BM_ViewRecording)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BM_ViewRecordingBySnapshot)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

}  // namespace
}  // namespace zelmor
