#pragma once

#include <QIcon>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

#include "editing/drag.h"
#include "shell/frame_loop.h"
#include "views/view_kind.h"

class QMenu;
class QWidget;

namespace zelmor {

class TGLBaseSceneObject;
class Texts;

// What the main window's controller needs of the window and its strip: the controller never
// sees a widget class of the shell, only this.
class MainWindowHost {
 public:
  virtual ~MainWindowHost() = default;

  // The main window itself: parent of the dialogs, moved, raised and closed.
  virtual QWidget& Window() = 0;

  // Lays the strip out for buttons of `size` pixels (32 or 46), falling back to small buttons
  // where the large ones do not all fit in `screenWidth`; the images come from the program
  // folder's strip of that size. The size chosen.
  virtual int LayoutStrip(int size, int screenWidth,
                          const std::filesystem::path& programFolder) = 0;
  // Button size of the toolbars: 32 or 46 pixels.
  virtual int ButtonSize() const = 0;
  // The images of the strip's bitmap.
  virtual const std::vector<QIcon>& Images() const = 0;
  // Captions and hints of the strip's items in the current language.
  virtual void ApplyTexts(const Texts& texts) = 0;
  // An item's caption without its ampersands; empty for an unknown name.
  virtual std::string ItemCaption(const char* name) const = 0;

  virtual void ShowTipsLine(const QString& text, bool red) = 0;
  // The undo and redo items and buttons: enabled or not, captioned with the step's name.
  virtual void ShowHistory(bool canUndo, const QString& undoText, bool canRedo,
                           const QString& redoText) = 0;
  // The object chooser lists the editing context again (when it changed) and shows the object.
  virtual void ShowChosenObject(const TGLBaseSceneObject* object) = 0;
  // The scene menu shows the items that fit the selection.
  virtual void UpdateSceneMenu() = 0;
  virtual QMenu* SceneMenu() = 0;
  // The scene menu's commands that keyboard shortcuts also run.
  virtual ShortcutCommands SceneShortcuts() = 0;
  virtual bool GridShown() const = 0;
  // The axis boxes: the axes a drag in the orthographic views may move along.
  virtual AxisLocks Axes() const = 0;

  virtual bool ToggleButtonPressed(ViewKind kind) const = 0;
  virtual void SetToggleButton(ViewKind kind, bool pressed) = 0;
  virtual void SetAnimButton(bool down) = 0;

  // The tutorials menu; the tutorials button opens it once it has items.
  virtual QMenu& TutorialMenu() = 0;
  virtual void EnableTutorialButton(bool enabled) = 0;
};

}  // namespace zelmor
