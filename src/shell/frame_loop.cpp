#include "shell/frame_loop.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "editing/editor_session.h"
#include "platform/held_keys.h"
#include "settings/language_texts.h"
#include "views/scene_viewer.h"

namespace zelmor {

FrameLoop::FrameLoop(FrameHost& host) : host_(host) {
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Tick(); });
}

void FrameLoop::Start() {
  if (!host_.RunsByItself() || timer_.isActive()) return;
  // As often as the screen refreshes: a timer, not a busy loop, so an idle editor rests.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(std::max(1, static_cast<int>(std::lround(1000.0 / rate))));
  lastTick_ = host_.Now();
  timer_.start();
}

void FrameLoop::Tick() {
  const double now = host_.Now();
  const double delta = now - lastTick_;
  lastTick_ = now;
  Progress(delta, now);
}

void FrameLoop::Progress(double /*deltaTime*/, double newTime) {
  host_.RunWaitingWork();
  // A modal dialog of any kind holds the keyboard: nothing it types reaches the world.
  if (host_.Held()) {
    // Keys tapped meanwhile were meant for what held the editor.
    host_.Keys().EndPoll();
    return;
  }
  // The frame lets pending events run, and a frame may start among them: it does nothing.
  if (inFrame_) {
    ++nestedFrames_;
    return;
  }
  inFrame_ = true;
  host_.PrepareTutorials();
  PollKeyboard();
  QCoreApplication::processEvents();
  if (host_.Closed()) {
    inFrame_ = false;
    return;
  }
  SceneViewer* perspective = host_.ShownPerspective();
  const bool playing = host_.AnimationWindowShown() && playback_.Playing();
  // An unchanged scene is not drawn again: the editor at rest leaves the processor alone.
  if (perspective && (changed_ || playing)) perspective->update();
  changed_ = false;
  if (playing) {
    const int previous = actuel_.Animation;
    actuel_ = AvanceLecture(host_.Session(), newTime);
    // The tree follows the playing animation.
    host_.FollowPlayback(previous);
  }
  lastFrameTime_ = newTime;
  if (lastFrameTime_ - tipTime_ > 10) ShowNextTip();
  if (lastFrameTime_ - fpsTime_ > frameRatePeriod_) {
    // At rest the caption keeps the last rate it showed.
    if (perspective && perspective->FramesDrawn() > 0) {
      host_.ShowCaption(QString::fromStdString(
          FpsCaption(host_.Session().Language, perspective->FramesPerSecond())));
      perspective->ResetFrameCounter();
    }
    fpsTime_ = host_.Now();
  }
  // While a recording runs, each pass adds the perspective view's picture.
  host_.RecordFrame();
  inFrame_ = false;
}

void FrameLoop::ShowNextTip() {
  ++tipNumber_;
  if (tipNumber_ > tipCount_) tipNumber_ = 1;
  ShowTipsLine(QString::fromStdString(TipText(host_.Session().Language, tipNumber_)), false);
  tipTime_ = host_.Now();
}

void FrameLoop::CountTips() {
  tipCount_ = CountAtPath(host_.Session().Language, "Tips\\Count");
}

void FrameLoop::ShowTipsLine(const QString& text, bool red) {
  tipsLineText_ = text;
  tipsLineRed_ = red;
  host_.ShowTipsLine(text, red);
}

void FrameLoop::PollKeyboard() {
  HeldKeySet& keys = host_.Keys();
  // A tap between two polls counts at this one, and only at this one.
  struct EndPoll {
    HeldKeySet& keys;
    ~EndPoll() { keys.EndPoll(); }
  } endPoll{keys};
  if (keys.WasPressed(Qt::Key_F5) && shortcuts_.TutorialNotice) shortcuts_.TutorialNotice();
  if (keys.WasPressed(Qt::Key_Delete)) {
    // In the animation tree the key deletes the tree's node (the window does it), not objects.
    const bool inTree = host_.AnimationTreeHasFocus();
    if (shortcuts_.Delete && !inTree) shortcuts_.Delete();
    return;
  }
  if (keys.WasPressed(Qt::Key_F1)) {
    host_.Help();
    return;
  }
  HeldKeys held;
  held.C = keys.IsHeld(Qt::Key_C);
  held.Ctrl = keys.IsHeld(Qt::Key_Control);
  held.Shift = keys.IsHeld(Qt::Key_Shift);
  held.Alt = keys.IsHeld(Qt::Key_Alt);
  if (keys.WasPressed(Qt::Key_Control)) {
    if (keys.WasPressed(Qt::Key_C)) {
      if (shortcuts_.Copy) shortcuts_.Copy();
    } else if (keys.WasPressed(Qt::Key_V)) {
      if (shortcuts_.Paste) shortcuts_.Paste();
    } else if (keys.WasPressed(Qt::Key_A)) {
      if (shortcuts_.SelectAll) shortcuts_.SelectAll();
    }
  }
  EditorSession& session = host_.Session();
  session.Input().ToucheC = held.C;
  session.Input().ToucheMaj = held.Shift;
  if (held.Any()) {
    const QString text = QString::fromStdString(HeldKeysText(session.Language, held));
    if (!tipsLineRed_ || tipsLineText_ != text) ShowTipsLine(text, true);
  } else if (tipsLineRed_) {
    ShowTipsLine(QString(), false);
    ShowNextTip();
  }
}

}  // namespace zelmor
