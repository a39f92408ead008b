/*
 * Turns mouse drags in the orthographic views into edits. ClassifyDrag picks the mode, StepDelta
 * turns pixel motion into degrees, and the Rotated, Scaled and Moved functions work out a new
 * Placement without touching the object. RotateMain, ScaleMain and MoveSelection then pass those
 * placements to the session's world edits.
 */
#include "editing/drag.h"
#include "editing/session_writes.h"

#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/mat4x4.hpp>

#include "editing/editor_session.h"
#include "scene/scene_object.h"

namespace zelmor {

DragMode ClassifyDrag(const MouseState& mouse, bool keyC, bool hasSelection) {
  if (!mouse.AnyButton()) return DragMode::None;
  // Tested before the selection check, so zoom and pan work with nothing selected. Right button
  // plus Ctrl is not RightAlone and, with a selection, gives Rotate.
  if (mouse.RightAlone()) return DragMode::Zoom;
  if (keyC) return DragMode::Pan;
  if (!hasSelection) return DragMode::None;
  if (mouse.ctrl) return DragMode::Rotate;
  if (mouse.shift) return DragMode::Scale;
  if (mouse.left) return DragMode::Move;
  return DragMode::None;
}

DragDelta StepDelta(int lastX, int lastY, int x, int y) {
  // Example: from (100, 50) to (90, 60), dx = 10/5 = 2 and dy = -10/5 = -2.
  return {static_cast<float>(lastX - x) / 5.0f, static_cast<float>(lastY - y) / 5.0f};
}

float ZoomFactor(const DragDelta& d) {
  // Example: dy - dx = 10 gives 1.1, and -10 gives about 0.909.
  return std::pow(1.1f, (d.dy - d.dx) / 10.0f);
}

namespace {

// A stand-in object: the rotation arithmetic stays the scene layer's.
class Scratch : public TGLBaseSceneObject {};

}  // namespace

Placement RotatedByDrag(const TGLBaseSceneObject& object, const DragDelta& d, bool left,
                        const AxisLocks& locks) {
  Scratch s;
  // The rotation is made on a copy of the placement and read back, so the object itself stays
  // unchanged until SetPlacement.
  Placement::Of(object).ApplyTo(s);
  if (left) {
    if (locks.x) s.Pitch(d.dx);
    if (locks.y) s.Turn(d.dy);
  } else if (locks.z) {
    s.Roll(d.dx + d.dy);
  }
  return Placement::Of(s);
}

Placement ScaledByDrag(const TGLBaseSceneObject& object, const DragDelta& d, bool left, bool alt) {
  Placement p = Placement::Of(object);
  if (alt) {
    // Example: dy = 2 scales every axis by 1.21. A negative dy shrinks, and the factor never
    // reaches zero.
    const float f = std::pow(1.1f, d.dy);
    p.scale.x *= f;
    p.scale.y *= f;
    p.scale.z *= f;
  } else if (left) {
    p.scale.x *= std::pow(1.1f, -d.dx);
    p.scale.y *= std::pow(1.1f, d.dy);
  } else {
    p.scale.z *= std::pow(1.1f, d.dy);
  }
  return p;
}

Placement MovedBy(const TGLBaseSceneObject& object, const glm::vec3& delta) {
  Placement p = Placement::Of(object);
  const glm::vec3 target = object.AbsolutePosition() + delta;
  glm::vec3 local = target;
  if (const TGLBaseSceneObject* parent = object.Parent())
    local = glm::vec3(glm::inverse(parent->AbsoluteMatrix()) * glm::vec4(target, 1.0f));
  p.position = glm::vec4(local, 1.0f);
  return p;
}

void RotateMain(EditorSession& session, const DragDelta& d, bool left, const AxisLocks& locks) {
  if (TGLBaseSceneObject* main = Write(session).Selected().Main())
    SetPlacement(session, *main, RotatedByDrag(*main, d, left, locks));
}

void ScaleMain(EditorSession& session, const DragDelta& d, bool left, bool alt) {
  if (TGLBaseSceneObject* main = Write(session).Selected().Main())
    SetPlacement(session, *main, ScaledByDrag(*main, d, left, alt));
}

void MoveSelection(EditorSession& session, const glm::vec3& delta) {
  const auto& selected = Write(session).Selected().Objects();
  if (selected.empty()) return;
  std::vector<std::pair<TGLBaseSceneObject*, Placement>> changes;
  changes.reserve(selected.size());
  // The selected objects share one parent: its inverse is worked out once.
  const TGLBaseSceneObject* parent = selected.front()->Parent();
  const glm::mat4 toLocal = parent ? glm::inverse(parent->AbsoluteMatrix()) : glm::mat4(1.0f);
  for (TGLBaseSceneObject* o : selected) {
    Placement p = Placement::Of(*o);
    // An object with a different parent than the first cannot use the shared inverse and goes
    // through MovedBy.
    if (o->Parent() == parent) {
      const glm::vec3 target = o->AbsolutePosition() + delta;
      p.position = glm::vec4(glm::vec3(toLocal * glm::vec4(target, 1.0f)), 1.0f);
    } else {
      p = MovedBy(*o, delta);
    }
    changes.emplace_back(o, p);
  }
  // One call for all objects, so the whole move is a single write to the session.
  SetPlacements(session, changes);
}

}  // namespace zelmor
