#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "scene/class_info.h"
#include "scene/coordinates.h"
#include "scene/material.h"
#include "scene/mesh_data.h"

namespace zelmor {

// Placement conventions, fixed once for the whole program:
// - right-handed world, Y up; an object looks along its Direction, its own +Z axis;
// - its own X axis is Up x Direction, its own Y axis is Up made perpendicular to Direction;
// - the local matrix maps own coordinates to the parent's: columns X*sx, Y*sy, Z*sz, Position
//   (glm column vectors; the absolute matrix is the parent's absolute matrix times the local one);
// - PitchAngle, TurnAngle and RollAngle turn about the own X, Y and Z axes; a positive angle turns
//   counter-clockwise seen from the positive end of that axis (right-hand rule), in degrees.

class TGLBaseSceneObject;
using ObjectPtr = std::unique_ptr<TGLBaseSceneObject>;

#define ZELMOR_SCENE_CLASS(T)               \
 public:                                    \
  static const ClassInfo& StaticClass();    \
  const ClassInfo& Class() const override { \
    return StaticClass();                   \
  }                                         \
                                            \
 private:

class TGLBaseSceneObject {
 public:
  TGLBaseSceneObject();
  virtual ~TGLBaseSceneObject();
  TGLBaseSceneObject(const TGLBaseSceneObject&) = delete;
  TGLBaseSceneObject& operator=(const TGLBaseSceneObject&) = delete;

  static const ClassInfo& StaticClass();
  virtual const ClassInfo& Class() const { return StaticClass(); }
  std::string_view ClassName() const { return Class().name; }
  bool InheritsFrom(const ClassInfo& c) const { return Class().InheritsFrom(c); }

  // --- identity
  std::string Name;
  std::int32_t Tag = 0;
  float TagFloat = 0;
  bool Visible = true;
  bool ShowAxes = false;

  // --- tree: children in order, owned by their parent
  TGLBaseSceneObject* Parent() const { return parent_; }
  int Count() const { return static_cast<int>(children_.size()); }
  TGLBaseSceneObject& Child(int index) const { return *children_[static_cast<std::size_t>(index)]; }
  const std::vector<ObjectPtr>& Children() const { return children_; }
  int Index() const;  // position among the parent's children, -1 without parent

  // Creates a child of the class and appends it last.
  TGLBaseSceneObject& AddNewChild(const ClassInfo& cls);
  template <class T>
  T& AddNewChild() {
    auto child = std::make_unique<T>();
    T& ref = *child;
    AddChild(std::move(child));
    return ref;
  }
  // Appends an object last; the local transform is kept as it is.
  TGLBaseSceneObject& AddChild(ObjectPtr child);
  // Moves this object to the end of another parent's children; local transform unchanged.
  void MoveTo(TGLBaseSceneObject& newParent);
  // Detaches this object from its parent and hands over its ownership.
  ObjectPtr Detach();
  // Detaches every child at once, in order, and hands over their ownership.
  std::vector<ObjectPtr> DetachAll();
  // Appends detached objects last, in order, at once; local transforms kept.
  void AppendChildren(std::vector<ObjectPtr> children);
  // Inserts an object at a place among the children (clamped to the end); local transform kept.
  TGLBaseSceneObject& InsertChild(ObjectPtr child, int index);
  // Detaches the listed children in one pass over the children, each with the place it had;
  // objects that are not children of this one are passed over.
  std::vector<std::pair<int, ObjectPtr>> DetachChildren(
      const std::vector<TGLBaseSceneObject*>& children);
  // Puts detached children back at their places (ascending places), in one pass.
  void InsertChildren(std::vector<std::pair<int, ObjectPtr>> placed);
  void DeleteChildren();
  // Removes and destroys one child.
  void DeleteChild(TGLBaseSceneObject& child);
  bool IsAncestorOf(const TGLBaseSceneObject& other) const;
  // Depth-first search of the subtree (this object excluded), names compared without case.
  TGLBaseSceneObject* FindChild(std::string_view name) const;

  // --- placement
  TGLCoordinates Position{{0, 0, 0, 1}, TGLCoordinates::Style::Point};
  TGLCoordinates Direction{{0, 0, 1, 0}, TGLCoordinates::Style::Vector};
  TGLCoordinates Up{{0, 1, 0, 0}, TGLCoordinates::Style::Vector};
  TGLCoordinates Scale{{1, 1, 1, 0}, TGLCoordinates::Style::Vector};

  float PitchAngle() const { return pitch_; }
  float TurnAngle() const { return turn_; }
  float RollAngle() const { return roll_; }
  // Turn about the own axis by the difference with the recorded angle, then record the new one.
  void SetPitchAngle(float degrees);
  void SetTurnAngle(float degrees);
  void SetRollAngle(float degrees);
  // Record an angle without turning (streamed values: Direction and Up already carry it).
  void RecordAngles(float pitch, float turn, float roll) {
    pitch_ = pitch;
    turn_ = turn;
    roll_ = roll;
  }
  // Relative rotations about the own current axes; the recorded angles are not changed.
  void Pitch(float degrees);
  void Turn(float degrees);
  void Roll(float degrees);
  // Direction and Up back to the axes, angles to zero; position and scale kept.
  void ResetRotations();

  glm::vec3 RightVector() const;  // own X axis, unit length, in the parent's axes
  glm::mat4 LocalMatrix() const;
  glm::mat4 AbsoluteMatrix() const;
  glm::vec3 AbsolutePosition() const;
  void SetAbsolutePosition(const glm::vec3& p);
  glm::vec3 AbsoluteDirection() const;
  glm::vec3 AbsoluteUp() const;

  // --- shape
  // Half-sizes of the object's own box, without its scale.
  virtual glm::vec3 AxisAlignedHalfSizes() const { return glm::vec3(0.5f); }
  // The drawable triangles of this object in its own frame, shared by equal shapes; null when
  // the object draws no surface.
  virtual std::shared_ptr<const ShapeMesh> Triangulation() const { return nullptr; }

  // Called once all streamed properties are set (resolve derived state).
  virtual void Loaded() {}

 private:
  void RotateAboutOwnAxis(int axis, float degrees);

  TGLBaseSceneObject* parent_ = nullptr;
  std::vector<ObjectPtr> children_;
  float pitch_ = 0, turn_ = 0, roll_ = 0;
};

// An object that carries a material.
class TGLCustomSceneObject : public TGLBaseSceneObject {
  ZELMOR_SCENE_CLASS(TGLCustomSceneObject)
 public:
  TGLMaterial Material;
};

// A plain drawn object (the primitives derive from it).
class TGLSceneObject : public TGLCustomSceneObject {
  ZELMOR_SCENE_CLASS(TGLSceneObject)
};

// Casts by run-time class, like a checked "as".
template <class T>
T* As(TGLBaseSceneObject* o) {
  return o && o->InheritsFrom(T::StaticClass()) ? static_cast<T*>(o) : nullptr;
}
template <class T>
const T* As(const TGLBaseSceneObject* o) {
  return o && o->InheritsFrom(T::StaticClass()) ? static_cast<const T*>(o) : nullptr;
}
template <class T>
bool Is(const TGLBaseSceneObject& o) {
  return o.InheritsFrom(T::StaticClass());
}

}  // namespace zelmor
