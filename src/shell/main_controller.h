#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "editing/busy_guard.h"
#include "editing/file_commands.h"
#include "forms/animation_window_host.h"
#include "forms/configuration_host.h"
#include "platform/held_keys.h"
#include "settings/options_state.h"
#include "shell/frame_loop.h"
#include "shell/shell_environment.h"
#include "views/view_kind.h"

class QMenu;

namespace zelmor {

class Autosave;
class FileTypes;
class MainWindowHost;
class OutsideEvents;
class PausingDialogs;
class QtDialogs;
class RecordedSoundOutput;
class RecordingCommands;
class SceneViewer;
class SessionAdapter;
class SoundOutput;
class TForm_Anim;
class TViewForm;
class TutorialLink;
class ViewRecordings;
class ViewWindows;

// The main window's state that its start and close set.
struct ShellState {
  bool FirstRun = false;
  std::filesystem::path ProgramFolder;
  std::filesystem::path HelpFile;
  std::filesystem::path TutorialsFolder;
  std::filesystem::path TempFolder;
  std::string VersionText;
  std::string CommandLineFile;
  bool StartingOrClosing = true;
};

// The main window's controller: the commands of the strip's buttons and menus, the start and
// the close of the editor, the options kept on disk, the view windows, the animation window, the
// recordings, the tutorials and the frame loop. It reaches the window's widgets only through
// MainWindowHost.
class MainController final : public AnimationWindowHost,
                             public ConfigurationHost,
                             private FrameHost {
 public:
  MainController(EditorSession& session, MainWindowHost& window, ShellEnvironment environment);
  ~MainController() override;
  MainController(const MainController&) = delete;
  MainController& operator=(const MainController&) = delete;

  // Start-up, once the strip is built: options, language, file types, the session's helpers.
  void FormCreate();
  // The first showing of the window.
  void FormShow();
  // The window's close box: false when the user cancelled the question about unsaved changes.
  bool CloseRequested();
  void FormCloseQuery();
  // The session ends the editor (SIGTERM, logout): a recovery copy of unsaved work and the
  // options are written at once, every dialog and the event loop end without asking.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // A second start handed this file over: restore and come to the front now; open it (if it
  // exists) once the editor is idle.
  void HandOver(const QString& file);
  // No modal window, open step of the history, drag or command: outside work may run.
  bool IsIdle() const;
  // Input anywhere in the editor: the next frame draws the perspective view again.
  void InputSeen() { frameLoop_->MarkChanged(); }
  // A modal window blocks the main window (or stops blocking it).
  void SetBlocked(bool blocked);
  // The editor rests while another program has the user's attention.
  void SetActive(bool active);

  // The strip's commands.
  void ToolButton_QuitterClick();
  void ToolButton_NouveauClick();
  // The open commands: mnouvrirobjet1, mnouvriranim1, mnouvrirtout1 (also the open button).
  void OpenCommand(const char* item);
  void mnEnregistrerClick();
  void mnEnregistrerSousClick();
  void mnEnregistrerMeshClick();
  void mnEnregistrerPOVClick();
  void mnExportGltfClick();
  void mnExportHtmlClick();
  void mnEnregistrerVRMLClick();
  // The recordings of the perspective view.
  void mnEnregistrerAviClick();
  void mnEnregistrerBmpsClick();
  // The add-object menu: a primitive by its item name, and the two imports.
  void NouvelObjet(const char* item);
  void mo_ImporterObjetClick();
  void mo_ImporterFichierClick();
  void UndoClick();
  void RedoClick();
  void ToggleView(ViewKind kind);
  void ToolButton_AnimClick() override;
  void ToolButton_ConfigClick();
  void ToolButton_AProposClick();
  void ToolButton_AideClick();
  void mnCouleurFondClick();
  void mnGrilleClick();
  // Opens a world file by name (the open commands, the command line and the hand-over), after
  // asking whether to save a modified world (false when the user cancelled).
  bool OuvreMonde(const std::filesystem::path& file, bool askFirst = true);
  void ApplyLanguage();
  void ChooseLanguage() override;
  // The first start's list of the installed languages, the system's chosen; kept at once.
  void ChooseFirstLanguage();
  void LayoutToolbar() override;
  void BuildTutorialMenu();

  // Something the views show may have changed: the next frame draws the perspective view, the
  // orthographic views are drawn again now. New objects (a world opened, an import): the
  // perspective view draws at once, the others after it.
  void SceneChanged(bool objectsAdded = false);
  // The caption: the title or the frame rate, marked while the world has unsaved changes.
  void ShowCaption(const QString& text) override;

  const ShellState& Shell() const { return shell_; }
  FrameLoop& Loop() { return *frameLoop_; }
  ViewWindows& Views() { return *views_; }
  // The open view window of a kind, or null.
  TViewForm* View(ViewKind kind);
  TPlacement& Placement(ViewKind kind);
  QMenu* SceneMenu();
  OutsideEvents& Outside() { return *outside_; }
  Autosave& Recovery() { return *autosave_; }
  TutorialLink& Tutorials() { return *tutorial_; }
  HeldKeySet& Keys() override { return keys_; }
  // The animation window (created at the start, kept to the end).
  TForm_Anim* FormAnim() { return formAnim_.get(); }
  int ButtonSize() const;

  // AnimationWindowHost and ConfigurationHost.
  EditorSession& Session() override { return session_; }
  Dialogs& UserDialogs() override;
  const std::vector<QIcon>& ImageListBoutons() const override;
  TPlacement& PlaceAnim() override;
  void SetAnimButton(bool down) override;
  AnimationPlayback& Playback() override { return frameLoop_->Playback(); }
  OptionsState& Options() override { return session_.Options; }
  const Texts& Language() const override;
  FileTypes& FileTypesOfEditor() override { return *fileTypes_; }

 private:
  // FrameHost.
  double Now() const override;
  bool RunsByItself() const override { return environment_.RunFrameTimer; }
  bool Held() const override;
  bool Closed() const override { return closed_; }
  void RunWaitingWork() override;
  void PrepareTutorials() override;
  SceneViewer* ShownPerspective() override;
  bool AnimationWindowShown() const override { return animationWindowVisible_; }
  bool AnimationTreeHasFocus() const override;
  void FollowPlayback(int previousAnimation) override;
  void ShowTipsLine(const QString& text, bool red) override;
  void RecordFrame() override;
  void Help() override { ToolButton_AideClick(); }

  int ScreenWidth() const;
  void SetUpTutorials();
  void SetUpRecordings();
  void ApplyAnimationWindowChange(AnimationWindowChange change);
  bool AskSaveChanges();
  void StorePlacementsAndOptions();
  // Writes the options when they differ from the file's, so a crash forgets no setting.
  void WriteChangedOptions();

  EditorSession& session_;
  MainWindowHost& window_;
  ShellEnvironment environment_;
  ShellState shell_;
  std::unique_ptr<QtDialogs> ownDialogs_;
  // Every dialog goes through it: the recordings leave out the time dialogs are open.
  std::unique_ptr<PausingDialogs> pausingDialogs_;
  QElapsedTimer clock_;
  HeldKeySet keys_;
  std::unique_ptr<OutsideEvents> outside_;
  std::unique_ptr<FrameLoop> frameLoop_;
  std::unique_ptr<ViewWindows> views_;
  std::unique_ptr<FileTypes> fileTypes_;
  std::unique_ptr<TutorialLink> tutorial_;
  std::unique_ptr<SessionAdapter> adapter_;
  std::unique_ptr<Autosave> autosave_;
  std::unique_ptr<ViewRecordings> recordings_;
  std::unique_ptr<RecordingCommands> recordingCommands_;
  // The animations' sounds reach the speakers and, while a video is made, its audio track.
  std::unique_ptr<RecordedSoundOutput> recordedSound_;
  SoundOutput* speakers_ = nullptr;
  std::unique_ptr<TForm_Anim> formAnim_;
  QTimer optionsTimer_;
  OptionsState writtenOptions_;
  bool optionsUnwritten_ = false;
  bool optionsErrorTold_ = false;
  bool opening_ = false;
  bool terminated_ = false;
  bool shown_ = false;
  bool closed_ = false;
  bool animationWindowVisible_ = false;
  QString caption_;
  // The busy flag while the editor starts, while another program is active and while it closes.
  std::optional<BusyGuard> startupBusy_;
  std::optional<BusyGuard> inactiveBusy_;
  std::optional<BusyGuard> closingBusy_;
};

}  // namespace zelmor
