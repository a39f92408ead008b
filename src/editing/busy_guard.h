#pragma once

#include <functional>

namespace zelmor {

class EditorSession;

// Why the editor is busy: a command runs, or the editor rests while the user is elsewhere.
enum class BusyReason { kCommand, kResting };

// Holds the busy flag and shows the hourglass for the lifetime of a scope; both end with the last
// guard, whatever order guards end in, errors included.
class BusyGuard {
 public:
  explicit BusyGuard(EditorSession& session, BusyReason reason = BusyReason::kCommand);
  ~BusyGuard();
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  EditorSession& session_;
  BusyReason reason_;
};

}  // namespace zelmor
