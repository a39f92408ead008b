/*
 * Backs the properties dialog. A PropertiesSession binds to the main selected object, keeps its
 * opening angles brought into [0, 360), and opens a Transaction that Ok commits and Cancel or the
 * destructor rolls back. Every setter goes through Change: a lambda modifies the object directly,
 * the result is read back as a Placement, the old placement is restored, and the new one is
 * recorded through SetPlacement only when it differs.
 */
#include "editing/properties_commands.h"
#include "editing/session_writes.h"

#include <cmath>

#include "editing/editor_session.h"
#include "editing/world_edits.h"
#include "scene/bounding_box.h"
#include "settings/language_texts.h"

namespace zelmor {

float NormalizedAngle(float degrees) {
  // NaN and infinities give 0; an infinite value would otherwise keep the loops below running
  // forever. Examples: -30 gives 330, 720 gives 0.
  if (!std::isfinite(degrees)) return 0;
  while (degrees >= 360) degrees -= 360;
  while (degrees < 0) degrees += 360;
  return degrees;
}

double RoundedToThousandths(double value) {
  // std::nearbyint uses the current rounding mode, which by default sends halves to the even
  // neighbour.
  return std::nearbyint(value * 1000.0) / 1000.0;
}

PropertiesSession::PropertiesSession(EditorSession& session)
    : session_(session),
      object_(*Write(session).Selected().Main()),
      angles_(NormalizedAngle(object_.PitchAngle()), NormalizedAngle(object_.TurnAngle()),
              NormalizedAngle(object_.RollAngle())),
      step_(session.Undo(), StripAmpersands(session.Text().TextAtPath("popup\\Properties"))) {}

PropertiesSession::~PropertiesSession() {
  // Without Ok, leaving the scope undoes every change made through the session.
  if (step_.Open()) step_.Rollback();
}

// The change is made on the object, read back as a placement and recorded as one.
template <class F>
void PropertiesSession::Change(F&& f) {
  const Placement before = Placement::Of(object_);
  f(object_);
  const Placement after = Placement::Of(object_);
  // The object goes back to `before` so that SetPlacement applies `after` itself and records it;
  // an unchanged result records nothing.
  before.ApplyTo(object_);
  if (after != before) SetPlacement(session_, object_, after);
}

void PropertiesSession::SetAngle(int axis, float degrees) {
  Change([&](TGLBaseSceneObject& o) {
    if (axis == 0) o.SetPitchAngle(degrees);
    if (axis == 1) o.SetTurnAngle(degrees);
    if (axis == 2) o.SetRollAngle(degrees);
  });
}

void PropertiesSession::SetPosition(int axis, float value) {
  Change([&](TGLBaseSceneObject& o) {
    glm::vec4 p = o.Position.AsVector();
    p[axis] = value;
    o.Position.SetVector(p);
  });
}

void PropertiesSession::SetScale(int axis, float value) {
  Change([&](TGLBaseSceneObject& o) {
    glm::vec4 s = o.Scale.AsVector();
    s[axis] = value;
    o.Scale.SetVector(s);
  });
}

void PropertiesSession::ResetRotations() {
  Change([](TGLBaseSceneObject& o) {
    // The three angles are read before the reset and reapplied in the order pitch, turn, roll.
    const float pitch = o.PitchAngle(), turn = o.TurnAngle(), roll = o.RollAngle();
    o.ResetRotations();
    o.SetPitchAngle(pitch);
    o.SetTurnAngle(turn);
    o.SetRollAngle(roll);
  });
}

std::optional<glm::vec3> PropertiesSession::Dimensions() const {
  const BoundingBox own = BoxWithChildren(object_);
  // A box whose z extent is not positive has no dimensions; the negated test also rejects NaN
  // bounds.
  if (!(own.min.z < own.max.z)) return std::nullopt;
  // Transforming the local box by the absolute matrix gives the extents along the world axes.
  return Transformed(own, object_.AbsoluteMatrix()).Size();
}

void PropertiesSession::Ok() {
  step_.Commit();
}

void PropertiesSession::Cancel() {
  step_.Rollback();
}

}  // namespace zelmor
