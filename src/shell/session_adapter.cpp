/*
 * Turns the session's change events into window updates. Every change has the views drawn again at
 * once through sceneChanged_. A world change also schedules one Refresh, which updates the object
 * chooser, the undo and redo captions, the window caption and the scene menu; pending_ folds every
 * change before it into that one refresh.
 */
#include "shell/session_adapter.h"

#include <QTimer>

#include <utility>

#include "editing/editor_session.h"
#include "platform/qt_text.h"
#include "settings/language_texts.h"
#include "shell/main_window_host.h"

namespace zelmor {

SessionAdapter::SessionAdapter(EditorSession& session, MainWindowHost& window,
                               std::function<void(bool)> sceneChanged,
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
  sceneChanged_(false);
}

void SessionAdapter::WorldChanged(bool objectsAdded) {
  sceneChanged_(objectsAdded);
  Later();
}

void SessionAdapter::Later() {
  if (pending_) return;
  pending_ = true;
  // Once the adapter is destroyed the weak pointer has expired, so a refresh still queued never
  // touches it.
  auto refresh = [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.expired() && pending_) Refresh();
  };
  // Sorting a long list of names takes tens of milliseconds: the new world shows first.
  const TGLBaseSceneObject* context = session_.State().GroupeCourant();
  // Without DeferLongList or an editing context, the refresh waits only for the event loop's next
  // turn.
  deferred_ = DeferLongList && context && context->Children().size() >= kLongList;
  if (deferred_)
    DeferLongList(std::move(refresh));
  else
    QTimer::singleShot(0, &context_, std::move(refresh));
}

void SessionAdapter::Refresh() {
  // Cleared first, so a change during the refresh schedules another.
  pending_ = false;
  const Texts& texts = session_.Text();
  window_.ShowChosenObject(session_.Selected().Main());
  const History& history = session_.Undo();
  auto name = [&](const char* key, const std::string& step) {
    const std::string caption = StripAmpersands(texts.TextAtPath(key));
    // E.g. "Undo" and step "Move" give "Undo Move"; with no step the caption stands alone.
    return Q(step.empty() ? caption : caption + " " + step);
  };
  window_.ShowHistory(history.CanUndo(), name("popup\\Undo", history.UndoName()), history.CanRedo(),
                      name("popup\\Redo", history.RedoName()));
  showCaption_();
  window_.UpdateSceneMenu();
}

}  // namespace zelmor
