#pragma once

#include <QObject>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "editing/busy_guard.h"
#include "shell/main_window_host.h"
#include "shell/strip_tables.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace zelmor {

class EditorSession;
class MainController;
class ObjectChooserModel;
class ScenePopupMenu;

// The main window's strip across the top of the screen: the two toolbars with their drop-down
// menus, the object chooser, the axis boxes and the tips line, and the scene menu. Buttons and
// menu items come from the rows of strip_tables; the controller reaches them through
// MainWindowHost.
class MainStrip final : public QObject, public MainWindowHost {
 public:
  // Builds the toolbars' panel into `window`; the buttons, menus and the rest come with Build.
  MainStrip(QWidget& window, EditorSession& session);
  ~MainStrip() override;

  // The buttons and menus, wired to the controller's commands.
  void Build(MainController& controller);

  // MainWindowHost.
  QWidget& Window() override { return window_; }
  int LayoutStrip(int size, int screenWidth, const std::filesystem::path& programFolder) override;
  int ButtonSize() const override { return buttonSize_; }
  const std::vector<QIcon>& Images() const override { return images_; }
  void ApplyTexts(const Texts& texts) override;
  std::string ItemCaption(const char* name) const override;
  void ShowTipsLine(const QString& text, bool red) override;
  void ShowHistory(bool canUndo, const QString& undoText, bool canRedo,
                   const QString& redoText) override;
  void ShowChosenObject(const TGLBaseSceneObject* object) override;
  void UpdateSceneMenu() override;
  QMenu* SceneMenu() override;
  ShortcutCommands SceneShortcuts() override;
  bool GridShown() const override;
  AxisLocks Axes() const override;
  bool ToggleButtonPressed(ViewKind kind) const override;
  void SetToggleButton(ViewKind kind, bool pressed) override;
  void SetAnimButton(bool down) override;
  QMenu& TutorialMenu() override { return *tutorialMenu_; }
  void EnableTutorialButton(bool enabled) override;

 protected:
  // The frame loop and the views rest while the object chooser has the focus.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildToolbarPanel();
  void BuildLowerPanel();
  void AddButtons(QToolBar& bar, std::span<const ButtonRow> rows, MainController& controller);
  QToolButton* AddButton(QToolBar& bar, const char* name, int image, bool checkable);
  void AddItems(QMenu& menu, std::span<const ItemRow> rows, MainController& controller);
  QAction* AddItem(QMenu& menu, const char* name);
  QMenu* MenuOf(StripMenu menu) const;
  QToolButton* Button(const char* name) const;
  void SizeButtons(int size);
  void ApplyButtonImages();

  QWidget& window_;
  EditorSession& session_;
  std::unique_ptr<ObjectChooserModel> chooser_;
  std::vector<QIcon> images_;
  std::vector<std::pair<QToolButton*, int>> buttonImages_;
  int buttonSize_ = 46;
  std::optional<BusyGuard> chooserBusy_;

  // Widgets, owned by the window.
  QWidget* toolbarPanel_ = nullptr;
  QToolBar* mainToolbar_ = nullptr;
  QToolBar* helpToolbar_ = nullptr;
  QComboBox* objectChooser_ = nullptr;
  QLabel* tipsLine_ = nullptr;
  QLabel* tipsImage_ = nullptr;
  QMenu* openMenu_ = nullptr;
  QMenu* saveMenu_ = nullptr;
  QMenu* objectMenu_ = nullptr;
  QMenu* tutorialMenu_ = nullptr;
  ScenePopupMenu* sceneMenu_ = nullptr;
  QToolButton* undoButton_ = nullptr;
  QToolButton* redoButton_ = nullptr;
};

}  // namespace zelmor
