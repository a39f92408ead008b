#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>

#include <cmath>
#include <system_error>

#include "platform/open_and_wait.h"
#include "settings/language_texts.h"
#include "shell/main_window.h"
#include "views/camera_moves.h"
#include "views/scene_viewer.h"
#include "views/view_form.h"
#include "world/dialogs.h"

namespace zelmor {

void TFObjet::StartFrameTimer() {
  if (!environment_.RunFrameTimer || cadencer_.isActive()) return;
  // As often as the screen refreshes: a timer, not a busy loop, so an idle editor rests.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
  cadencer_.setTimerType(Qt::PreciseTimer);
  cadencer_.setInterval(std::max(1, static_cast<int>(std::lround(1000.0 / rate))));
  connect(&cadencer_, &QTimer::timeout, this, &TFObjet::FrameTimerTick, Qt::UniqueConnection);
  lastTick_ = Now();
  cadencer_.start();
}

void TFObjet::FrameTimerTick() {
  const double now = Now();
  const double delta = now - lastTick_;
  lastTick_ = now;
  GLCadencer1Progress(delta, now);
}

void TFObjet::GLCadencer1Progress(double /*deltaTime*/, double newTime) {
  if (!state_ || state_->Occupe || StartingOrClosing) return;
  // The frame lets pending events run, and a frame may start among them: it does nothing.
  if (inFrame_) {
    ++NestedFrames;
    return;
  }
  inFrame_ = true;
  // The tutorials menu is built here once its part exists.
  if (!CommandLineFile.empty()) {
    const std::filesystem::path file(CommandLineFile);
    CommandLineFile.clear();
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) OuvreMonde(file);
  }
  PollKeyboard();
  QCoreApplication::processEvents();
  if (closed_) {
    inFrame_ = false;
    return;
  }
  TViewForm* perspective = View(ViewKind::kPerspective);
  const bool playing = animationWindowVisible_ && Playing;
  // An unchanged scene is not drawn again: the editor at rest leaves the processor alone.
  if (Placement(ViewKind::kPerspective).Visible && perspective && (changed_ || playing))
    perspective->Viewer().update();
  changed_ = false;
  if (playing) {
    animations_.Advance(newTime);
    Actuel = animations_.GetActuel();
  }
  LastFrameTime = newTime;
  if (LastFrameTime - TipTime > 10) ShowNextTip();
  if (LastFrameTime - FpsTime > 1) {
    // At rest the caption keeps the last rate it showed.
    if (Placement(ViewKind::kPerspective).Visible && perspective &&
        perspective->Viewer().FramesDrawn() > 0) {
      setWindowTitle(
          QString::fromStdString(FpsCaption(language_, perspective->Viewer().FramesPerSecond())));
      perspective->Viewer().ResetFrameCounter();
    }
    FpsTime = Now();
  }
  // Recording frames comes with the recorder.
  inFrame_ = false;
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
  if (keys_.IsHeld(Qt::Key_F5) && Shortcuts.TutorialNotice) Shortcuts.TutorialNotice();
  if (keys_.IsHeld(Qt::Key_Delete)) {
    if (Shortcuts.Delete) Shortcuts.Delete();
    return;
  }
  if (keys_.IsHeld(Qt::Key_F1)) {
    ToolButton_AideClick();
    return;
  }
  HeldKeys held;
  held.C = keys_.IsHeld(Qt::Key_C);
  held.Ctrl = keys_.IsHeld(Qt::Key_Control);
  held.Shift = keys_.IsHeld(Qt::Key_Shift);
  held.Alt = keys_.IsHeld(Qt::Key_Alt);
  if (held.Ctrl) {
    if (held.C) {
      if (Shortcuts.Copy) Shortcuts.Copy();
    } else if (keys_.IsHeld(Qt::Key_V)) {
      if (Shortcuts.Paste) Shortcuts.Paste();
    } else if (keys_.IsHeld(Qt::Key_A)) {
      if (Shortcuts.SelectAll) Shortcuts.SelectAll();
    }
  }
  state_->ToucheC = held.C;
  state_->ToucheMaj = held.Shift;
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
  // The animation window comes later; its button only keeps the record in step.
  TPlacement& place = Options.Place(OptionWindow::kAnim);
  place.Visible = !place.Visible;
  if (!place.Visible) Playing = false;
  animationWindowVisible_ = place.Visible;
}

void TFObjet::mnCouleurFondClick() {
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
  scene_.XYZGrid1().Visible = mnGrille_->isChecked();
  for (auto& view : views_)
    if (view) view->Viewer().update();
}

void TFObjet::ToolButton_AideClick() {
  showMinimized();
  if (!HelpFile.empty()) OpenAndWait(ProgramFolder / HelpFile);
  showNormal();
  // The releases went elsewhere while the help ran.
  keys_.Clear();
}

glm::vec3 TFObjet::PointMonde(SceneViewer& viewer, int x, int y) {
  if (!state_->ObjetSelectionne && !state_->ToucheC) return glm::vec3(0);
  const TGLCamera& camera = CameraOf(scene_, viewer.Kind());
  return camera.ScreenToWorld(static_cast<float>(x), static_cast<float>(y), 0.0f,
                              static_cast<float>(viewer.width()),
                              static_cast<float>(viewer.height()));
}

void TFObjet::GLSceneViewerMouseDown(SceneViewer& sender, QMouseEvent& event) {
  const int x = static_cast<int>(event.position().x());
  const int y = static_cast<int>(event.position().y());
  if (!state_->Occupe) {
    state_->ClicEnAttente = true;
    state_->LastMouseX = x;
    state_->LastMouseY = y;
    if (state_->ObjetSelectionne || state_->ToucheC)
      state_->PointReference = PointMonde(sender, x, y);
  }
  sceneMenuAutoPopup_ = true;
}

void TFObjet::GLSceneViewerMouseMove(SceneViewer& sender, QMouseEvent& event) {
  if (state_->Occupe || event.buttons() == Qt::NoButton) return;
  const int x = static_cast<int>(event.position().x());
  const int y = static_cast<int>(event.position().y());
  state_->ClicEnAttente = false;
  sceneMenuAutoPopup_ = false;
  const float dx = static_cast<float>(state_->LastMouseX - x) / 5.0f;
  const float dy = static_cast<float>(state_->LastMouseY - y) / 5.0f;
  state_->LastMouseX = x;
  state_->LastMouseY = y;
  TGLCamera& camera = CameraOf(scene_, sender.Kind());
  if (event.buttons() == Qt::RightButton && event.modifiers() == Qt::NoModifier) {
    ZoomOrthographic(camera, dx, dy);
  } else if (state_->ToucheC) {
    PanCamera(camera, state_->PointReference, PointMonde(sender, x, y));
  }
  // Moving, turning and scaling the selection come with the editing commands.
  sender.update();
}

void TFObjet::GLSceneViewerMouseUp(SceneViewer& /*sender*/, QMouseEvent& /*event*/) {
  sceneMenuAutoPopup_ = false;
  // A click without a drag selects once selection is built.
}

}  // namespace zelmor
