/*
 * Implements the scene object tree and placement. Each class description is built once in a
 * function-local static and links to its parent class's description. Each one holds a property
 * table built with the props helpers, and only TGLSceneObject supplies a creator. Children are
 * owned through unique pointers, kept in order, and each tree operation keeps every child's
 * parent_ pointer in step with the vector that holds it. Placement rebuilds orthonormal own axes
 * from Direction and Up on each call, forms the local matrix from them, and composes absolute
 * matrices by walking up the parents.
 */
#include "scene/scene_object.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "base/text.h"
#include "scene/property_helpers.h"
#include "scene/single_math.h"

namespace zelmor {

namespace {

using B = TGLBaseSceneObject;

// Base property table. The four coordinate fields are stored as 16-byte binary values under their
// stream names.
std::vector<PropertyInfo> BaseProperties() {
  std::vector<PropertyInfo> p;
  p.push_back(props::Coordinates<B>(
      "Position.Coordinates", [](B & o) -> auto& { return o.Position; }));
  p.push_back(props::Coordinates<B>(
      "Direction.Coordinates", [](B & o) -> auto& { return o.Direction; }));
  p.push_back(props::Coordinates<B>(
      "Up.Coordinates", [](B & o) -> auto& { return o.Up; }));
  p.push_back(props::Coordinates<B>(
      "Scale.Coordinates", [](B & o) -> auto& { return o.Scale; }));
  // Angles are only recorded: Direction and Up already carry the orientation.
  p.push_back({"PitchAngle", PropertyInfo::Kind::Float,
               [](const B& o) { return StreamValue::Float(o.PitchAngle()); },
               [](B& o, const StreamValue& v) {
                 // Setting one angle re-records all three, passing the other two through
                 // unchanged.
                 o.RecordAngles(static_cast<float>(v.AsReal()), o.TurnAngle(), o.RollAngle());
               }});
  p.push_back({"TurnAngle", PropertyInfo::Kind::Float,
               [](const B& o) { return StreamValue::Float(o.TurnAngle()); },
               [](B& o, const StreamValue& v) {
                 o.RecordAngles(o.PitchAngle(), static_cast<float>(v.AsReal()), o.RollAngle());
               }});
  p.push_back({"RollAngle", PropertyInfo::Kind::Float,
               [](const B& o) { return StreamValue::Float(o.RollAngle()); },
               [](B& o, const StreamValue& v) {
                 o.RecordAngles(o.PitchAngle(), o.TurnAngle(), static_cast<float>(v.AsReal()));
               }});
  p.push_back(props::Boolean<B>(
      "ShowAxes", [](B & o) -> auto& { return o.ShowAxes; }));
  p.push_back(props::Boolean<B>(
      "Visible", [](B & o) -> auto& { return o.Visible; }));
  p.push_back(props::Integer<B>(
      "Tag", [](B & o) -> auto& { return o.Tag; }));
  p.push_back(props::Float<B>(
      "TagFloat", [](B & o) -> auto& { return o.TagFloat; }));
  return p;
}

using C = TGLCustomSceneObject;

// These entries downcast to TGLCustomSceneObject, so they must only be applied to objects of that
// class or its descendants.
std::vector<PropertyInfo> MaterialProperties() {
  std::vector<PropertyInfo> p;
  p.push_back(props::Color<C>(
      "Material.FrontProperties.Ambient.Color",
      [](C & o) -> auto& { return o.Material.FrontProperties.Ambient; }));
  p.push_back(props::Color<C>(
      "Material.FrontProperties.Diffuse.Color",
      [](C & o) -> auto& { return o.Material.FrontProperties.Diffuse; }));
  p.push_back(props::Color<C>(
      "Material.FrontProperties.Emission.Color",
      [](C & o) -> auto& { return o.Material.FrontProperties.Emission; }));
  // The enum names come from tables indexed by the enum's numeric value; a stream name not in the
  // table throws.
  p.push_back(props::Enum<C>(
      "Material.BlendingMode", kBlendingModeNames,
      [](C & o) -> auto& { return o.Material.BlendingMode; }));
  p.push_back(props::Boolean<C>(
      "Material.Texture.Disabled", [](C & o) -> auto& { return o.Material.Texture.Disabled; }));
  p.push_back(props::Enum<C>(
      "Material.Texture.TextureMode", kTextureModeNames,
      [](C & o) -> auto& { return o.Material.Texture.TextureMode; }));
  p.push_back(props::Enum<C>(
      "Material.Texture.ImageAlpha", kImageAlphaNames,
      [](C & o) -> auto& { return o.Material.Texture.ImageAlpha; }));
  p.push_back(props::Text<C>(
      "Material.Texture.Image.PictureFileName",
      [](C & o) -> auto& { return o.Material.Texture.PictureFileName; }));
  return p;
}

}  // namespace

const ClassInfo& TGLBaseSceneObject::StaticClass() {
  // Built once, on first call; function-local static initialization is thread-safe, so concurrent
  // first calls share one instance.
  static const ClassInfo info{"TGLBaseSceneObject", nullptr, nullptr, BaseProperties()};
  return info;
}

const ClassInfo& TGLCustomSceneObject::StaticClass() {
  static const ClassInfo info{"TGLCustomSceneObject", &TGLBaseSceneObject::StaticClass(), nullptr,
                              MaterialProperties()};
  return info;
}

// The only class here with a creator function; its own property list is empty, and the base and
// material entries sit in its ancestors' descriptions.
const ClassInfo& TGLSceneObject::StaticClass() {
  static const ClassInfo info{"TGLSceneObject",
                              &TGLCustomSceneObject::StaticClass(),
                              [] { return ObjectPtr(std::make_unique<TGLSceneObject>()); },
                              {}};
  return info;
}

TGLBaseSceneObject::TGLBaseSceneObject() = default;

TGLBaseSceneObject::~TGLBaseSceneObject() {
  // Children first, from the last, so that no child outlives its parent's bookkeeping.
  while (!children_.empty()) children_.pop_back();
}

// Linear scan of the parent's children by address; it also returns -1 if this object is not found
// among them.
int TGLBaseSceneObject::Index() const {
  if (!parent_) return -1;
  const auto& siblings = parent_->children_;
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

TGLBaseSceneObject& TGLBaseSceneObject::AddNewChild(const ClassInfo& cls) {
  return AddChild(cls.create());
}

// Takes ownership and overwrites parent_ without touching any former parent, so the child must
// already be detached.
TGLBaseSceneObject& TGLBaseSceneObject::AddChild(ObjectPtr child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

// Finds itself by address among its siblings, moves its own owner out, then erases the empty slot;
// from then on the returned pointer keeps the object alive.
ObjectPtr TGLBaseSceneObject::Detach() {
  if (!parent_) return nullptr;
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [this](const ObjectPtr& p) { return p.get() == this; });
  ObjectPtr self = std::move(*it);
  siblings.erase(it);
  parent_ = nullptr;
  return self;
}

// Clears the parent links first, then swaps the whole vector out, leaving this object childless in
// one step.
std::vector<ObjectPtr> TGLBaseSceneObject::DetachAll() {
  for (ObjectPtr& child : children_) child->parent_ = nullptr;
  return std::exchange(children_, {});
}

// When there are no children yet, the incoming vector is taken over whole; otherwise its elements
// are moved in after the existing ones.
void TGLBaseSceneObject::AppendChildren(std::vector<ObjectPtr> children) {
  for (ObjectPtr& child : children) child->parent_ = this;
  if (children_.empty()) {
    children_ = std::move(children);
    return;
  }
  children_.insert(children_.end(), std::make_move_iterator(children.begin()),
                   std::make_move_iterator(children.end()));
}

// A negative index becomes 0 and an index that is too large becomes the end: -2 inserts first, and
// 10 with three children appends.
TGLBaseSceneObject& TGLBaseSceneObject::InsertChild(ObjectPtr child, int index) {
  child->parent_ = this;
  const auto place =
      std::clamp<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), 0, children_.size());
  auto it =
      children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(place), std::move(child));
  return **it;
}

// Each pair records the child's place in the old order, in ascending order, which is the form
// InsertChildren needs to undo it. Example: from A B C D, removing B and D yields (1,B) and (3,D)
// and leaves A C.
std::vector<std::pair<int, ObjectPtr>> TGLBaseSceneObject::DetachChildren(
    const std::vector<TGLBaseSceneObject*>& children) {
  std::vector<std::pair<int, ObjectPtr>> detached;
  if (children.empty()) return detached;
  // A set lookup keeps the pass linear; duplicate entries collapse, and pointers that are not
  // children never match.
  const std::unordered_set<const TGLBaseSceneObject*> wanted(children.begin(), children.end());
  std::vector<ObjectPtr> kept;
  kept.reserve(children_.size());
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (wanted.count(children_[i].get())) {
      children_[i]->parent_ = nullptr;
      detached.emplace_back(static_cast<int>(i), std::move(children_[i]));
    } else {
      kept.push_back(std::move(children_[i]));
    }
  }
  children_ = std::move(kept);
  return detached;
}

// Merges in one pass: before each placed child, old children are moved over until merged reaches
// its index. Putting (1,B) and (3,D) back into A C gives A, B, C, D. An index past the end simply
// appends.
void TGLBaseSceneObject::InsertChildren(std::vector<std::pair<int, ObjectPtr>> placed) {
  if (placed.empty()) return;
  std::vector<ObjectPtr> merged;
  merged.reserve(children_.size() + placed.size());
  auto old = children_.begin();
  for (auto& [index, child] : placed) {
    while (static_cast<int>(merged.size()) < index && old != children_.end())
      merged.push_back(std::move(*old++));
    child->parent_ = this;
    merged.push_back(std::move(child));
  }
  while (old != children_.end()) merged.push_back(std::move(*old++));
  children_ = std::move(merged);
}

void TGLBaseSceneObject::MoveTo(TGLBaseSceneObject& newParent) {
  // Refuses a move into itself or into its own subtree, either of which would form a cycle.
  // Without a current parent nothing happens, since Detach then returns null.
  if (&newParent == this || IsAncestorOf(newParent)) return;
  ObjectPtr self = Detach();
  if (self) newParent.AddChild(std::move(self));
}

// Pops from the back, so the last child is destroyed first, as in the destructor.
void TGLBaseSceneObject::DeleteChildren() {
  while (!children_.empty()) children_.pop_back();
}

void TGLBaseSceneObject::DeleteChild(TGLBaseSceneObject& child) {
  // Only a direct child is affected; a grandchild or an unrelated object is left alone. The reset
  // destroys the detached subtree.
  if (child.parent_ == this) child.Detach().reset();
}

// Starts from other's parent, so an object is never its own ancestor.
bool TGLBaseSceneObject::IsAncestorOf(const TGLBaseSceneObject& other) const {
  for (const TGLBaseSceneObject* p = other.parent_; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

TGLBaseSceneObject* TGLBaseSceneObject::FindChild(std::string_view name) const {
  // Iterative, so deep trees cannot exhaust the stack.
  std::vector<const TGLBaseSceneObject*> stack{this};
  while (!stack.empty()) {
    const TGLBaseSceneObject* o = stack.back();
    stack.pop_back();
    // Children are pushed in reverse so the first child is popped first, giving a left-to-right
    // pre-order; the first match in that order wins.
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
      stack.push_back(it->get());
    // The starting object is searched through but never returned.
    if (o != this && SameTextNoCase(o->Name, name)) return const_cast<TGLBaseSceneObject*>(o);
  }
  return nullptr;
}

// --- placement

namespace {

// Orthonormal own axes from Direction and Up.
void OwnAxes(const glm::vec3& direction, const glm::vec3& up, glm::vec3& x, glm::vec3& y,
             glm::vec3& z) {
  // A zero Direction falls back to +Z and a zero Up to +Y, so the three axes are always defined.
  z = glm::length(direction) > 0 ? glm::normalize(direction) : glm::vec3(0, 0, 1);
  glm::vec3 u = glm::length(up) > 0 ? up : glm::vec3(0, 1, 0);
  x = glm::cross(u, z);
  // The test is on the cross product before normalizing; because z has unit length, it measures
  // the part of Up perpendicular to Direction.
  if (glm::length(x) < 1e-12f) {
    // Up along Direction: pick any perpendicular axis.
    x = glm::cross(std::fabs(z.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0), z);
  }
  x = glm::normalize(x);
  // y needs no normalizing because z and x are unit length and perpendicular. Example: Direction
  // (0,0,1) and Up (0,1,0) give x = (1,0,0) and y = (0,1,0).
  y = glm::cross(z, x);
}

}  // namespace

// Rebuilds the frame from the current Direction and Up, then writes back the rotated axes, so both
// are stored at unit length afterwards.
void TGLBaseSceneObject::RotateAboutOwnAxis(int axis, float degrees) {
  glm::vec3 x, y, z;
  OwnAxes(Direction.AsAffine(), Up.AsAffine(), x, y, z);
  float a = degrees * kDegToRad;
  float c = std::cos(a), s = std::sin(a);
  switch (axis) {
    case 0: {  // about X: Y towards Z
      // Example: 90 degrees about X turns Up from +Y to +Z and Direction from +Z to -Y.
      glm::vec3 ny = c * y + s * z, nz = -s * y + c * z;
      Up.SetPoint(ny);
      Direction.SetPoint(nz);
      break;
    }
    case 1: {  // about Y: Z towards X
      // Up is rewritten as the orthonormal y, so a stored Up that is not perpendicular to
      // Direction is straightened here as well.
      glm::vec3 nz = c * z + s * x;
      Direction.SetPoint(nz);
      Up.SetPoint(y);
      break;
    }
    default: {  // about Z: X towards Y
      glm::vec3 ny = -s * x + c * y;
      Up.SetPoint(ny);
      Direction.SetPoint(z);
      break;
    }
  }
}

void TGLBaseSceneObject::Pitch(float degrees) {
  RotateAboutOwnAxis(0, degrees);
}
void TGLBaseSceneObject::Turn(float degrees) {
  RotateAboutOwnAxis(1, degrees);
}
void TGLBaseSceneObject::Roll(float degrees) {
  RotateAboutOwnAxis(2, degrees);
}

// Turns only by the difference: going from 30 to 45 degrees pitches by 15. The recorded angle is
// taken as the starting point even if Pitch or streamed values have since changed the axes.
void TGLBaseSceneObject::SetPitchAngle(float degrees) {
  Pitch(degrees - pitch_);
  pitch_ = degrees;
}
void TGLBaseSceneObject::SetTurnAngle(float degrees) {
  Turn(degrees - turn_);
  turn_ = degrees;
}
void TGLBaseSceneObject::SetRollAngle(float degrees) {
  Roll(degrees - roll_);
  roll_ = degrees;
}

void TGLBaseSceneObject::ResetRotations() {
  Direction.SetPoint(0, 0, 1);
  Up.SetPoint(0, 1, 0);
  pitch_ = turn_ = roll_ = 0;
}

glm::vec3 TGLBaseSceneObject::RightVector() const {
  glm::vec3 x, y, z;
  OwnAxes(Direction.AsAffine(), Up.AsAffine(), x, y, z);
  return x;
}

glm::mat4 TGLBaseSceneObject::LocalMatrix() const {
  glm::vec3 x, y, z;
  OwnAxes(Direction.AsAffine(), Up.AsAffine(), x, y, z);
  glm::mat4 m(1.0f);
  // The columns follow the placement convention; a zero scale component collapses that axis.
  m[0] = glm::vec4(x * Scale.X(), 0);
  m[1] = glm::vec4(y * Scale.Y(), 0);
  m[2] = glm::vec4(z * Scale.Z(), 0);
  m[3] = glm::vec4(Position.AsAffine(), 1);
  return m;
}

glm::mat4 TGLBaseSceneObject::AbsoluteMatrix() const {
  glm::mat4 m = LocalMatrix();
  // Each parent's local matrix is applied on the left, so the root's ends up outermost; each call
  // rebuilds the axes once per level.
  for (const TGLBaseSceneObject* p = parent_; p; p = p->parent_) m = p->LocalMatrix() * m;
  return m;
}

glm::vec3 TGLBaseSceneObject::AbsolutePosition() const {
  return glm::vec3(AbsoluteMatrix()[3]);
}

void TGLBaseSceneObject::SetAbsolutePosition(const glm::vec3& p) {
  if (!parent_) {
    Position.SetPoint(p);
    return;
  }
  // Maps the world point into the parent's frame through the inverse of the parent's absolute
  // matrix, which needs every scale above this object to be nonzero.
  glm::vec4 local = glm::inverse(parent_->AbsoluteMatrix()) * glm::vec4(p, 1);
  Position.SetPoint(glm::vec3(local));
}

namespace {
// A zero vector is returned unchanged rather than normalized, which avoids a division by zero.
glm::vec3 UnitOrZero(const glm::vec3& v) {
  return glm::length(v) > 0 ? glm::normalize(v) : v;
}
}  // namespace

glm::vec3 TGLBaseSceneObject::AbsoluteDirection() const {
  // Column 2 is the own Z axis multiplied by the scales of every level, so it is renormalized; a
  // zero scale gives a zero result.
  return UnitOrZero(glm::vec3(AbsoluteMatrix()[2]));
}

glm::vec3 TGLBaseSceneObject::AbsoluteUp() const {
  return UnitOrZero(glm::vec3(AbsoluteMatrix()[1]));
}

}  // namespace zelmor
