#include <QApplication>
#include <QMenu>
#include <QWidget>

#include "forms/form_anim.h"
#include "settings/placement.h"
#include "shell/main_controller.h"
#include "shell/main_window_host.h"
#include "shell/outside_events.h"
#include "shell/view_windows.h"
#include "views/view_form.h"

namespace zelmor {

bool MainController::Held() const {
  // A modal dialog of any kind holds the keyboard.
  return session_.State().Occupe() || shell_.StartingOrClosing ||
         QApplication::activeModalWidget() != nullptr;
}

void MainController::RunWaitingWork() {
  outside_->RunWhenIdle();
}

void MainController::PrepareTutorials() {
  if (window_.TutorialMenu().isEmpty()) BuildTutorialMenu();
}

SceneViewer* MainController::ShownPerspective() {
  TViewForm* view = View(ViewKind::kPerspective);
  return Placement(ViewKind::kPerspective).Visible && view ? &view->Viewer() : nullptr;
}

bool MainController::AnimationTreeHasFocus() const {
  return formAnim_ && formAnim_->isVisible() && formAnim_->TreeHasFocus();
}

void MainController::FollowPlayback(int previousAnimation) {
  if (formAnim_) formAnim_->FollowPlayback(previousAnimation);
}

void MainController::ShowTipsLine(const QString& text, bool red) {
  window_.ShowTipsLine(text, red);
}

void MainController::SceneChanged(bool objectsAdded) {
  // The picture the perspective view owes shows this change too; drawing it again at the next
  // frame would cost a large world's draw twice.
  if (objectsAdded ? views_->PerspectiveFirst() : views_->PerspectiveOwed()) {
    views_->Redraw(true);
    return;
  }
  frameLoop_->MarkChanged();
  views_->Redraw(true);
}

void MainController::ShowCaption(const QString& text) {
  caption_ = text;
  // A world with unsaved changes is marked by a star before the caption.
  const bool modified = session_.IsModified();
  QWidget& window = window_.Window();
  window.setWindowTitle(modified ? QStringLiteral("*") + text : text);
  // The flag itself, for whoever asks the window; setWindowModified would look for a "[*]" in a
  // title that carries its star already, and warn.
  window.setAttribute(Qt::WA_WindowModified, modified);
}

TViewForm* MainController::View(ViewKind kind) {
  return views_->View(kind);
}

TPlacement& MainController::Placement(ViewKind kind) {
  return views_->Placement(kind);
}

QMenu* MainController::SceneMenu() {
  return window_.SceneMenu();
}

const std::vector<QIcon>& MainController::ImageListBoutons() const {
  return window_.Images();
}

TPlacement& MainController::PlaceAnim() {
  return Options().Place(OptionWindow::kAnim);
}

}  // namespace zelmor
