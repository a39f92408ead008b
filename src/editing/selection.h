#pragma once

#include <vector>

#include "editing/change_events.h"

namespace zelmor {

class EditingState;
class TGLBaseSceneObject;

// The selected objects. Keeps its rules whatever the caller does: the main object is the first
// selected, every selected object is a direct child of the editing context and shows its axes
// (and no other object does), a removed object leaves the selection. Announces every change.
class Selection : public ChangeListener {
 public:
  Selection(EditingState& state, ChangeEvents& events);

  // In the order of selection; the first is the main object.
  const std::vector<TGLBaseSceneObject*>& Objects() const { return objects_; }
  // The main selected object (ObjetSelectionne); null when nothing is selected.
  TGLBaseSceneObject* Main() const { return objects_.empty() ? nullptr : objects_.front(); }
  bool Empty() const { return objects_.empty(); }
  std::size_t Size() const { return objects_.size(); }
  bool Contains(const TGLBaseSceneObject& object) const;

  // Deselectionne: nothing selected.
  void Clear();
  // Selectionne: exclusive (or on an empty selection) makes the object the only selected one
  // (none for null); otherwise appends it. Objects outside the editing context are refused.
  void Select(TGLBaseSceneObject* object, bool exclusive);
  // Several objects at once, appended in order (select all).
  void SelectMany(const std::vector<TGLBaseSceneObject*>& objects);
  // Takes one object out; the next selected becomes the main object.
  void Remove(TGLBaseSceneObject& object);

  void ObjectsRemoved(ObjectSpan objects) override;
  void ObjectReparented(TGLBaseSceneObject& object) override;
  void EditingContextChanged() override;
  void WorldReset() override;

 private:
  bool Selectable(const TGLBaseSceneObject& object) const;
  void Changed();

  EditingState& state_;
  ChangeEvents& events_;
  std::vector<TGLBaseSceneObject*> objects_;
};

// The selection's axes hidden for a scope (MontreAxesSelection(false), then true): what is
// written meanwhile carries no selection marker.
class SelectionAxesHidden {
 public:
  explicit SelectionAxesHidden(const Selection& selection);
  ~SelectionAxesHidden();
  SelectionAxesHidden(const SelectionAxesHidden&) = delete;
  SelectionAxesHidden& operator=(const SelectionAxesHidden&) = delete;

 private:
  const Selection& selection_;
};

}  // namespace zelmor
