#include "shell/frame_loop.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>

#include <cmath>
#include <system_error>

#include "editing/animation_commands.h"
#include "forms/form_anim.h"
#include "settings/language_texts.h"
#include "shell/main_window.h"
#include "shell/outside_events.h"
#include "views/scene_viewer.h"
#include "views/view_form.h"

namespace zelmor {

FrameLoop::FrameLoop(TFObjet& window) : window_(window) {
  QObject::connect(&timer_, &QTimer::timeout, &window_, [this] { Tick(); });
}

void FrameLoop::Start() {
  if (!window_.environment_.RunFrameTimer || timer_.isActive()) return;
  // As often as the screen refreshes: a timer, not a busy loop, so an idle editor rests.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(std::max(1, static_cast<int>(std::lround(1000.0 / rate))));
  lastTick_ = window_.Now();
  timer_.start();
}

void FrameLoop::Tick() {
  const double now = window_.Now();
  const double delta = now - lastTick_;
  lastTick_ = now;
  Progress(delta, now);
}

void FrameLoop::Progress(double /*deltaTime*/, double newTime) {
  TFObjet& w = window_;
  w.outside_->RunWhenIdle();
  // A modal dialog of any kind holds the keyboard: nothing it types reaches the world.
  if (w.session_->State().Occupe() || w.StartingOrClosing || QApplication::activeModalWidget()) {
    // Keys tapped meanwhile were meant for what held the editor.
    w.keys_.EndPoll();
    return;
  }
  // The frame lets pending events run, and a frame may start among them: it does nothing.
  if (inFrame_) {
    ++w.NestedFrames;
    return;
  }
  inFrame_ = true;
  if (w.popupDidacticiel_->isEmpty()) w.BuildTutorialMenu();
  w.PollKeyboard();
  QCoreApplication::processEvents();
  if (w.closed_) {
    inFrame_ = false;
    return;
  }
  TViewForm* perspective = w.View(ViewKind::kPerspective);
  const bool playing = w.animationWindowVisible_ && w.Playing;
  // An unchanged scene is not drawn again: the editor at rest leaves the processor alone.
  if (w.Placement(ViewKind::kPerspective).Visible && perspective && (w.changed_ || playing))
    perspective->Viewer().update();
  w.changed_ = false;
  if (playing) {
    const int previous = w.Actuel.Animation;
    w.Actuel = AvanceLecture(w.Session(), newTime);
    // The tree follows the playing animation.
    if (w.formAnim_) w.formAnim_->FollowPlayback(previous);
  }
  w.LastFrameTime = newTime;
  if (w.LastFrameTime - w.TipTime > 10) w.ShowNextTip();
  if (w.LastFrameTime - w.FpsTime > 1) {
    // At rest the caption keeps the last rate it showed.
    if (w.Placement(ViewKind::kPerspective).Visible && perspective &&
        perspective->Viewer().FramesDrawn() > 0) {
      w.ShowCaption(
          QString::fromStdString(FpsCaption(w.language_, perspective->Viewer().FramesPerSecond())));
      perspective->Viewer().ResetFrameCounter();
    }
    w.FpsTime = w.Now();
  }
  // While a recording runs, each pass adds the perspective view's picture.
  w.RecordFrame();
  inFrame_ = false;
}
}  // namespace zelmor
