#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>

#include <cmath>
#include <system_error>

#include "forms/form_anim.h"
#include "platform/open_and_wait.h"
#include "settings/language_texts.h"
#include "shell/frame_loop.h"
#include "shell/main_window.h"
#include "views/ortho_mouse.h"
#include "views/scene_viewer.h"
#include "views/view_form.h"
#include "world/dialogs.h"

namespace zelmor {

void TFObjet::GLCadencer1Progress(double deltaTime, double newTime) {
  frameLoop_->Progress(deltaTime, newTime);
}

void TFObjet::ShowNextTip() {
  ++TipNumber;
  if (TipNumber > TipCount) TipNumber = 1;
  ShowLabelText(QString::fromStdString(TipText(language_, TipNumber)), false);
  TipTime = Now();
}

void TFObjet::ShowLabelText(const QString& text, bool red) {
  labelText_ = text;
  labelRed_ = red;
  // Lines are joined by carriage returns; the label breaks them with newlines.
  QString shown = text;
  shown.replace(u'\r', u'\n');
  label1_->setText(shown);
  QFont font = label1_->font();
  font.setBold(red);
  label1_->setFont(font);
  QPalette palette = label1_->palette();
  palette.setColor(QPalette::WindowText,
                   red ? QColor(Qt::red) : QApplication::palette().color(QPalette::WindowText));
  label1_->setPalette(palette);
}

void TFObjet::PollKeyboard() {
  // A tap between two polls counts at this one, and only at this one.
  struct EndPoll {
    HeldKeySet& keys;
    ~EndPoll() { keys.EndPoll(); }
  } endPoll{keys_};
  if (keys_.WasPressed(Qt::Key_F5) && Shortcuts.TutorialNotice) Shortcuts.TutorialNotice();
  if (keys_.WasPressed(Qt::Key_Delete)) {
    // In the animation tree the key deletes the tree's node (the window does it), not objects.
    const bool inTree = formAnim_ && formAnim_->isVisible() && formAnim_->TreeHasFocus();
    if (Shortcuts.Delete && !inTree) Shortcuts.Delete();
    return;
  }
  if (keys_.WasPressed(Qt::Key_F1)) {
    ToolButton_AideClick();
    return;
  }
  HeldKeys held;
  held.C = keys_.IsHeld(Qt::Key_C);
  held.Ctrl = keys_.IsHeld(Qt::Key_Control);
  held.Shift = keys_.IsHeld(Qt::Key_Shift);
  held.Alt = keys_.IsHeld(Qt::Key_Alt);
  if (keys_.WasPressed(Qt::Key_Control)) {
    if (keys_.WasPressed(Qt::Key_C)) {
      if (Shortcuts.Copy) Shortcuts.Copy();
    } else if (keys_.WasPressed(Qt::Key_V)) {
      if (Shortcuts.Paste) Shortcuts.Paste();
    } else if (keys_.WasPressed(Qt::Key_A)) {
      if (Shortcuts.SelectAll) Shortcuts.SelectAll();
    }
  }
  session_->Input().ToucheC = held.C;
  session_->Input().ToucheMaj = held.Shift;
  if (held.Any()) {
    const QString text = QString::fromStdString(HeldKeysText(language_, held));
    if (!labelRed_ || labelText_ != text) ShowLabelText(text, true);
  } else if (labelRed_) {
    ShowLabelText(QString(), false);
    ShowNextTip();
  }
}

void TFObjet::ToggleView(ViewKind kind) {
  TPlacement& place = Placement(kind);
  auto& view = views_[static_cast<std::size_t>(kind)];
  const bool wasOpen = place.Visible;
  place.Visible = !place.Visible;
  if (wasOpen) {
    if (view && view->isVisible()) view->close();
    SetToggleButton(kind, false);
    place.Visible = false;
    view.reset();
  } else {
    view.reset();
    view = std::make_unique<TViewForm>(*this, kind);
    view->show();
  }
}

void TFObjet::ToolButton_AnimClick() {
  TPlacement& place = PlaceAnim();
  const bool wasShown = place.Visible;
  place.Visible = !place.Visible;
  if (wasShown) {
    formAnim_->PlayStop(false);
    formAnim_->close();
  } else {
    formAnim_->show();
    formAnim_->raise();
  }
  place.Visible = !wasShown;
  SetAnimButton(place.Visible);
  animationWindowVisible_ = place.Visible;
}

void TFObjet::SetAnimButton(bool down) {
  if (auto* button = findChild<QToolButton*>(QStringLiteral("ToolButton_Anim")))
    button->setChecked(down);
  // Closed by its own close box: the frame loop stops advancing it.
  if (!down) animationWindowVisible_ = false;
}

void TFObjet::mnCouleurFondClick() {
  BusyGuard busy(*session_);
  const std::uint32_t bgr = Options.BackgroundColor;
  const Rgba8 initial{static_cast<std::uint8_t>(bgr & 0xFF),
                      static_cast<std::uint8_t>((bgr >> 8) & 0xFF),
                      static_cast<std::uint8_t>((bgr >> 16) & 0xFF), 255};
  if (const auto chosen = dialogs_->Colour(initial))
    Options.BackgroundColor = static_cast<std::uint32_t>(chosen->r) |
                              (static_cast<std::uint32_t>(chosen->g) << 8) |
                              (static_cast<std::uint32_t>(chosen->b) << 16);
  for (auto& view : views_)
    if (view) view->Viewer().update();
}

void TFObjet::mnGrilleClick() {
  // The action toggles its own check mark; the grid follows it.
  session_->View().XYZGrid1().Visible = mnGrille_->isChecked();
  for (auto& view : views_)
    if (view) view->Viewer().update();
}

void TFObjet::ToolButton_AideClick() {
  BusyGuard busy(*session_);
  // The whole editor steps aside while the guide is read: every window on show, the views and
  // the animation window as well as this one, each coming back in the state it had.
  std::vector<std::pair<QPointer<QWidget>, Qt::WindowStates>> windows;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = window->windowType();
    if (!window->isVisible() || type == Qt::Popup || type == Qt::ToolTip) continue;
    windows.emplace_back(window, window->windowState());
    window->setWindowState(window->windowState() | Qt::WindowMinimized);
  }
  // The wait below blocks the event loop: the windows must be down before it starts.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  const std::filesystem::path guide = ProgramFolder / HelpFile;
  std::error_code error;
  // A missing guide starts nothing and says nothing.
  if (!HelpFile.empty() && std::filesystem::is_regular_file(guide, error)) {
    if (environment_.OpenDocument)
      environment_.OpenDocument(guide);
    else
      OpenAndWait(guide);
  }
  for (const auto& [window, state] : windows)
    if (window) window->setWindowState(state);
  activateWindow();
  // The releases went elsewhere while the help ran.
  keys_.Clear();
}

glm::vec3 TFObjet::PointMonde(SceneViewer& viewer, int x, int y) {
  return mouse_->PointMonde(viewer, x, y);
}

void TFObjet::GLSceneViewerMouseDown(SceneViewer& sender, QMouseEvent& event) {
  mouse_->Down(sender, event);
}

void TFObjet::GLSceneViewerMouseMove(SceneViewer& sender, QMouseEvent& event) {
  mouse_->Move(sender, event);
}

void TFObjet::GLSceneViewerMouseUp(SceneViewer& sender, QMouseEvent& event) {
  mouse_->Up(sender, event);
}

}  // namespace zelmor
