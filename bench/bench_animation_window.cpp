// The animation window over a large model: 100 animations of 1,000 frames in a world of 10,000
// objects. Frames hold the states of the first 10 objects (a full frame of every object, 10^9
// states in all, would not fit in memory); an added frame captures all 10,000. Runs under a
// display (xvfb-run).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>
#include <QWidget>

#include "editing/animation_commands.h"
#include "editing/editor_session.h"
#include "editing/session_writes.h"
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
  AnimationPlayback& Playback() override { return playback; }

  EditorSession session;
  SilentDialogs dialogs;
  std::vector<QIcon> images;
  TPlacement place;
  AnimationPlayback playback;
};

// The world and the model, made without history (as an open would).
void Fill(EditorSession& session) {
  for (int i = 0; i < 10000; ++i) {
    auto cube = std::make_unique<TGLCube>();
    cube->Name = "Cube" + std::to_string(i);
    cube->Position.SetPoint(static_cast<float>(i % 100), 0, static_cast<float>(i / 100));
    Write(session).World().AddChild(std::move(cube));
  }
  session.WorldReplaced();
  TObjFrame frame;
  for (int i = 0; i < 10; ++i) frame.AddObject(Write(session).World().Child(i));
  TObjAnimations& model = Write(session).Animations();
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

// Processes events until the widget has been painted once.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget& widget) : widget_(widget) { widget_.installEventFilter(this); }
  ~PaintWatch() override { widget_.removeEventFilter(this); }
  PaintWatch(const PaintWatch&) = delete;
  PaintWatch& operator=(const PaintWatch&) = delete;
  void Wait() {
    while (!painted_) QApplication::processEvents(QEventLoop::AllEvents, 5);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted_ = true;
    return false;
  }

 private:
  QWidget& widget_;
  bool painted_ = false;
};

// Creating the window, filling its tree as an open does and showing it, until the tree is first
// painted. The first run includes the toolkit's own first-widget costs (styles, fonts).
void BM_OpenToFirstPaint(benchmark::State& state) {
  App();
  Host& host = Filled();
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    TForm_Anim form(host);
    PaintWatch watch(*form.TreeView1().viewport());
    form.show();
    form.Rebuild();
    watch.Wait();
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
  }
  state.counters["nodes"] = 100 * 1001;
}
BENCHMARK(BM_OpenToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The main window's animation button on a loaded model: the window, made at start-up and filled
// by the open while hidden, is shown until its tree is first painted.
void BM_ShowToFirstPaint(benchmark::State& state) {
  App();
  Host& host = Filled();
  TForm_Anim form(host);
  host.session.Events().AnimationsChanged();
  QApplication::processEvents();
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    {
      PaintWatch watch(*form.TreeView1().viewport());
      form.show();
      watch.Wait();
    }
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
    form.close();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_ShowToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A world opened while the window is shown: the tree is filled again (every animation node
// expanded, the first node selected) and painted.
void BM_OpenWorldWhileShown(benchmark::State& state) {
  App();
  Host& host = Filled();
  TForm_Anim form(host);
  form.show();
  form.Rebuild();
  QApplication::processEvents();
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    {
      PaintWatch watch(*form.TreeView1().viewport());
      host.session.Events().AnimationsChanged();
      watch.Wait();
    }
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
  }
}
BENCHMARK(BM_OpenWorldWhileShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// An add-frame on that model with the window shown and every animation expanded: the capture of
// 10,000 objects, the undo step, the tree's new row selected and painted.
void BM_AddFrame(benchmark::State& state) {
  App();
  Host& host = Filled();
  TForm_Anim form(host);
  form.show();
  form.Rebuild();
  QApplication::processEvents();
  host.session.SetActuel({50, 10});
  QApplication::processEvents();
  for (auto _ : state) {
    AjouteFrame(host.session);
    QApplication::processEvents();
  }
  // The loop's timing has ended: the shared model gets its frames back untimed.
  while (host.session.Undo().CanUndo()) host.session.Undo().Undo();
  host.session.Undo().Clear();
  QApplication::processEvents();
}
BENCHMARK(BM_AddFrame)->Unit(benchmark::kMillisecond)->Iterations(40);

// The window's part of a playback tick while playing (tree collapsed, model compacted):
// following the player and repainting what changed. Argument 1: a new animation at every tick,
// the worst case; 0: the next frame of the same animation.
void BM_PlaybackTick(benchmark::State& state) {
  App();
  Host& host = Filled();
  TForm_Anim form(host);
  form.show();
  form.Rebuild();
  QApplication::processEvents();
  host.playback.PlayStop(host.session, true);
  QApplication::processEvents();
  TObjAnimations& model = Write(host.session).Animations();
  const bool newAnimation = state.range(0) != 0;
  int tick = 0;
  for (auto _ : state) {
    ++tick;
    const int previous = model.Current;
    if (newAnimation) model.Current = tick % 100;
    TObjAnimation& playing = model.Animations[static_cast<std::size_t>(model.Current)];
    playing.CurrentFrame = tick % 1000;
    form.FollowPlayback(previous);
    QApplication::processEvents();
  }
  host.playback.PlayStop(host.session, false);
  QApplication::processEvents();
}
BENCHMARK(BM_PlaybackTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelmor
