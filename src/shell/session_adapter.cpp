#include "shell/session_adapter.h"

#include <QTimer>

#include "editing/editor_session.h"
#include "platform/qt_text.h"
#include "settings/language_texts.h"
#include "shell/main_window_host.h"

namespace zelmor {

SessionAdapter::SessionAdapter(EditorSession& session, MainWindowHost& window,
                               std::function<void()> sceneChanged,
                               std::function<void()> showCaption)
    : session_(session),
      window_(window),
      sceneChanged_(std::move(sceneChanged)),
      showCaption_(std::move(showCaption)) {
  session_.Events().Subscribe(*this);
}

SessionAdapter::~SessionAdapter() {
  session_.Events().Unsubscribe(*this);
}

void SessionAdapter::ObjectsChanged(ObjectSpan) {
  // A drag step: the views draw again, the lists stay as they are.
  sceneChanged_();
}

void SessionAdapter::WorldChanged() {
  sceneChanged_();
  Later();
}

void SessionAdapter::Later() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, &context_, [this] {
    if (pending_) Refresh();
  });
}

void SessionAdapter::Refresh() {
  pending_ = false;
  const Texts& texts = session_.Text();
  window_.ShowChosenObject(session_.Selected().Main());
  const History& history = session_.Undo();
  auto name = [&](const char* key, const std::string& step) {
    const std::string caption = StripAmpersands(texts.TextAtPath(key));
    return Q(step.empty() ? caption : caption + " " + step);
  };
  window_.ShowHistory(history.CanUndo(), name("popup\\Undo", history.UndoName()), history.CanRedo(),
                      name("popup\\Redo", history.RedoName()));
  showCaption_();
  window_.UpdateSceneMenu();
}

}  // namespace zelmor
