/*
 * Builds the orthographic views' context menu once and keeps its items for the window's life.
 * Undo, redo, background colour, grid and properties call the host's SceneMenuCommands, and every
 * other item runs an object command on the session with the menu's dialogs. Add files the object
 * items under "popup_" names so MetAJourMenuScene can show or hide them from VisibleSceneItems.
 * The Key methods let the frame loop's shortcuts run the same commands without the menu.
 */
#include "shell/scene_menu.h"

#include <QAction>
#include <QImageReader>
#include <QKeySequence>
#include <QMenu>

#include "editing/clipboard_commands.h"
#include "editing/editor_session.h"
#include "editing/group_commands.h"
#include "editing/scene_commands.h"

namespace zelmor {

namespace {

// Readable only when Qt knows the format and a full decode gives an image, so a truncated file of
// a known type is refused.
bool PictureReadable(const std::filesystem::path& file) {
  QImageReader reader(QString::fromStdString(file.string()));
  return reader.canRead() && !reader.read().isNull();
}

}  // namespace

ScenePopupMenu::ScenePopupMenu(QWidget& window, EditorSession& session, Dialogs& userDialogs,
                               SceneMenuCommands commands)
    : QObject(&window), session_(session), dialogs_(userDialogs), commands_(std::move(commands)) {
  // A child of the window, so Qt deletes it with the window.
  menu_ = new QMenu(&window);
  menu_->setObjectName(QStringLiteral("PopupMenu_Scene"));
  // These items keep their bare names and stay out of items_, so Item cannot find them.
  auto named = [this](const char* name) {
    QAction* action = menu_->addAction(QString::fromLatin1(name));
    action->setObjectName(QString::fromLatin1(name));
    return action;
  };
  // Undo and redo: application shortcuts, so a held key does not undo once per frame.
  undo_ = named("popup_Undo");
  undo_->setEnabled(false);
  undo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
  redo_ = named("popup_Redo");
  redo_->setEnabled(false);
  redo_->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  // A shortcut works only while its action belongs to a shown widget; the popup is hidden most of
  // the time, so both are added to the window too.
  for (QAction* action : {undo_, redo_}) {
    action->setShortcutContext(Qt::ApplicationShortcut);
    window.addAction(action);
  }
  connect(undo_, &QAction::triggered, this, [this] { commands_.Undo(); });
  connect(redo_, &QAction::triggered, this, [this] { commands_.Redo(); });
  menu_->addSeparator();
  connect(named("mnCouleurFond"), &QAction::triggered, this,
          [this] { commands_.BackgroundColour(); });
  grid_ = named("mnGrille");
  grid_->setCheckable(true);
  // Checked at the start; Qt flips the mark before triggered, so Grid reads the new state.
  grid_->setChecked(true);
  connect(grid_, &QAction::triggered, this, [this] { commands_.Grid(); });

  EditorSession& s = session_;
  // The commands hold the session by reference and the dialogs through this: both must outlive the
  // actions.
  auto dialogs = [this]() -> Dialogs& { return dialogs_; };
  menu_->addSeparator();
  Add("Properties", [this] { commands_.Properties(); });
  Add("ObjectColor", [&s, dialogs] { ObjectColor(s, dialogs()); });
  Add("ObjectTexture", [&s, dialogs] { ObjectTexture(s, dialogs(), false, PictureReadable); });
  Add("TransparentTexture", [&s, dialogs] { ObjectTexture(s, dialogs(), true, PictureReadable); });
  Add("Transparency", [&s, dialogs] { Transparency(s, dialogs()); });
  Add("ToreMinorRadius", [&s, dialogs] { ToreMinorRadius(s, dialogs()); });
  menu_->addSeparator();
  Add("Copy", [&s] { CopySelection(s); });
  Add("Paste", [&s, dialogs] { Paste(s, dialogs()); });
  Add("Delete", [&s, dialogs] { DeleteSelection(s, dialogs()); });
  Add("Rename", [&s, dialogs] { RenameObject(s, dialogs()); });
  menu_->addSeparator();
  Add("Group", [&s] { GroupSelection(s); });
  Add("Ungroup", [&s, dialogs] { Ungroup(s, dialogs()); });
  Add("UngroupAll", [&s, dialogs] { UngroupAll(s, dialogs()); });
  Add("JoinGroup", [&s] { JoinGroup(s); });
  Add("SeparateFromGroup", [&s] { SeparateFromGroup(s); });
  menu_->addSeparator();
  Add("SelectAll", [&s] { SelectAll(s); });
  Add("ScaleAll", [&s, dialogs] { ScaleAll(s, dialogs()); });
  // Hides at once what does not fit the starting selection.
  MetAJourMenuScene();
}

QAction* ScenePopupMenu::Add(const char* key, std::function<void()> command) {
  const std::string name = std::string("popup_") + key;
  // The caption starts as the bare key, e.g. "Delete", while the object name and the key in items_
  // are "popup_Delete".
  QAction* action = menu_->addAction(QString::fromStdString(key));
  action->setObjectName(QString::fromStdString(name));
  connect(action, &QAction::triggered, this, [command = std::move(command)] { command(); });
  // An earlier action under the same name stays the one found.
  items_.emplace(name, action);
  return action;
}

QAction* ScenePopupMenu::Item(const std::string& name) const {
  auto it = items_.find(name);
  return it == items_.end() ? nullptr : it->second;
}

void ScenePopupMenu::MetAJourMenuScene() {
  const SceneMenuItems shown = VisibleSceneItems(session_);
  auto show = [this](const char* name, bool visible) {
    // Names not built are skipped, and visibility is set only when it changes.
    if (QAction* action = Item(name); action && action->isVisible() != visible)
      action->setVisible(visible);
  };
  show("popup_Properties", shown.properties);
  for (const char* name : {"popup_ObjectColor", "popup_ObjectTexture", "popup_TransparentTexture",
                           "popup_Transparency"})
    show(name, shown.material);
  show("popup_ToreMinorRadius", shown.torusRadius);
  for (const char* name : {"popup_Copy", "popup_Delete", "popup_Rename"})
    show(name, shown.objectEdits);
  show("popup_Paste", shown.paste);
  show("popup_Group", shown.group);
  for (const char* name : {"popup_Ungroup", "popup_UngroupAll", "popup_JoinGroup"})
    show(name, shown.groupEdits);
  show("popup_SeparateFromGroup", shown.separateFromGroup);
}

void ScenePopupMenu::DeleteKey() {
  DeleteSelection(session_, dialogs_);
}

void ScenePopupMenu::CopyKey() {
  CopySelection(session_);
}

void ScenePopupMenu::PasteKey() {
  // Invalid until the first paste, so that one always runs; the timer restarts only on a paste, so
  // a key held for three seconds pastes at about 0, 1 and 2 seconds.
  if (lastPaste_.isValid() && lastPaste_.elapsed() < 1000) return;
  Paste(session_, dialogs_);
  lastPaste_.start();
}

void ScenePopupMenu::SelectAllKey() {
  SelectAll(session_);
}

}  // namespace zelmor
