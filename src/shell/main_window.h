#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QTimer>
#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "animation/obj_animations.h"
#include "editing/busy_guard.h"
#include "editing/editor_session.h"
#include "editing/file_commands.h"
#include "forms/animation_window_host.h"
#include "platform/held_keys.h"
#include "settings/file_association.h"
#include "settings/language_doc.h"
#include "settings/options_state.h"
#include "shell/shell_environment.h"
#include "views/shared_renderer.h"
#include "views/view_host.h"
#include "world/editing_state.h"
#include "world/main_scene.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QToolBar;
class QToolButton;

namespace zelmor {

class Autosave;
class RecordedSoundOutput;
class RecordingCommands;
class SoundOutput;
class ViewRecordings;
class FrameLoop;
class ObjectChooserModel;
class OrthoMouse;
class OutsideEvents;
class PausingDialogs;
class QtDialogs;
class ScenePopupMenu;
class SessionAdapter;
class TFPBar;
class TutorialLink;
class TForm_Anim;
class TViewForm;

// Images of the undo and redo buttons, after the strip's own.
inline constexpr int kUndoImage = 19;
inline constexpr int kRedoImage = 20;

// Commands of the keyboard shortcuts that other parts of the editor provide; an empty one does
// nothing.
struct ShortcutCommands {
  std::function<void()> Delete;  // delete the selection after confirmation
  std::function<void()> Copy;
  std::function<void()> Paste;
  std::function<void()> SelectAll;
  std::function<void()> TutorialNotice;  // F5 to the tutorial player
};

// The main window: a strip across the top of the screen with the toolbars, the object chooser,
// the axis boxes and the tips line. It owns the scene, the editing state, the options, the
// language texts and the view windows, and runs the frame loop.
class TFObjet : public QWidget, public ViewHost, public AnimationWindowHost {
  // First of all: every other part refers into it.
  std::unique_ptr<EditorSession> session_;

 public:
  explicit TFObjet(ShellEnvironment environment);
  ~TFObjet() override;

  // Start-up and closing.
  void FormShow();
  void FormCloseQuery();
  void LayoutToolbar();
  // Fills the image list from a toolbar strip; false (and no icons) when it cannot be read.
  bool LoadToolbarImages(const std::filesystem::path& file);
  void ApplyLanguage();
  void ChooseLanguage();
  // A first start's choice from the installed languages (main_window_language.cpp).
  void ChooseFirstLanguage();
  void ToolButton_QuitterClick();
  void ToolButton_ConfigClick();
  void ToolButton_AProposClick();
  // The desktop's registration of .bjt and .anm files with this executable.
  FileTypes& FileTypesOfEditor() { return *fileTypes_; }
  // A second start handed this file over: restore and come to the front now; open it (if it
  // exists) once the editor is idle.
  void HandOver(const QString& file);
  // What came from outside the user's gesture and waits until the editor is idle.
  OutsideEvents& Outside() { return *outside_; }
  // No modal window, open step of the history, drag or command: outside work may run.
  bool IsIdle() const;
  // The session ends the editor (SIGTERM, logout): a recovery copy of unsaved work and the
  // options are written at once, every dialog and the event loop end without asking.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Opens a world file by name (the open commands, the command line and the hand-over), after
  // asking whether to save a modified world (false when the user cancelled).
  bool OuvreMonde(const std::filesystem::path& file, bool askFirst = true);
  // The open commands: mnouvrirobjet1, mnouvriranim1, mnouvrirtout1 (also the open button).
  void OpenCommand(const char* item);
  void ToolButton_NouveauClick();
  void mnEnregistrerClick();
  void mnEnregistrerSousClick();
  // The add-object menu: a primitive by its item name, and the two imports.
  void NouvelObjet(const char* item);
  void mo_ImporterObjetClick();
  void mo_ImporterFichierClick();
  void UndoClick();
  void RedoClick();
  // The save menu's recordings of the perspective view, and the frame loop's step of them.
  void mnEnregistrerAviClick();
  void mnEnregistrerBmpsClick();
  void RecordFrame();
  // The recovery copies of the world being edited.
  Autosave& Recovery() { return *autosave_; }
  // Everything the editor edits.
  EditorSession& Session() override { return *session_; }

  // The frame loop.
  void GLCadencer1Progress(double deltaTime, double newTime);
  void ShowNextTip();
  void PollKeyboard();
  void ToolButton_PerspectiveClick() { ToggleView(ViewKind::kPerspective); }
  void ToolButton_VueFaceClick() { ToggleView(ViewKind::kVueFace); }
  void ToolButton_VueDroiteClick() { ToggleView(ViewKind::kVueDroite); }
  void ToolButton_VueGaucheClick() { ToggleView(ViewKind::kVueGauche); }
  void ToolButton_VueDessusClick() { ToggleView(ViewKind::kVueDessus); }
  void ToggleView(ViewKind kind);
  void ToolButton_AnimClick() override;
  void mnCouleurFondClick();
  void mnGrilleClick();
  void ToolButton_AideClick();

  // Tutorials: the menu of the tutorials button and the link with the tutorial player.
  void BuildTutorialMenu();
  void ToolButton_DidacticielClick();
  TutorialLink& Tutorials() { return *tutorial_; }

  // ViewHost.
  const Texts& Language() const override { return language_; }
  SharedRenderer& Renderers() override { return renderers_; }
  std::uint32_t BackgroundColor() const override { return Options.BackgroundColor; }
  bool GridShown() const override;
  TPlacement& Placement(ViewKind kind) override { return Options.Place(Describe(kind).Window); }
  bool ToggleButtonPressed(ViewKind kind) const override;
  void SetToggleButton(ViewKind kind, bool pressed) override;
  QMenu* SceneMenu() override { return popupScene_; }
  void RendererUnavailable(const std::string& reason) override;
  bool SceneMenuAutoPopup() const override;
  void GLSceneViewerMouseDown(SceneViewer& sender, QMouseEvent& event) override;
  void GLSceneViewerMouseMove(SceneViewer& sender, QMouseEvent& event) override;
  void GLSceneViewerMouseUp(SceneViewer& sender, QMouseEvent& event) override;

  // Something the views show may have changed: the next frame draws the perspective view, the
  // orthographic views are drawn again now.
  void SceneChanged();
  // The caption: the title or the frame rate, marked while the world has unsaved changes.
  void ShowCaption(const QString& text);

  // The open view window of a kind, or null.
  TViewForm* View(ViewKind kind);
  HeldKeySet& Keys() { return keys_; }
  Dialogs& UserDialogs() override { return *dialogs_; }
  const TObjAnimations& ObjAnimations() const { return session_->Animations(); }
  const std::vector<QIcon>& ImageListBoutons() const override { return images_; }
  // The animation window (created with this window, kept to the end).
  TForm_Anim* FormAnim() { return formAnim_.get(); }
  TPlacement& PlaceAnim() override { return Options.Place(OptionWindow::kAnim); }
  void SetAnimButton(bool down) override;
  void SetPlaying(bool playing) override { Playing = playing; }
  // Button size of the toolbars: 32 or 46 pixels (small where large ones do not all fit).
  int ButtonSize() const { return layoutButtonSize_; }

  // The world point under a viewer pixel, or the null point when nothing is selected and C is
  // not held.
  glm::vec3 PointMonde(SceneViewer& viewer, int x, int y);

  // State of the shell.
  OptionsState& Options;
  bool FirstRun = false;
  std::filesystem::path ProgramFolder;
  std::filesystem::path HelpFile;
  std::filesystem::path TutorialsFolder;
  std::filesystem::path TempFolder;
  std::string VersionText;
  std::string CommandLineFile;
  bool StartingOrClosing = true;
  // Playback runs (set by the animation window's play and stop buttons).
  bool Playing = false;
  TObjActuel Actuel;
  int TipNumber = 0;
  int TipCount = 0;
  double LastFrameTime = 0;
  double TipTime = 0;
  double FpsTime = 0;
  ShortcutCommands Shortcuts;
  // Frames started while another ran (they do nothing).
  int NestedFrames = 0;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWidgets();
  void FormCreate();
  double Now() const;
  int ScreenWidth() const;
  QToolButton* AddButton(QToolBar* bar, const char* name, int image, bool checkable);
  QAction* AddItem(QMenu* menu, const char* name, bool enabled);
  void ApplyButtonImages();
  void ApplicationStateChanged(Qt::ApplicationState state);
  void ShowLabelText(const QString& text, bool red);
  void SetUpTutorials();

  void ApplyAnimationWindowChange(AnimationWindowChange change);
  void SizeToolbarButtons(int size);
  std::string ItemCaption(const char* name) const;
  bool AskSaveChanges();
  void StorePlacementsAndOptions();
  // Writes the options when they differ from the file's, so a crash forgets no setting.
  void WriteChangedOptions();

  ShellEnvironment environment_;
  std::unique_ptr<QtDialogs> ownDialogs_;
  // Every dialog goes through it: the recordings leave out the time dialogs are open.
  std::unique_ptr<PausingDialogs> pausingDialogs_;
  Dialogs* dialogs_;
  std::unique_ptr<FileTypes> fileTypes_;
  std::unique_ptr<TutorialLink> tutorial_;
  LanguageDoc& language_;
  std::unique_ptr<ObjectChooserModel> chooser_;
  std::unique_ptr<OrthoMouse> mouse_;
  std::unique_ptr<SessionAdapter> adapter_;
  std::unique_ptr<Autosave> autosave_;
  std::unique_ptr<ViewRecordings> recordings_;
  std::unique_ptr<RecordingCommands> recordingCommands_;
  // The animations' sounds reach the speakers and, while a video is made, its audio track.
  std::unique_ptr<RecordedSoundOutput> recordedSound_;
  SoundOutput* speakers_ = nullptr;
  SharedRenderer renderers_;
  HeldKeySet keys_;
  std::array<std::unique_ptr<TViewForm>, 5> views_;
  std::vector<QIcon> images_;
  QElapsedTimer clock_;
  std::unique_ptr<FrameLoop> frameLoop_;
  std::unique_ptr<TForm_Anim> formAnim_;
  bool opening_ = false;
  bool terminated_ = false;
  QTimer optionsTimer_;
  OptionsState writtenOptions_;
  bool optionsUnwritten_ = false;
  bool optionsErrorTold_ = false;
  std::unique_ptr<OutsideEvents> outside_;
  bool changed_ = true;
  bool shown_ = false;
  bool closed_ = false;
  bool labelRed_ = false;
  QString labelText_;
  bool animationWindowVisible_ = false;

  // Components, owned by the window.
  QWidget* panelBarreDOutils_ = nullptr;
  QToolBar* toolBar3_ = nullptr;
  QToolBar* toolBar1_ = nullptr;
  QWidget* panel1_ = nullptr;
  QComboBox* comboBox1_ = nullptr;
  QLabel* label1_ = nullptr;
  QLabel* image1_ = nullptr;
  std::vector<std::pair<QToolButton*, int>> buttonImages_;
  QMenu* popupOuvrir_ = nullptr;
  QMenu* popupEnregistrer_ = nullptr;
  QMenu* popupObjet_ = nullptr;
  QMenu* popupDidacticiel_ = nullptr;
  ScenePopupMenu* sceneMenu_ = nullptr;
  QMenu* popupScene_ = nullptr;
  QAction* mnGrille_ = nullptr;
  QAction* undoAction_ = nullptr;
  QAction* redoAction_ = nullptr;
  QToolButton* undoButton_ = nullptr;
  QToolButton* redoButton_ = nullptr;
  QString caption_;
  int layoutButtonSize_ = 46;
  bool rendererFailureTold_ = false;
  // The busy flag while the editor starts, while another program is active, while the object
  // chooser has the focus and while it closes.
  std::optional<BusyGuard> startupBusy_;
  std::optional<BusyGuard> inactiveBusy_;
  std::optional<BusyGuard> chooserBusy_;
  std::optional<BusyGuard> closingBusy_;

  friend class SessionAdapter;
  friend class FrameLoop;
};

}  // namespace zelmor
