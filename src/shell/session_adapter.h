#pragma once

#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>

#include "editing/change_events.h"

namespace zelmor {

class EditorSession;
class MainWindowHost;

// Turns the session's change events into what the editor's windows show: views drawn again,
// the object chooser listed and chosen anew, the undo and redo items named, the caption marked
// while the world has unsaved changes, and the scene menu brought up to date. The lists are
// refreshed once after a burst of changes, from the event loop.
class SessionAdapter : public ChangeListener {
 public:
  // `sceneChanged` lets the views draw again (told whether objects came into the world);
  // `showCaption` marks the caption while the world has unsaved changes.
  SessionAdapter(EditorSession& session, MainWindowHost& window,
                 std::function<void(bool objectsAdded)> sceneChanged,
                 std::function<void()> showCaption);
  ~SessionAdapter() override;
  SessionAdapter(const SessionAdapter&) = delete;
  SessionAdapter& operator=(const SessionAdapter&) = delete;

  // Brings everything up to date now.
  void Refresh();
  // A refresh of a long list waits for the views' picture.
  bool Deferred() const { return pending_ && deferred_; }

  void ObjectsAdded(ObjectSpan) override { WorldChanged(true); }
  void ObjectsRemoved(ObjectSpan) override { WorldChanged(); }
  void ObjectsChanged(ObjectSpan) override;
  void ObjectRenamed(TGLBaseSceneObject&, const std::string&) override { WorldChanged(); }
  void ObjectReparented(TGLBaseSceneObject&) override { WorldChanged(); }
  void SelectionChanged() override { Later(); }
  void EditingContextChanged() override { Later(); }
  void AnimationsChanged() override { WorldChanged(); }
  void HistoryChanged() override { Later(); }
  void ClipboardChanged() override { Later(); }
  void WorldReset() override { WorldChanged(true); }

  // Where a refresh of a long object list waits (for the views' first picture of a new world):
  // run from the event loop when unset.
  std::function<void(std::function<void()>)> DeferLongList;

 private:
  void WorldChanged(bool objectsAdded = false);
  void Later();

  EditorSession& session_;
  MainWindowHost& window_;
  std::function<void(bool)> sceneChanged_;
  std::function<void()> showCaption_;
  // Lists from this many objects on are refreshed through DeferLongList.
  static constexpr std::size_t kLongList = 5000;
  bool pending_ = false;
  bool deferred_ = false;
  // Expires with the adapter: a deferred refresh handed elsewhere then does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Context of the deferred refresh: it goes with the adapter.
  QObject context_;
};

}  // namespace zelmor
