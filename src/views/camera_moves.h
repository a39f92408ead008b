#pragma once

#include <glm/vec3.hpp>

namespace zelmor {

class TGLCamera;

// Mouse buttons held during a move, as the views see them.
struct MouseButtons {
  bool Left = false;
  bool Right = false;
  bool Middle = false;
};

// The perspective view's drag step from the last mouse position to (x, y): the left button
// orbits around the target (pitch by the upward move, turn by the leftward move, in degrees), else
// the right button moves the camera along the line through the origin by PerspectiveZoomFactor,
// else the middle button scales only its height. The last position becomes (x, y) whenever a
// button is held.
void PerspectiveMouseMove(TGLCamera& camera, int& last_x, int& last_y, int x, int y,
                          MouseButtons buttons);

// 0.9 ^ ((dy - dx) / 10): moving up or right brings the camera closer.
float PerspectiveZoomFactor(float dx, float dy);

// The orthographic zoom: FocalLength times 1.1 ^ ((dy - dx) / 10), with dx and dy the mouse move
// divided by 5 (growing when the mouse goes left and up).
void ZoomOrthographic(TGLCamera& camera, float dx, float dy);

// The orthographic pan: the camera moves by reference - point, which brings the grabbed
// reference point back under the pointer; while the reference is the null point it only
// becomes the point.
void PanCamera(TGLCamera& camera, glm::vec3& reference, const glm::vec3& point);

}  // namespace zelmor
