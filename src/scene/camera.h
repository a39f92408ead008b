#pragma once

#include <string>

#include <glm/mat4x4.hpp>

#include "scene/scene_object.h"

namespace zelmor {

enum class TGLCameraStyle : unsigned char { csPerspective, csOrthogonal };

// A ray in world coordinates (direction of unit length).
struct Ray {
  glm::vec3 origin{0};
  glm::vec3 direction{0, 0, -1};
};

class TGLCamera : public TGLBaseSceneObject {
  ZELMOR_SCENE_CLASS(TGLCamera)
 public:
  TGLCameraStyle CameraStyle = TGLCameraStyle::csPerspective;
  float FocalLength = 50;
  float SceneScale = 1;
  float DepthOfView = 100;
  float NearPlane = 0.1f;
  // The object the camera always looks at (not owned); its name is what streams.
  TGLBaseSceneObject* TargetObject = nullptr;
  std::string TargetObjectName;

  // Orbits around the target: pitch brings the camera towards its up axis, turn rotates about
  // it; the distance is kept and the angle between up and the camera's offset from the target
  // stays within [0.025, pi - 0.025] radians.
  void MoveAroundTarget(float pitchDegrees, float turnDegrees);

  // The unit up axis in world coordinates, as assigned.
  glm::vec3 UpAxis() const;
  // The point looked at in world coordinates (the target, else along the direction).
  glm::vec3 LookAtPoint() const;
  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix(float viewportWidth, float viewportHeight) const;
  // Visible half-height in world units at unit distance (perspective) or in total (orthographic).
  float HalfHeightFactor() const;

  // World point under the viewer pixel (x, y from the top-left corner) at a depth in [0, 1]
  // of the depth range (0 = near plane).
  glm::vec3 ScreenToWorld(float x, float y, float depth, float viewportWidth,
                          float viewportHeight) const;
  // The pick ray through a viewer pixel.
  Ray PixelRay(float x, float y, float viewportWidth, float viewportHeight) const;
};

}  // namespace zelmor
