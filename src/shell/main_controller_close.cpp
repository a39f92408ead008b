#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <system_error>
#include <utility>

#include "base/file_error.h"
#include "editing/file_commands.h"
#include "forms/form_anim.h"
#include "forms/progress_window.h"
#include "settings/configuration.h"
#include "shell/autosave.h"
#include "shell/main_controller.h"
#include "shell/main_window_host.h"
#include "shell/outside_events.h"
#include "batch/recording_commands.h"
#include "shell/tutorial_link.h"
#include "shell/view_windows.h"

namespace zelmor {

bool MainController::CloseRequested() {
  if (terminated_) return true;
  if (!closed_ && !AskSaveChanges()) return false;
  FormCloseQuery();
  return true;
}

void MainController::FormCloseQuery() {
  if (closed_) return;
  closed_ = true;
  tutorial_->ClosePlayer();
  shell_.StartingOrClosing = true;
  outside_->Clear();
  closingBusy_.emplace(session_);
  // The user has answered for the unsaved changes: the recovery copies go.
  autosave_->CloseCleanly();
  // A video being made is finished and kept playable.
  recordingCommands_->StopForClose();
  frameLoop_->Stop();
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  Playback().PlayStop(session_, false);
  StorePlacementsAndOptions();
  if (formAnim_) formAnim_->hide();
  views_->CloseAll();
  EmptyWorld(session_);
  session_.WorldReplaced();
  std::error_code ignored;
  std::filesystem::remove(shell_.TempFolder, ignored);  // only when empty
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

void MainController::StorePlacementsAndOptions() {
  views_->MemorisePlacements();
  if (formAnim_ && formAnim_->isVisible()) formAnim_->StorePlacement();
  optionsTimer_.stop();
  try {
    SaveOptions(Options(), environment_.Folders.Config);
    writtenOptions_ = Options();
  } catch (const FileError& error) {
    if (terminated_)
      std::fprintf(stderr, "%s\n", error.what());
    else
      UserDialogs().Message(error.what());
  }
}

void MainController::WriteChangedOptions() {
  if (closed_ || terminated_ || (!optionsUnwritten_ && Options() == writtenOptions_)) return;
  try {
    SaveOptions(Options(), environment_.Folders.Config);
    writtenOptions_ = Options();
    optionsUnwritten_ = false;
  } catch (const FileError& error) {
    // Told once; the next change tries again, and closing tells again.
    writtenOptions_ = Options();
    if (!std::exchange(optionsErrorTold_, true)) UserDialogs().Message(error.what());
  }
}

void MainController::Terminate() {
  if (terminated_ || closed_) return;
  terminated_ = true;
  outside_->Clear();
  frameLoop_->Stop();
  // Nobody may see a question now: the work is kept for the next start instead.
  autosave_->KeepForNextStart();
  recordingCommands_->StopForClose();
  StorePlacementsAndOptions();
  tutorial_->ClosePlayer();
  // Ends every event loop, a modal dialog's included: the dialog answers as if cancelled, and
  // any dialog opened after this returns at once.
  QCoreApplication::exit(0);
}

void MainController::HandOver(const QString& file) {
  QWidget& window = window_.Window();
  if (window.isMinimized()) window.showNormal();
  window.raise();
  window.activateWindow();
  // Opened once the dialog, drag or command in progress is over: it replaces the world they hold.
  outside_->Post([this, file] {
    const std::filesystem::path path(file.toStdString());
    std::error_code error;
    if (!file.isEmpty() && std::filesystem::is_regular_file(path, error)) OuvreMonde(path);
  });
}

bool MainController::IsIdle() const {
  return shown_ && !shell_.StartingOrClosing && !closed_ && !opening_ &&
         !session_.State().CommandRunning() && session_.Undo().Depth() == 0 &&
         !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

bool MainController::OuvreMonde(const std::filesystem::path& file, bool askFirst) {
  if (IsPlayerTutorial(file)) {
    tutorial_->LaunchTutorial(file);
    return true;
  }
  if (askFirst && !AskSaveChanges()) return false;
  // Outside work waits for the whole read, also while it waits on a message box.
  struct Opening {
    bool& flag;
    explicit Opening(bool& f) : flag(f) { flag = true; }
    ~Opening() { flag = false; }
  } opening(opening_);
  TFPBar progress(&window_.Window());
  ApplyAnimationWindowChange(
      zelmor::OuvreMonde(session_, file, UserDialogs(), &progress, PlaceAnim().Visible));
  return true;
}

bool MainController::AskSaveChanges() {
  return SaveChangesFirst(session_, UserDialogs());
}

void MainController::ApplyAnimationWindowChange(AnimationWindowChange change) {
  const bool shown = PlaceAnim().Visible;
  if ((change == AnimationWindowChange::Show && !shown) ||
      (change == AnimationWindowChange::Hide && shown))
    ToolButton_AnimClick();
}

}  // namespace zelmor
