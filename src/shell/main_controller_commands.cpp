/*
 * The strip's and menus' commands, each handing its work to a free function of the session with
 * the editor's dialogs, the caption of its menu item and, for long work, a progress bar on the
 * main window that lives only for the command's run. The commands that replace the world (new,
 * open) ask about unsaved changes first, and pass the animation window's current visibility so
 * ApplyAnimationWindowChange can show or hide it for the new world. The commands that open a
 * dialog of their own hold a BusyGuard on the session until they return.
 */
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <system_error>
#include <utility>
#include <vector>

#include "editing/export_commands.h"
#include "editing/file_commands.h"
#include "editing/object_commands.h"
#include "forms/about_box.h"
#include "forms/configuration_dialog.h"
#include "forms/form_anim.h"
#include "forms/progress_window.h"
#include "platform/open_and_wait.h"
#include "shell/autosave.h"
#include "shell/main_controller.h"
#include "shell/main_window_host.h"
#include "shell/picture_to_png.h"
#include "shell/view_windows.h"
#include "world/dialogs.h"

namespace zelmor {

// Nothing ends here: the window's own close runs, the same as its close box.
void MainController::ToolButton_QuitterClick() {
  window_.Window().close();
}

void MainController::ToolButton_NouveauClick() {
  if (!AskSaveChanges()) return;
  // The new world says whether the animation window should be shown; its current state is passed
  // so only a change toggles the button.
  ApplyAnimationWindowChange(zelmor::NouveauMonde(session_, PlaceAnim().Visible));
}

void MainController::OpenCommand(const char* item) {
  if (!AskSaveChanges()) return;
  TFPBar progress(&window_.Window());
  ApplyAnimationWindowChange(zelmor::OpenCommand(
      session_, UserDialogs(), item, window_.ItemCaption(item), &progress, PlaceAnim().Visible));
}

void MainController::mnEnregistrerClick() {
  // Both save commands pass the save-as item's caption.
  Enregistre(session_, UserDialogs(), window_.ItemCaption("mnEnregistrerSous"));
}

void MainController::mnEnregistrerSousClick() {
  EnregistreSous(session_, UserDialogs(), window_.ItemCaption("mnEnregistrerSous"));
}

void MainController::mnEnregistrerMeshClick() {
  TFPBar progress(&window_.Window());
  ExportMeshCommand(session_, UserDialogs(), &progress);
}

void MainController::mnEnregistrerPOVClick() {
  TFPBar progress(&window_.Window());
  ExportPovCommand(session_, UserDialogs(), &progress);
}

void MainController::mnExportGltfClick() {
  TFPBar progress(&window_.Window());
  ExportGltfCommand(session_, UserDialogs(), QtPictureToPng, &progress);
}

void MainController::mnExportHtmlClick() {
  TFPBar progress(&window_.Window());
  ExportHtmlCommand(session_, UserDialogs(), QtPictureToPng, &progress);
}

void MainController::mnEnregistrerVRMLClick() {
  ExportVrmlCommand(UserDialogs());
}

void MainController::NouvelObjet(const char* item) {
  zelmor::NouvelObjet(session_, item);
}

void MainController::mo_ImporterObjetClick() {
  autosave_->SaveNow();  // an import may take long or fail
  TFPBar progress(&window_.Window());
  ImporterObjet(session_, UserDialogs(), window_.ItemCaption("mo_ImporterObjet"), &progress);
}

void MainController::mo_ImporterFichierClick() {
  autosave_->SaveNow();
  ImporterFichier(session_, UserDialogs(), window_.ItemCaption("mo_ImporterFichier"));
}

void MainController::UndoClick() {
  // A command or dialog in progress makes undo and redo do nothing.
  if (session_.State().Occupe()) return;
  session_.Undo().Undo();
}

void MainController::RedoClick() {
  if (session_.State().Occupe()) return;
  session_.Undo().Redo();
}

void MainController::ToggleView(ViewKind kind) {
  views_->Toggle(kind);
}

void MainController::ToolButton_AnimClick() {
  TPlacement& place = PlaceAnim();
  const bool wasShown = place.Visible;
  // Visible is set to the new state before the window is shown or closed and set again after it,
  // so whatever the show or close does to it, the end value is the opposite of wasShown.
  place.Visible = !place.Visible;
  if (wasShown) {
    // The playback stops before its window goes.
    Playback().PlayStop(session_, false);
    formAnim_->close();
  } else {
    formAnim_->show();
    formAnim_->raise();
  }
  place.Visible = !wasShown;
  SetAnimButton(place.Visible);
  // The frame loop reads this through AnimationWindowShown.
  animationWindowVisible_ = place.Visible;
}

void MainController::SetAnimButton(bool down) {
  window_.SetAnimButton(down);
  // Closed by its own close box: the frame loop stops advancing it.
  if (!down) animationWindowVisible_ = false;
}

void MainController::ToolButton_ConfigClick() {
  BusyGuard busy(session_);
  TFConfiguration dialog(*this, &window_.Window());
  dialog.exec();
  // Any settings the dialog changed are written at once.
  dialog.Finish();
  WriteChangedOptions();
}

void MainController::ToolButton_AProposClick() {
  BusyGuard busy(session_);
  TAboutBox box(&window_.Window(), session_.Language.TextAtPath("Title"), shell_.VersionText);
  box.exec();
}

void MainController::mnCouleurFondClick() {
  BusyGuard busy(session_);
  // The colour is kept with red in the low byte, green next and blue in bits 16 to 23: 0x00FF8000
  // gives red 0x00, green 0x80, blue 0xFF, opaque.
  const std::uint32_t bgr = Options().BackgroundColor;
  const Rgba8 initial{static_cast<std::uint8_t>(bgr & 0xFF),
                      static_cast<std::uint8_t>((bgr >> 8) & 0xFF),
                      static_cast<std::uint8_t>((bgr >> 16) & 0xFF), 255};
  // A cancelled colour dialog leaves the colour as it was; the views redraw either way.
  if (const auto chosen = UserDialogs().Colour(initial))
    Options().BackgroundColor = static_cast<std::uint32_t>(chosen->r) |
                                (static_cast<std::uint32_t>(chosen->g) << 8) |
                                (static_cast<std::uint32_t>(chosen->b) << 16);
  views_->Redraw();
}

void MainController::mnGrilleClick() {
  // The action toggles its own check mark; the grid follows it.
  session_.View().XYZGrid1().Visible = window_.GridShown();
  views_->Redraw();
}

void MainController::ToolButton_AideClick() {
  BusyGuard busy(session_);
  // The whole editor steps aside while the guide is read: every window on show, the views and
  // the animation window as well as this one, each coming back in the state it had.
  std::vector<std::pair<QPointer<QWidget>, Qt::WindowStates>> windows;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = window->windowType();
    // Hidden windows, popups and tooltips are left as they are and not restored.
    if (!window->isVisible() || type == Qt::Popup || type == Qt::ToolTip) continue;
    windows.emplace_back(window, window->windowState());
    window->setWindowState(window->windowState() | Qt::WindowMinimized);
  }
  // The wait below blocks the event loop: the windows must be down before it starts.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The guide's path is taken relative to the program's folder.
  const std::filesystem::path guide = shell_.ProgramFolder / shell_.HelpFile;
  std::error_code error;
  // A missing guide starts nothing and says nothing.
  if (!shell_.HelpFile.empty() && std::filesystem::is_regular_file(guide, error)) {
    // An OpenDocument given by the environment is used in place of OpenAndWait.
    if (environment_.OpenDocument)
      environment_.OpenDocument(guide);
    else
      OpenAndWait(guide);
  }
  // A window destroyed while the help ran has a null QPointer and is skipped.
  for (const auto& [window, state] : windows)
    if (window) window->setWindowState(state);
  // The main window takes the focus back from the guide.
  window_.Window().activateWindow();
  // The releases went elsewhere while the help ran.
  keys_.Clear();
}

}  // namespace zelmor
