#include "views/camera_moves.h"

#include "scene/camera.h"
#include "scene/single_math.h"

namespace zelmor {

float PerspectiveZoomFactor(float dx, float dy) {
  return PowerSingle(0.9f, (dy - dx) / 10.0f);
}

void PerspectiveMouseMove(TGLCamera& camera, int& last_x, int& last_y, int x, int y,
                          MouseButtons buttons) {
  if (!buttons.Left && !buttons.Right && !buttons.Middle) return;
  const float dx = static_cast<float>(last_x - x);
  const float dy = static_cast<float>(last_y - y);
  last_x = x;
  last_y = y;
  if (buttons.Left) {
    camera.MoveAroundTarget(dy, dx);
  } else if (buttons.Right) {
    camera.Position.Scale(PerspectiveZoomFactor(dx, dy));
  } else {
    camera.Position.SetY(camera.Position.AsAffine().y * PerspectiveZoomFactor(dx, dy));
  }
}

void ZoomOrthographic(TGLCamera& camera, float dx, float dy) {
  camera.FocalLength *= PowerSingle(1.1f, (dy - dx) / 10.0f);
}

void PanCamera(TGLCamera& camera, glm::vec3& reference, const glm::vec3& point) {
  if (reference.x * reference.x + reference.y * reference.y + reference.z * reference.z == 0.0f) {
    reference = point;
    return;
  }
  // After the move the grabbed point is under the pointer again: it stays the reference, so
  // the view follows the mouse exactly instead of lagging half a step behind.
  camera.Position.Translate(reference - point);
}

}  // namespace zelmor
