#pragma once

#include <functional>

namespace zelmor {

class EditorSession;

// Sets the busy flag and shows the hourglass for the lifetime of a scope; puts both back as they
// were on every exit, errors included.
class BusyGuard {
 public:
  explicit BusyGuard(EditorSession& session);
  ~BusyGuard();
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  EditorSession& session_;
  bool was_;
};

}  // namespace zelmor
