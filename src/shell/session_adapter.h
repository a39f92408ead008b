#pragma once

#include <QObject>

#include <functional>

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
  // `sceneChanged` lets the views draw again; `showCaption` marks the caption while the world
  // has unsaved changes.
  SessionAdapter(EditorSession& session, MainWindowHost& window, std::function<void()> sceneChanged,
                 std::function<void()> showCaption);
  ~SessionAdapter() override;
  SessionAdapter(const SessionAdapter&) = delete;
  SessionAdapter& operator=(const SessionAdapter&) = delete;

  // Brings everything up to date now.
  void Refresh();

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

  EditorSession& session_;
  MainWindowHost& window_;
  std::function<void()> sceneChanged_;
  std::function<void()> showCaption_;
  bool pending_ = false;
  // Context of the deferred refresh: it goes with the adapter.
  QObject context_;
};

}  // namespace zelmor
