/*
 * Fans each change notification out to the subscribed listeners, in the order they subscribed.
 * Unsubscribe nulls a slot instead of erasing it, so a Tell in progress keeps its indices. Tell
 * skips the null slots and removes them when it ends. Object notifications with an empty span are
 * not sent.
 */
#include "editing/change_events.h"

#include <algorithm>

namespace zelmor {

// A listener already subscribed is not added twice.
void ChangeEvents::Subscribe(ChangeListener& listener) {
  if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end())
    listeners_.push_back(&listener);
}

// The slot is only nulled here. It is removed at the end of the next Tell.
void ChangeEvents::Unsubscribe(ChangeListener& listener) {
  std::replace(listeners_.begin(), listeners_.end(), &listener,
               static_cast<ChangeListener*>(nullptr));
}

// The size is read again on each pass, so listeners subscribed during a Tell are told in that same
// Tell.
template <class F>
void ChangeEvents::Tell(F&& f) {
  // By index: a listener may subscribe or unsubscribe others while it is told.
  for (std::size_t i = 0; i < listeners_.size(); ++i)
    if (ChangeListener* l = listeners_[i]) f(*l);
  // Removes the slots that Unsubscribe nulled, once no index is in use.
  std::erase(listeners_, nullptr);
}

// An empty span tells no listener.
void ChangeEvents::ObjectsAdded(ObjectSpan objects) {
  if (!objects.empty()) Tell([&](ChangeListener& l) { l.ObjectsAdded(objects); });
}
void ChangeEvents::ObjectsRemoved(ObjectSpan objects) {
  if (!objects.empty()) Tell([&](ChangeListener& l) { l.ObjectsRemoved(objects); });
}
void ChangeEvents::ObjectsChanged(ObjectSpan objects) {
  if (!objects.empty()) Tell([&](ChangeListener& l) { l.ObjectsChanged(objects); });
}
void ChangeEvents::ObjectRenamed(TGLBaseSceneObject& object, const std::string& oldName) {
  Tell([&](ChangeListener& l) { l.ObjectRenamed(object, oldName); });
}
void ChangeEvents::ObjectReparented(TGLBaseSceneObject& object) {
  Tell([&](ChangeListener& l) { l.ObjectReparented(object); });
}
void ChangeEvents::SelectionChanged() {
  Tell([](ChangeListener& l) { l.SelectionChanged(); });
}
void ChangeEvents::EditingContextChanged() {
  Tell([](ChangeListener& l) { l.EditingContextChanged(); });
}
void ChangeEvents::AnimationsChanged() {
  Tell([](ChangeListener& l) { l.AnimationsChanged(); });
}
void ChangeEvents::AnimationInserted(int index) {
  Tell([&](ChangeListener& l) { l.AnimationInserted(index); });
}
void ChangeEvents::AnimationRemoved(int index) {
  Tell([&](ChangeListener& l) { l.AnimationRemoved(index); });
}
void ChangeEvents::AnimationMoved(int from, int to) {
  Tell([&](ChangeListener& l) { l.AnimationMoved(from, to); });
}
void ChangeEvents::AnimationEdited(int index) {
  Tell([&](ChangeListener& l) { l.AnimationEdited(index); });
}
void ChangeEvents::FrameInserted(int animation, int frame) {
  Tell([&](ChangeListener& l) { l.FrameInserted(animation, frame); });
}
void ChangeEvents::FrameRemoved(int animation, int frame) {
  Tell([&](ChangeListener& l) { l.FrameRemoved(animation, frame); });
}
void ChangeEvents::FrameEdited(int animation, int frame) {
  Tell([&](ChangeListener& l) { l.FrameEdited(animation, frame); });
}
void ChangeEvents::ActuelChanged() {
  Tell([](ChangeListener& l) { l.ActuelChanged(); });
}
void ChangeEvents::HistoryChanged() {
  Tell([](ChangeListener& l) { l.HistoryChanged(); });
}
void ChangeEvents::ClipboardChanged() {
  Tell([](ChangeListener& l) { l.ClipboardChanged(); });
}
void ChangeEvents::WorldReset() {
  Tell([](ChangeListener& l) { l.WorldReset(); });
}

}  // namespace zelmor
