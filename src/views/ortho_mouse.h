#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "editing/drag.h"

class QMouseEvent;

namespace zelmor {

class EditorSession;
class SceneViewer;
class Transaction;

// The mouse of the four orthographic views: a click selects, a drag zooms, pans, turns, scales
// or moves. A drag from press to release is one undo step.
class OrthoMouse {
 public:
  // `axes` reads the axis boxes at the moment of a turn.
  OrthoMouse(EditorSession& session, std::function<AxisLocks()> axes);
  ~OrthoMouse();
  OrthoMouse(const OrthoMouse&) = delete;
  OrthoMouse& operator=(const OrthoMouse&) = delete;

  void Down(SceneViewer& viewer, const QMouseEvent& event);
  void Move(SceneViewer& viewer, const QMouseEvent& event);
  void Up(SceneViewer& viewer, const QMouseEvent& event);

  // The scene menu may open at the release: nothing moved with a button held since the press.
  bool MenuAutoPopup() const { return menuAutoPopup_; }
  // The world point under a viewer pixel, or the null point when nothing is selected and C is
  // not held.
  glm::vec3 PointMonde(SceneViewer& viewer, int x, int y) const;

 private:
  void EndDrag();

  EditorSession& session_;
  std::function<AxisLocks()> axes_;
  std::unique_ptr<Transaction> drag_;
  bool menuAutoPopup_ = false;
};

}  // namespace zelmor
