#pragma once

#include <QString>
#include <QTimer>

#include <functional>

#include "animation/obj_animations.h"
#include "editing/animation_commands.h"

namespace zelmor {

class EditorSession;
class HeldKeySet;
class SceneViewer;

// Commands of the keyboard shortcuts that other parts of the editor provide; an empty one does
// nothing.
struct ShortcutCommands {
  std::function<void()> Delete;  // delete the selection after confirmation
  std::function<void()> Copy;
  std::function<void()> Paste;
  std::function<void()> SelectAll;
  std::function<void()> TutorialNotice;  // F5 to the tutorial player
};

// What the frame loop needs of the editor around it.
class FrameHost {
 public:
  virtual ~FrameHost() = default;
  // The editor's clock, in seconds.
  virtual double Now() const = 0;
  // The timer runs by itself (tests drive the loop by hand).
  virtual bool RunsByItself() const = 0;
  // A command, the start or the close, or a modal window holds the editor: the world rests.
  virtual bool Held() const = 0;
  virtual bool Closed() const = 0;
  // Runs what came from outside and waits for an idle editor.
  virtual void RunWaitingWork() = 0;
  virtual EditorSession& Session() = 0;
  virtual HeldKeySet& Keys() = 0;
  // Fills the tutorials menu while it is empty.
  virtual void PrepareTutorials() = 0;
  // The perspective view's viewer while its window is on show; null otherwise.
  virtual SceneViewer* ShownPerspective() = 0;
  virtual bool AnimationWindowShown() const = 0;
  // The animation window is on show and its tree (or its name editor) has the keyboard.
  virtual bool AnimationTreeHasFocus() const = 0;
  // After a playback tick: the animation window follows the playing animation.
  virtual void FollowPlayback(int previousAnimation) = 0;
  virtual void ShowTipsLine(const QString& text, bool red) = 0;
  virtual void ShowCaption(const QString& text) = 0;
  // While a recording runs, the perspective view's picture of this pass.
  virtual void RecordFrame() = 0;
  // F1.
  virtual void Help() = 0;
};

// The editor's main loop: a timer as often as the screen refreshes calls one pass, which runs
// the outside work that waits for an idle editor, polls the held keys, draws the perspective view
// when something changed, advances a playing animation and keeps the tips line and the frame-rate
// caption going. It owns the state of all that.
class FrameLoop {
 public:
  explicit FrameLoop(FrameHost& host);
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  void Start();
  void Stop() { timer_.stop(); }
  bool Running() const { return timer_.isActive(); }
  // One pass at `newTime` seconds of the editor's clock.
  void Progress(double deltaTime, double newTime);
  void SetShortcuts(ShortcutCommands shortcuts) { shortcuts_ = std::move(shortcuts); }

  // Input or a change the views show: the next pass draws the perspective view again.
  void MarkChanged() { changed_ = true; }
  // The tips line shows the next tip of the language's list.
  void ShowNextTip();
  // The language changed: its number of tips.
  void CountTips();
  AnimationPlayback& Playback() { return playback_; }
  const AnimationPlayback& Playback() const { return playback_; }

  // Where playback stands after the last tick.
  const TObjActuel& Actuel() const { return actuel_; }
  int TipNumber() const { return tipNumber_; }
  int TipCount() const { return tipCount_; }
  // Clock times of the last pass, of the last tip and of the last frame-rate caption.
  double LastFrameTime() const { return lastFrameTime_; }
  double TipTime() const { return tipTime_; }
  double FpsTime() const { return fpsTime_; }
  // How often the caption shows the frame rate, in seconds (each showing starts the count
  // again).
  void SetFrameRatePeriod(double seconds) { frameRatePeriod_ = seconds; }
  // Passes started while another ran (they do nothing).
  int NestedFrames() const { return nestedFrames_; }

 private:
  void Tick();
  void PollKeyboard();
  void ShowTipsLine(const QString& text, bool red);

  FrameHost& host_;
  QTimer timer_;
  ShortcutCommands shortcuts_;
  AnimationPlayback playback_;
  TObjActuel actuel_;
  int tipNumber_ = 0;
  int tipCount_ = 0;
  double lastFrameTime_ = 0;
  double tipTime_ = 0;
  double fpsTime_ = 0;
  double frameRatePeriod_ = 1;
  int nestedFrames_ = 0;
  double lastTick_ = 0;
  bool inFrame_ = false;
  bool changed_ = true;
  // What the tips line shows: a tip, or the held keys in red.
  QString tipsLineText_;
  bool tipsLineRed_ = false;
};

}  // namespace zelmor
