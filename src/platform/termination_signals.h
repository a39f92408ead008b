#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace zelmor {

// Turns SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C in a terminal) into a call on the
// event loop, so the editor closes as if its window were closed and keeps its options. One
// instance at a time; the default handlers come back when it is destroyed.
class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void()> terminate);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  std::function<void()> terminate_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zelmor
