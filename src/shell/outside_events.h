#pragma once

#include <QTimer>

#include <deque>
#include <functional>

namespace zelmor {

// Work that comes from outside the user's current gesture: a file handed over by a second start,
// the command-line file, a tutorial's requests that act, the recovery offer, the autosave. It
// waits until the editor is idle (no modal window, no open step of the history, no drag, no
// command running), so it never frees or changes what a dialog, a drag or a command still holds.
// Actions run in the order they came, one at a time.
class OutsideEvents {
 public:
  explicit OutsideEvents(std::function<bool()> idle);
  OutsideEvents(const OutsideEvents&) = delete;
  OutsideEvents& operator=(const OutsideEvents&) = delete;

  void Post(std::function<void()> action);
  // Runs what waits, as long as the editor is idle between actions.
  void RunWhenIdle();
  bool Pending() const { return !queue_.empty(); }
  // The editor closes: nothing more runs.
  void Clear();

 private:
  std::function<bool()> idle_;
  std::deque<std::function<void()>> queue_;
  QTimer timer_;
  bool running_ = false;
};

}  // namespace zelmor
