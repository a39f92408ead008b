#pragma once

#include <QTimer>

namespace zelmor {

class TFObjet;

// The editor's main loop: a timer as often as the screen refreshes calls one pass, which runs
// the outside work that waits for an idle editor, polls the held keys, draws the perspective view
// when something changed, advances a playing animation and keeps the tips line and the frame-rate
// caption going.
class FrameLoop {
 public:
  explicit FrameLoop(TFObjet& window);
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  void Start();
  void Stop() { timer_.stop(); }
  bool Running() const { return timer_.isActive(); }
  // One pass at `newTime` seconds of the editor's clock.
  void Progress(double deltaTime, double newTime);

 private:
  void Tick();

  TFObjet& window_;
  QTimer timer_;
  double lastTick_ = 0;
  bool inFrame_ = false;
};

}  // namespace zelmor
