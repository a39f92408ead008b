#pragma once

#include <QObject>

#include <set>

namespace zelmor {

// The keys held down right now, for the frame loop's polling: an application-wide event filter
// adds a key on press and removes it on release. When the application loses the focus the set
// is emptied, since the releases that follow go to another program. A key pressed and released
// between two polls still counts once, at the next poll.
class HeldKeySet : public QObject {
 public:
  explicit HeldKeySet(QObject* parent = nullptr);
  ~HeldKeySet() override;

  // Starts watching every event of the application (a QApplication must exist).
  void Install();
  bool IsHeld(int qt_key) const { return held_.contains(qt_key); }
  // Held now, or pressed since the last poll ended.
  bool WasPressed(int qt_key) const { return IsHeld(qt_key) || tapped_.contains(qt_key); }
  // The poll is over (or skipped): taps before it are spent.
  void EndPoll() { tapped_.clear(); }
  bool Empty() const { return held_.empty(); }
  void Clear() {
    held_.clear();
    tapped_.clear();
  }

  // For callers that feed key events themselves (tests).
  void Press(int qt_key) {
    held_.insert(qt_key);
    tapped_.insert(qt_key);
  }
  void Release(int qt_key) { held_.erase(qt_key); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::set<int> held_;
  std::set<int> tapped_;
  bool installed_ = false;
};

}  // namespace zelmor
