#pragma once

#include <span>
#include <string>
#include <vector>

namespace zelmor {

class TGLBaseSceneObject;

using ObjectSpan = std::span<TGLBaseSceneObject* const>;

// What listeners hear about changes of the session. Every notification has an empty default, so
// a listener overrides only what it follows.
class ChangeListener {
 public:
  virtual ~ChangeListener() = default;
  // The objects were attached (with their subtrees).
  virtual void ObjectsAdded(ObjectSpan) {}
  // The objects were detached (with their subtrees); they are still alive while this runs.
  virtual void ObjectsRemoved(ObjectSpan) {}
  // Placement, material or another property of the objects changed.
  virtual void ObjectsChanged(ObjectSpan) {}
  virtual void ObjectRenamed(TGLBaseSceneObject&, const std::string& /*oldName*/) {}
  // An object moved to another parent or place among its siblings.
  virtual void ObjectReparented(TGLBaseSceneObject&) {}
  virtual void SelectionChanged() {}
  virtual void EditingContextChanged() {}
  // The animations were replaced wholesale (new world, open, delete all, their undo).
  virtual void AnimationsChanged() {}
  // Finer news of the animation model, told after the change; indexes are those after it
  // (before it for a removal).
  virtual void AnimationInserted(int /*index*/) {}
  virtual void AnimationRemoved(int /*index*/) {}
  virtual void AnimationMoved(int /*from*/, int /*to*/) {}
  // Name, loop, next animation or sound of the animation changed.
  virtual void AnimationEdited(int /*index*/) {}
  virtual void FrameInserted(int /*animation*/, int /*frame*/) {}
  virtual void FrameRemoved(int /*animation*/, int /*frame*/) {}
  // The frame's states or duration changed.
  virtual void FrameEdited(int /*animation*/, int /*frame*/) {}
  // The animation window's current node moved (EditorSession::Actuel).
  virtual void ActuelChanged() {}
  virtual void HistoryChanged() {}
  // The private clipboard's content changed (Copy, and the Ungroup that goes through it).
  virtual void ClipboardChanged() {}
  // The whole world was replaced (new, open).
  virtual void WorldReset() {}
};

// The session's listeners, told in the order they subscribed.
class ChangeEvents {
 public:
  void Subscribe(ChangeListener& listener);
  void Unsubscribe(ChangeListener& listener);

  void ObjectsAdded(ObjectSpan objects);
  void ObjectsRemoved(ObjectSpan objects);
  void ObjectsChanged(ObjectSpan objects);
  void ObjectRenamed(TGLBaseSceneObject& object, const std::string& oldName);
  void ObjectReparented(TGLBaseSceneObject& object);
  void SelectionChanged();
  void EditingContextChanged();
  void AnimationsChanged();
  void AnimationInserted(int index);
  void AnimationRemoved(int index);
  void AnimationMoved(int from, int to);
  void AnimationEdited(int index);
  void FrameInserted(int animation, int frame);
  void FrameRemoved(int animation, int frame);
  void FrameEdited(int animation, int frame);
  void ActuelChanged();
  void HistoryChanged();
  void ClipboardChanged();
  void WorldReset();

 private:
  template <class F>
  void Tell(F&& f);

  std::vector<ChangeListener*> listeners_;
};

}  // namespace zelmor
