// The animation window over a large model: 100 animations of 1,000 frames in a world of 10,000
// objects. Frames hold the states of the first 10 objects (a full frame of every object, 10^9
// states in all, would not fit in memory); an added frame captures all 10,000. Runs under a
// display (xvfb-run).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>

#include "editing/animation_commands.h"
#include "editing/editor_session.h"
#include "forms/animation_tree_model.h"
#include "forms/form_anim.h"
#include "scene/primitives.h"
#include "settings/placement.h"
#include "world/dialogs.h"

namespace zelmor {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_animation_window";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);  // NOLINT: kept to the end
  return *app;
}

class Host : public AnimationWindowHost {
 public:
  Host() {
    place.Left = 20;
    place.Top = 20;
    place.Width = 260;
    place.Height = 600;
  }
  EditorSession& Session() override { return session; }
  Dialogs& UserDialogs() override { return dialogs; }
  const std::vector<QIcon>& ImageListBoutons() const override { return images; }
  TPlacement& PlaceAnim() override { return place; }
  void ToolButton_AnimClick() override {}
  void SetAnimButton(bool) override {}
  void SetPlaying(bool) override {}

  EditorSession session;
  SilentDialogs dialogs;
  std::vector<QIcon> images;
  TPlacement place;
};

// The world and the model, made without history (as an open would).
void Fill(EditorSession& session) {
  for (int i = 0; i < 10000; ++i) {
    auto cube = std::make_unique<TGLCube>();
    cube->Name = "Cube" + std::to_string(i);
    cube->Position.SetPoint(static_cast<float>(i % 100), 0, static_cast<float>(i / 100));
    session.World().AddChild(std::move(cube));
  }
  session.WorldReplaced();
  TObjFrame frame;
  for (int i = 0; i < 10; ++i) frame.AddObject(session.World().Child(i));
  TObjAnimations& model = session.Animations();
  for (int a = 0; a < 100; ++a) {
    model.AddAnimation("Nouvelle Animation");
    model.Animations.back().Frames.assign(1000, frame);
  }
  session.Events().AnimationsChanged();
}

Host& Filled() {
  static Host* host = [] {
    auto* h = new Host;  // NOLINT: kept to the end
    Fill(h->session);
    return h;
  }();
  return *host;
}

// Creating and showing the window until its tree is first painted.
void BM_OpenToFirstPaint(benchmark::State& state) {
  App();
  Host& host = Filled();
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    TForm_Anim form(host);
    form.show();
    form.Rebuild();
    bool painted = false;
    struct Watch : QObject {
      bool* painted;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) *painted = true;
        return false;
      }
    } watch;
    watch.painted = &painted;
    form.TreeView1().viewport()->installEventFilter(&watch);
    while (!painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
    form.TreeView1().viewport()->removeEventFilter(&watch);
  }
  state.counters["nodes"] = 100 * 1001;
}
BENCHMARK(BM_OpenToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// An add-frame on that model with the window shown: the capture of 10,000 objects, the undo
// step and the tree's new row.
void BM_AddFrame(benchmark::State& state) {
  App();
  Host& host = Filled();
  TForm_Anim form(host);
  form.show();
  form.Rebuild();
  QApplication::processEvents();
  host.session.SetAnimationCursor({50, 10});
  for (auto _ : state) {
    AjouteFrame(host.session);
    QApplication::processEvents();
  }
  state.PauseTiming();
  while (host.session.Undo().CanUndo()) host.session.Undo().Undo();
  host.session.Undo().Clear();
  state.ResumeTiming();
}
BENCHMARK(BM_AddFrame)->Unit(benchmark::kMillisecond)->Iterations(40);

// The tree's part of a playback tick: following the playing animation (here a new animation
// at every tick, the worst case) and the position panels.
void BM_PlaybackTickTreeUpdate(benchmark::State& state) {
  App();
  Host& host = Filled();
  TForm_Anim form(host);
  form.show();
  form.Rebuild();
  QApplication::processEvents();
  int a = 0;
  for (auto _ : state) {
    const int previous = host.session.Animations().Current;
    host.session.Animations().Current = a = (a + 1) % 100;
    form.FollowPlayback(previous);
  }
}
BENCHMARK(BM_PlaybackTickTreeUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelmor
