/*
 * Captures, applies and blends the keyframe state of a scene object tree: position, direction, up,
 * scale, and front diffuse colour with its alpha. Capture walks the object's children to build
 * child states, except for imported models and meshes, which stop at their own state. Apply writes
 * the values back in the same shape. Blend builds a new interpolated state, while
 * MoveObjectsTowards interpolates straight on the live objects and matches child states to
 * children by object or by name.
 */
#include "animation/obj_simple.h"

#include "scene/free_form.h"
#include "world/objet3ds.h"

namespace zelmor {

namespace {

// Linear interpolation: factor 0 gives c and 1 gives t; for example c 2, t 6, f 0.25 gives 3.
glm::vec4 Mix(const glm::vec4& c, const glm::vec4& t, float f) {
  return c + (t - c) * f;
}

double Mix(double c, double t, float f) {
  return c + (t - c) * static_cast<double>(f);
}

// The current object's child matching a target child: names are unique in the world, so the
// target's own object is the answer whenever it is a child here; otherwise by exact name.
TGLBaseSceneObject* MatchingChild(const TGLBaseSceneObject& object,
                                  const TGLBaseSceneObject& targetChild) {
  if (targetChild.Parent() == &object) return const_cast<TGLBaseSceneObject*>(&targetChild);
  for (const auto& child : object.Children())
    if (child->Name == targetChild.Name) return child.get();
  return nullptr;
}

}  // namespace

bool AnimatedAsWhole(const TGLBaseSceneObject& object) {
  return Is<TObjet3ds>(object) || Is<TGLFreeForm>(object);
}

void TObjSimple::Capture() {
  Children.clear();
  if (!SceneObject) return;
  TGLBaseSceneObject& o = *SceneObject;
  Position = o.Position.AsVector();
  Direction = o.Direction.AsVector();
  Up = o.Up.AsVector();
  Scale = o.Scale.AsVector();
  // Transparence starts as the diffuse alpha; Apply writes it over Couleur's alpha, so
  // Transparence is the value that wins.
  if (const auto* custom = As<TGLCustomSceneObject>(&o)) {
    Couleur = custom->Material.FrontProperties.Diffuse;
    Transparence = Couleur.a;
  } else {
    Couleur = glm::vec4(0.0f);
    Transparence = 0.0;
  }
  // Children stays empty for objects animated as a whole, so Apply and StateCount treat them as
  // single states.
  if (AnimatedAsWhole(o)) return;
  Children.resize(o.Children().size());
  for (std::size_t i = 0; i < Children.size(); ++i) Children[i].CaptureFrom(*o.Children()[i]);
}

void TObjSimple::CaptureFrom(TGLBaseSceneObject& object) {
  SceneObject = &object;
  Capture();
}

void TObjSimple::Apply() const {
  if (!SceneObject) return;
  TGLBaseSceneObject& o = *SceneObject;
  o.Position.SetVector(Position);
  o.Direction.SetVector(Direction);
  o.Up.SetVector(Up);
  o.Scale.SetVector(Scale);
  if (auto* custom = As<TGLCustomSceneObject>(&o)) {
    glm::vec4& diffuse = custom->Material.FrontProperties.Diffuse;
    diffuse = Couleur;
    diffuse.a = static_cast<float>(Transparence);
  }
  if (AnimatedAsWhole(o)) return;
  for (const TObjSimple& child : Children) child.Apply();
}

TObjSimple TObjSimple::Blend(const TObjSimple& current, const TObjSimple& target, float factor) {
  // Starting from a copy keeps every current child state; children with no name match in the
  // target stay unblended.
  TObjSimple r = current;
  r.Position = Mix(current.Position, target.Position, factor);
  r.Direction = Mix(current.Direction, target.Direction, factor);
  r.Up = Mix(current.Up, target.Up, factor);
  r.Scale = Mix(current.Scale, target.Scale, factor);
  r.Couleur = Mix(current.Couleur, target.Couleur, factor);
  r.Transparence = Mix(current.Transparence, target.Transparence, factor);
  for (const TObjSimple& tc : target.Children) {
    if (!tc.SceneObject) continue;
    for (std::size_t i = 0; i < current.Children.size(); ++i) {
      const TGLBaseSceneObject* co = current.Children[i].SceneObject;
      if (co && co->Name == tc.SceneObject->Name) {
        // Only the first current child bearing the name is blended.
        r.Children[i] = Blend(current.Children[i], tc, factor);
        break;
      }
    }
  }
  return r;
}

void TObjSimple::MoveObjectsTowards(float factor) const {
  if (!SceneObject) return;
  TGLBaseSceneObject& o = *SceneObject;
  // Applying a fresh capture changes nothing, so only the blended fields are written.
  o.Position.SetVector(Mix(o.Position.AsVector(), Position, factor));
  o.Direction.SetVector(Mix(o.Direction.AsVector(), Direction, factor));
  o.Up.SetVector(Mix(o.Up.AsVector(), Up, factor));
  o.Scale.SetVector(Mix(o.Scale.AsVector(), Scale, factor));
  if (auto* custom = As<TGLCustomSceneObject>(&o)) {
    glm::vec4& diffuse = custom->Material.FrontProperties.Diffuse;
    // Alpha is read from the object before diffuse is overwritten, and it moves towards
    // Transparence rather than Couleur's alpha, as Apply does.
    const double alpha = Mix(static_cast<double>(diffuse.a), Transparence, factor);
    diffuse = Mix(diffuse, Couleur, factor);
    diffuse.a = static_cast<float>(alpha);
  }
  if (Children.empty() || AnimatedAsWhole(o)) return;
  for (const TObjSimple& tc : Children) {
    if (!tc.SceneObject) continue;
    // A child found by MatchingChild is moved; a target child with no match here is skipped.
    if (TGLBaseSceneObject* child = MatchingChild(o, *tc.SceneObject)) {
      if (child == tc.SceneObject) {
        tc.MoveObjectsTowards(factor);
      } else {
        TObjSimple moved = tc;  // a state of another object with this name: move the match
        moved.SceneObject = child;
        moved.MoveObjectsTowards(factor);
      }
    }
  }
}

// A state with no children counts 1; a state with two childless children counts 3.
std::size_t TObjSimple::StateCount() const {
  std::size_t n = 1;
  for (const TObjSimple& c : Children) n += c.StateCount();
  return n;
}

}  // namespace zelmor
