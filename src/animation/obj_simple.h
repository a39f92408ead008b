#pragma once

#include <vector>

#include <glm/vec4.hpp>

#include "scene/scene_object.h"

namespace zelmor {

// Imported model containers and meshes are animated as a whole: their children get no states.
bool AnimatedAsWhole(const TGLBaseSceneObject& object);

// The state of one scene object and of its sub-objects in a keyframe.
class TObjSimple {
 public:
  glm::vec4 Position{0.0f};
  glm::vec4 Direction{0.0f};
  glm::vec4 Up{0.0f};
  glm::vec4 Scale{0.0f};
  // Front diffuse colour and its alpha; zero for objects without a material.
  glm::vec4 Couleur{0.0f};
  double Transparence = 0.0;
  // States of the object's children, in the order of its children at capture time.
  std::vector<TObjSimple> Children;
  // The object this state belongs to; not owned. It must outlive the state or be forgotten
  // (TObjAnimations::ForgetObject) before it is destroyed.
  TGLBaseSceneObject* SceneObject = nullptr;

  // Replaces the state and its children by the current state of SceneObject.
  void Capture();
  void CaptureFrom(TGLBaseSceneObject& object);
  // Sets the state on SceneObject and, recursively, on its children.
  void Apply() const;
  void CopyTo(TObjSimple& target) const { target = *this; }

  // current + (target - current) * factor, field by field; the target's children are matched
  // to the current state's children by their objects' names, and a target child without a
  // match is skipped.
  static TObjSimple Blend(const TObjSimple& current, const TObjSimple& target, float factor);

  // Capture, Blend and Apply in one step, straight on the objects and without building the
  // intermediate states: moves the state's objects by `factor` of the way towards it.
  void MoveObjectsTowards(float factor) const;

  // Number of states in this subtree, this one included.
  std::size_t StateCount() const;
};

}  // namespace zelmor
