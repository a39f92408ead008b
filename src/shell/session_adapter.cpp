#include "shell/session_adapter.h"

#include <QAction>
#include <QComboBox>
#include <QTimer>
#include <QToolButton>

#include "platform/qt_text.h"
#include "settings/language_texts.h"
#include "shell/main_window.h"
#include "shell/object_chooser.h"

namespace zelmor {

SessionAdapter::SessionAdapter(TFObjet& window) : window_(window) {
  window_.Session().Events().Subscribe(*this);
}

SessionAdapter::~SessionAdapter() {
  alive_ = false;
  window_.Session().Events().Unsubscribe(*this);
}

void SessionAdapter::ObjectsChanged(ObjectSpan) {
  // A drag step: the views draw again, the lists stay as they are.
  window_.SceneChanged();
}

void SessionAdapter::WorldChanged() {
  window_.SceneChanged();
  Later();
}

void SessionAdapter::Later() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, &window_, [this] {
    if (alive_ && pending_) Refresh();
  });
}

void SessionAdapter::Refresh() {
  pending_ = false;
  EditorSession& session = window_.Session();
  const Texts& texts = session.Text();
  if (window_.chooser_ && window_.comboBox1_) {
    window_.chooser_->Refresh();
    window_.comboBox1_->setCurrentIndex(window_.chooser_->RowOf(session.Selected().Main()));
  }
  const History& history = session.Undo();
  auto name = [&](const char* key, const std::string& step) {
    const std::string caption = StripAmpersands(texts.TextAtPath(key));
    return Q(step.empty() ? caption : caption + " " + step);
  };
  if (window_.undoAction_) {
    window_.undoAction_->setEnabled(history.CanUndo());
    window_.undoAction_->setText(name("popup\\Undo", history.UndoName()));
    window_.redoAction_->setEnabled(history.CanRedo());
    window_.redoAction_->setText(name("popup\\Redo", history.RedoName()));
    // The buttons show the step in their hint.
    window_.undoButton_->setEnabled(history.CanUndo());
    window_.redoButton_->setEnabled(history.CanRedo());
    window_.undoButton_->setToolTip(window_.undoAction_->text());
    window_.redoButton_->setToolTip(window_.redoAction_->text());
  }
  window_.ShowCaption(window_.caption_);
  if (MetAJourMenuScene) MetAJourMenuScene();
}

}  // namespace zelmor
