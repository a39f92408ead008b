#include "shell/outside_events.h"

#include <utility>

namespace zelmor {

OutsideEvents::OutsideEvents(std::function<bool()> idle) : idle_(std::move(idle)) {
  // Looked at often enough that a hand-over feels immediate once a dialog closes.
  timer_.setInterval(30);
  QObject::connect(&timer_, &QTimer::timeout, [this] { RunWhenIdle(); });
}

void OutsideEvents::Post(std::function<void()> action) {
  queue_.push_back(std::move(action));
  if (!timer_.isActive()) timer_.start();
}

void OutsideEvents::RunWhenIdle() {
  // An action's own dialogs let events run; what waits behind it waits for it.
  if (running_) return;
  while (!queue_.empty() && idle_()) {
    std::function<void()> action = std::move(queue_.front());
    queue_.pop_front();
    running_ = true;
    try {
      action();
    } catch (...) {
      running_ = false;
      throw;
    }
    running_ = false;
  }
  if (queue_.empty()) timer_.stop();
}

void OutsideEvents::Clear() {
  queue_.clear();
  timer_.stop();
}

}  // namespace zelmor
