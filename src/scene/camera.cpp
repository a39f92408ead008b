/*
 * Gives the camera its streamable properties and its geometry. UpAxis and LookAtPoint feed
 * ViewMatrix, HalfHeightFactor turns focal length and scene scale into the view's half height for
 * ProjectionMatrix, and ScreenToWorld and PixelRay invert both matrices to map window pixels into
 * the world. MoveAroundTarget orbits the camera about its target, or the origin, by setting its
 * absolute position and Direction.
 */
#include "scene/camera.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "scene/property_helpers.h"
#include "scene/single_math.h"

namespace zelmor {

namespace {
constexpr std::array<std::string_view, 2> kCameraStyleNames{"csPerspective", "csOrthogonal"};
// Focal length of a camera whose picture is 24 units high at distance focal length: a 50 unit
// focal length sees about 27 degrees vertically.
constexpr float kFilmHalfHeight = 12.0f;
// Orthographic views show 100 / (FocalLength * SceneScale) world units across their height.
constexpr float kOrthoHalfHeight = 50.0f;
}  // namespace

const ClassInfo& TGLCamera::StaticClass() {
  using T = TGLCamera;
  static const ClassInfo info{
      "TGLCamera",
      &TGLBaseSceneObject::StaticClass(),
      [] { return ObjectPtr(std::make_unique<T>()); },
      {props::Enum<T>(
           "CameraStyle", kCameraStyleNames, [](T & o) -> auto& { return o.CameraStyle; }),
       props::Float<T>(
           "FocalLength", [](T & o) -> auto& { return o.FocalLength; }),
       props::Float<T>(
           "SceneScale", [](T & o) -> auto& { return o.SceneScale; }),
       props::Float<T>(
           "DepthOfView", [](T & o) -> auto& { return o.DepthOfView; }),
       {"TargetObject", PropertyInfo::Kind::Identifier,
        [](const TGLBaseSceneObject& o) {
          const auto& c = static_cast<const T&>(o);
          // A linked target streams under its current name, otherwise the stored name is used, and
          // an empty name streams as nil.
          std::string name = c.TargetObject ? c.TargetObject->Name : c.TargetObjectName;
          return name.empty() ? StreamValue::Nil() : StreamValue::Identifier(name);
        },
        [](TGLBaseSceneObject& o, const StreamValue& v) {
          // The setter records only the name and leaves TargetObject as it is; nil clears the
          // name, and any other value kind is refused.
          auto& c = static_cast<T&>(o);
          if (v.kind == ValueKind::Nil) {
            c.TargetObjectName.clear();
          } else if (v.kind == ValueKind::Ident) {
            c.TargetObjectName = v.text;
          } else {
            throw std::invalid_argument("expected an identifier");
          }
        }}}};
  return info;
}

glm::vec3 TGLCamera::UpAxis() const {
  // The Up vector as assigned, not re-made perpendicular to Direction: orbiting must not tilt it.
  glm::vec3 up = Up.AsAffine();
  // Carried as a direction (w = 0) by the parent's matrix, so the parent's translation does not
  // move it and the result is in world axes.
  if (Parent()) up = glm::vec3(Parent()->AbsoluteMatrix() * glm::vec4(up, 0));
  return glm::length(up) > 0 ? glm::normalize(up) : glm::vec3(0, 1, 0);
}

void TGLCamera::MoveAroundTarget(float pitchDegrees, float turnDegrees) {
  glm::vec3 target = TargetObject ? TargetObject->AbsolutePosition() : glm::vec3(0);
  glm::vec3 offset = AbsolutePosition() - target;
  float distance = glm::length(offset);
  // A camera sitting on its target has no direction to orbit along.
  if (distance <= 0) return;
  glm::vec3 up = UpAxis();

  // Pitch: change the angle between up and the offset, held away from both poles.
  glm::vec3 along = offset / distance;
  // Angle from up to the offset: 0 straight above the target, pi/2 level with it. A positive pitch
  // lowers the angle, lifting the camera toward up.
  float angle = std::acos(std::clamp(glm::dot(along, up), -1.0f, 1.0f));
  float newAngle = std::clamp(angle - pitchDegrees * kDegToRad, 0.025f, 3.14159265f - 0.025f);
  glm::vec3 horizontal = along - glm::dot(along, up) * up;
  // When the offset lies along up it has no horizontal part, so the right vector or, failing that,
  // the z axis supplies one.
  if (glm::length(horizontal) < 1e-6f) horizontal = glm::cross(up, RightVector());
  if (glm::length(horizontal) < 1e-6f) horizontal = glm::vec3(0, 0, 1);
  horizontal = glm::normalize(horizontal);
  glm::vec3 pitched = distance * (std::cos(newAngle) * up + std::sin(newAngle) * horizontal);

  // Turn: right-hand rotation about the up axis.
  float t = turnDegrees * kDegToRad;
  // Rodrigues rotation of the pitched offset about the unit up axis; both steps keep the length at
  // distance.
  glm::vec3 turned = pitched * std::cos(t) + glm::cross(up, pitched) * std::sin(t) +
                     up * glm::dot(up, pitched) * (1 - std::cos(t));

  SetAbsolutePosition(target + turned);
  glm::vec3 look = -turned / distance;
  glm::vec3 local = look;
  if (Parent()) {
    // Direction is held in the parent's axes, so the world look vector is carried back by the
    // inverse parent matrix.
    glm::mat4 inv = glm::inverse(Parent()->AbsoluteMatrix());
    local = glm::vec3(inv * glm::vec4(look, 0));
  }
  Direction.SetPoint(glm::normalize(local));
}

glm::vec3 TGLCamera::LookAtPoint() const {
  if (TargetObject) return TargetObject->AbsolutePosition();
  return AbsolutePosition() + AbsoluteDirection();
}

glm::mat4 TGLCamera::ViewMatrix() const {
  glm::vec3 eye = AbsolutePosition();
  glm::vec3 center = LookAtPoint();
  // When eye and look point coincide, the camera looks down -z so that lookAt gets a direction.
  if (glm::length(center - eye) < 1e-12f) center = eye + glm::vec3(0, 0, -1);
  glm::vec3 up = UpAxis();
  glm::vec3 forward = glm::normalize(center - eye);
  // lookAt needs an up that is not parallel to the view, so when looking along up the z axis is
  // used instead, its sign taken from forward.y.
  if (glm::length(glm::cross(forward, up)) < 1e-6f) up = glm::vec3(0, 0, forward.y > 0 ? 1 : -1);
  return glm::lookAt(eye, center, up);
}

float TGLCamera::HalfHeightFactor() const {
  // A larger product zooms in, and the floor keeps zero or negative values from dividing by zero.
  // Orthographic with FocalLength 50 and SceneScale 1 gives half height 1, showing two world units
  // across the height.
  float zoom = std::max(FocalLength * SceneScale, 1e-6f);
  return CameraStyle == TGLCameraStyle::csPerspective ? kFilmHalfHeight / zoom
                                                      : kOrthoHalfHeight / zoom;
}

glm::mat4 TGLCamera::ProjectionMatrix(float viewportWidth, float viewportHeight) const {
  float aspect = viewportHeight > 0 ? viewportWidth / viewportHeight : 1.0f;
  float h = HalfHeightFactor();
  // The far plane is at least twice the near plane, so a zero or tiny DepthOfView still gives a
  // usable depth range.
  float farPlane = std::max(DepthOfView, NearPlane * 2);
  // h is a ratio of half height to distance, so the perspective window is scaled by NearPlane to
  // give its extent on the near plane.
  if (CameraStyle == TGLCameraStyle::csPerspective)
    return glm::frustum(-h * aspect * NearPlane, h * aspect * NearPlane, -h * NearPlane,
                        h * NearPlane, NearPlane, farPlane);
  return glm::ortho(-h * aspect, h * aspect, -h, h, NearPlane, farPlane);
}

glm::vec3 TGLCamera::ScreenToWorld(float x, float y, float depth, float viewportWidth,
                                   float viewportHeight) const {
  glm::vec4 viewport(0, 0, viewportWidth, viewportHeight);
  // Window y runs down from the top while OpenGL's runs up from the bottom, hence the flip.
  glm::vec3 window(x, viewportHeight - y, depth);
  return glm::unProject(window, ViewMatrix(), ProjectionMatrix(viewportWidth, viewportHeight),
                        viewport);
}

Ray TGLCamera::PixelRay(float x, float y, float viewportWidth, float viewportHeight) const {
  // Depths 0 and 1 are the near and far planes; their difference gives the ray direction, with -z
  // used when it is zero.
  glm::vec3 nearPoint = ScreenToWorld(x, y, 0, viewportWidth, viewportHeight);
  glm::vec3 farPoint = ScreenToWorld(x, y, 1, viewportWidth, viewportHeight);
  glm::vec3 d = farPoint - nearPoint;
  return {nearPoint, glm::length(d) > 0 ? glm::normalize(d) : glm::vec3(0, 0, -1)};
}

}  // namespace zelmor
