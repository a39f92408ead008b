/*
 * Keeps the ordered list of selected objects and the axes display that marks them. Only a child of
 * the current editing context that is not fixed can be selected. Each change updates ShowAxes on
 * the objects it touches and raises SelectionChanged on the shared ChangeEvents only when the list
 * actually changed. ObjectsRemoved, ObjectReparented, EditingContextChanged and WorldReset prune
 * the list after scene changes. SelectionAxesHidden hides the axes for a scope.
 */
#include "editing/selection.h"

#include <algorithm>
#include <unordered_set>

#include "scene/scene_object.h"
#include "world/editing_state.h"

namespace zelmor {

Selection::Selection(EditingState& state, ChangeEvents& events) : state_(state), events_(events) {}

bool Selection::Contains(const TGLBaseSceneObject& object) const {
  return std::find(objects_.begin(), objects_.end(), &object) != objects_.end();
}

bool Selection::Selectable(const TGLBaseSceneObject& object) const {
  // A null editing context makes nothing selectable.
  return state_.GroupeCourant() && object.Parent() == state_.GroupeCourant() &&
         !state_.IsFixed(object);
}

void Selection::Clear() {
  if (objects_.empty()) return;
  for (TGLBaseSceneObject* o : objects_) o->ShowAxes = false;
  objects_.clear();
  Changed();
}

void Selection::Select(TGLBaseSceneObject* object, bool exclusive) {
  if (exclusive || objects_.empty()) {
    // Selecting the sole selected object again, exclusively, changes nothing and raises no event.
    if (objects_.size() == 1 && objects_.front() == object) return;
    for (TGLBaseSceneObject* o : objects_) o->ShowAxes = false;
    const bool had = !objects_.empty();
    objects_.clear();
    // A null or unselectable object leaves the selection empty; the event fires only if something
    // was selected before.
    if (object && Selectable(*object)) {
      object->ShowAxes = true;
      objects_.push_back(object);
    }
    if (had || !objects_.empty()) Changed();
    return;
  }
  // A non-exclusive select on a non-empty selection appends; null, duplicate and unselectable
  // objects are ignored.
  if (!object || Contains(*object) || !Selectable(*object)) return;
  object->ShowAxes = true;
  objects_.push_back(object);
  Changed();
}

void Selection::SelectMany(const std::vector<TGLBaseSceneObject*>& objects) {
  std::unordered_set<const TGLBaseSceneObject*> present(objects_.begin(), objects_.end());
  bool changed = false;
  for (TGLBaseSceneObject* o : objects) {
    // The set holds both the current objects and those already added, so an object repeated in the
    // input is added once.
    if (!o || !Selectable(*o) || !present.insert(o).second) continue;
    o->ShowAxes = true;
    objects_.push_back(o);
    changed = true;
  }
  if (changed) Changed();
}

void Selection::Remove(TGLBaseSceneObject& object) {
  auto it = std::find(objects_.begin(), objects_.end(), &object);
  if (it == objects_.end()) return;
  object.ShowAxes = false;
  objects_.erase(it);
  Changed();
}

void Selection::ObjectsRemoved(ObjectSpan removed) {
  if (objects_.empty()) return;
  const std::size_t before = objects_.size();
  // A set and a walk up from each selected object: many selected and many removed objects
  // (select all, delete) cost their sum, not their product.
  const std::unordered_set<const TGLBaseSceneObject*> gone(removed.begin(), removed.end());
  std::erase_if(objects_, [&](TGLBaseSceneObject* selected) {
    // Walking up the parents also drops a selected object whose ancestor was removed.
    for (const TGLBaseSceneObject* o = selected; o; o = o->Parent())
      if (gone.count(o)) {
        selected->ShowAxes = false;
        return true;
      }
    return false;
  });
  if (objects_.size() != before) Changed();
}

void Selection::ObjectReparented(TGLBaseSceneObject& object) {
  // The object leaves only when its new parent is not the editing context, or it is fixed.
  if (Contains(object) && !Selectable(object)) Remove(object);
}

void Selection::EditingContextChanged() {
  // Only children of the new context may stay.
  const std::size_t before = objects_.size();
  std::erase_if(objects_, [&](TGLBaseSceneObject* o) {
    if (Selectable(*o)) return false;
    o->ShowAxes = false;
    return true;
  });
  if (objects_.size() != before) Changed();
}

void Selection::WorldReset() {
  const bool had = !objects_.empty();
  // Unlike Clear, this leaves ShowAxes on the dropped objects untouched.
  objects_.clear();
  if (had) Changed();
}

void Selection::Changed() {
  events_.SelectionChanged();
}

SelectionAxesHidden::SelectionAxesHidden(const Selection& selection) : selection_(selection) {
  // The destructor shows the axes of the objects selected when it runs.
  for (TGLBaseSceneObject* o : selection_.Objects()) o->ShowAxes = false;
}

SelectionAxesHidden::~SelectionAxesHidden() {
  for (TGLBaseSceneObject* o : selection_.Objects()) o->ShowAxes = true;
}

}  // namespace zelmor
