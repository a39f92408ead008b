#pragma once

#include <functional>

#include "editing/change_events.h"

namespace zelmor {

class TFObjet;

// Turns the session's change events into what the editor's windows show: views drawn again,
// the object chooser listed and chosen anew, the undo and redo items named, the caption marked
// while the world has unsaved changes, and the scene menu brought up to date. The lists are
// refreshed once after a burst of changes, from the event loop.
class SessionAdapter : public ChangeListener {
 public:
  explicit SessionAdapter(TFObjet& window);
  ~SessionAdapter() override;
  SessionAdapter(const SessionAdapter&) = delete;
  SessionAdapter& operator=(const SessionAdapter&) = delete;

  // Brings everything up to date now.
  void Refresh();
  // The scene menu's update, called after every change of the selection (filled by the scene
  // menu's owner).
  std::function<void()> MetAJourMenuScene;

  void ObjectsAdded(ObjectSpan) override { WorldChanged(); }
  void ObjectsRemoved(ObjectSpan) override { WorldChanged(); }
  void ObjectsChanged(ObjectSpan) override;
  void ObjectRenamed(TGLBaseSceneObject&, const std::string&) override { WorldChanged(); }
  void ObjectReparented(TGLBaseSceneObject&) override { WorldChanged(); }
  void SelectionChanged() override { Later(); }
  void EditingContextChanged() override { Later(); }
  void AnimationsChanged() override { WorldChanged(); }
  void HistoryChanged() override { Later(); }
  void ClipboardChanged() override { Later(); }
  void WorldReset() override { WorldChanged(); }

 private:
  void WorldChanged();
  void Later();

  TFObjet& window_;
  bool pending_ = false;
  bool alive_ = true;
};

}  // namespace zelmor
