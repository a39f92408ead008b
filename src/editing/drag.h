#pragma once

#include <glm/vec3.hpp>

#include "editing/world_edits.h"

namespace zelmor {

class EditorSession;
class TGLBaseSceneObject;

// The mouse buttons and keys of one mouse event in an orthographic view.
struct MouseState {
  bool left = false, right = false, middle = false;
  bool shift = false, ctrl = false, alt = false;
  bool AnyButton() const { return left || right || middle; }
  // The right button alone, no key and no other button.
  bool RightAlone() const { return right && !left && !middle && !shift && !ctrl && !alt; }
};

// The axis boxes: which rotations a drag may make.
struct AxisLocks {
  bool x = true, y = true, z = true;
};

enum class DragMode { None, Zoom, Pan, Rotate, Scale, Move };

// What one drag step does, in the order of precedence: zoom (right button alone), pan (C held),
// nothing without a selected object, rotate (Ctrl), scale (Shift), move (left button).
DragMode ClassifyDrag(const MouseState& mouse, bool keyC, bool hasSelection);

// The motion of one step, 1 degree per 5 pixels: dx grows when the mouse goes left, dy when it
// goes up.
struct DragDelta {
  float dx = 0, dy = 0;
};
DragDelta StepDelta(int lastX, int lastY, int x, int y);

// The zoom factor of a focal length for a step.
float ZoomFactor(const DragDelta& d);

// Rotation by dragging with Ctrl: with the left button pitch by dx (X box) then turn by dy
// (Y box); without it roll by dx + dy (Z box).
Placement RotatedByDrag(const TGLBaseSceneObject& object, const DragDelta& d, bool left,
                        const AxisLocks& locks);
// Scaling by dragging with Shift: with Alt all axes by 1.1^dy; with the left button x by
// 1.1^-dx and y by 1.1^dy; otherwise z by 1.1^dy.
Placement ScaledByDrag(const TGLBaseSceneObject& object, const DragDelta& d, bool left, bool alt);
// The placement that puts the object's absolute position `delta` further.
Placement MovedBy(const TGLBaseSceneObject& object, const glm::vec3& delta);

// The same applied to the session through the world edits (joining the open transaction).
void RotateMain(EditorSession& session, const DragDelta& d, bool left, const AxisLocks& locks);
void ScaleMain(EditorSession& session, const DragDelta& d, bool left, bool alt);
void MoveSelection(EditorSession& session, const glm::vec3& delta);

}  // namespace zelmor
