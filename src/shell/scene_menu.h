#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <map>
#include <string>

class QAction;
class QMenu;
class QWidget;

namespace zelmor {

class Dialogs;
class EditorSession;

// What the scene menu's own items run beside the object commands.
struct SceneMenuCommands {
  std::function<void()> Undo;
  std::function<void()> Redo;
  std::function<void()> BackgroundColour;  // mnCouleurFond
  std::function<void()> Grid;              // mnGrille, after its check mark changed
  // The properties dialog for the main selected object.
  std::function<void()> Properties;
};

// The context menu of the orthographic views, PopupMenu_Scene: undo and redo, the background
// and grid items, then the object commands, each built once. MetAJourMenuScene shows exactly the
// items that fit the selection; the session adapter calls it after every refresh.
class ScenePopupMenu : public QObject {
 public:
  // The undo and redo items' shortcuts work in every window of the editor through `window`.
  ScenePopupMenu(QWidget& window, EditorSession& session, Dialogs& dialogs,
                 SceneMenuCommands commands);

  QMenu* Menu() const { return menu_; }
  QAction* UndoAction() const { return undo_; }
  QAction* RedoAction() const { return redo_; }
  QAction* GridAction() const { return grid_; }
  // An object command's item by its object name ("popup_Delete"); null for another name.
  QAction* Item(const std::string& name) const;

  void MetAJourMenuScene();

  // The keyboard shortcuts of the frame loop. A held Ctrl+V pastes once, not once per frame:
  // after a paste the next one waits a second.
  void DeleteKey();
  void CopyKey();
  void PasteKey();
  void SelectAllKey();

 private:
  QAction* Add(const char* key, std::function<void()> command);

  EditorSession& session_;
  Dialogs& dialogs_;
  SceneMenuCommands commands_;
  QMenu* menu_;
  QAction* undo_;
  QAction* redo_;
  QAction* grid_;
  std::map<std::string, QAction*, std::less<>> items_;
  QElapsedTimer lastPaste_;
};

}  // namespace zelmor
