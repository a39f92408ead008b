#pragma once

#include <optional>

#include <glm/vec3.hpp>

#include "editing/history.h"

namespace zelmor {

class EditorSession;
class TGLBaseSceneObject;

// What the properties dialog does to the main selected object: every change at once through
// the world edits, inside one transaction opened with the dialog. Ok makes it one undo step;
// Cancel (or the end of the scope without Ok) puts every value of the opening back exactly and
// leaves no step.
class PropertiesSession {
 public:
  // The session must have a main selected object.
  explicit PropertiesSession(EditorSession& session);
  ~PropertiesSession();
  PropertiesSession(const PropertiesSession&) = delete;
  PropertiesSession& operator=(const PropertiesSession&) = delete;

  TGLBaseSceneObject& Object() const { return object_; }
  // The angles of the opening (pitch, turn, roll), brought into [0, 360).
  const glm::vec3& OpeningAngles() const { return angles_; }

  // axis 0 pitch, 1 turn, 2 roll: the object turns about its own axis to the angle.
  void SetAngle(int axis, float degrees);
  void SetPosition(int axis, float value);
  void SetScale(int axis, float value);
  // Rebuilds the orientation from the three angles in the order pitch, turn, roll.
  void ResetRotations();
  // The world-axis extents of the object with its children; none for a flat box.
  std::optional<glm::vec3> Dimensions() const;

  void Ok();
  void Cancel();

 private:
  template <class F>
  void Change(F&& f);

  EditorSession& session_;
  TGLBaseSceneObject& object_;
  glm::vec3 angles_;
  Transaction step_;
};

// An angle in degrees brought into [0, 360).
float NormalizedAngle(float degrees);
// round(v * 1000) / 1000, halves to even: what the dialog's number fields show.
double RoundedToThousandths(double value);

}  // namespace zelmor
