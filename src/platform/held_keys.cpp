#include "platform/held_keys.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>

namespace zelmor {

HeldKeySet::HeldKeySet(QObject* parent) : QObject(parent) {}

HeldKeySet::~HeldKeySet() {
  if (installed_ && QCoreApplication::instance())
    QCoreApplication::instance()->removeEventFilter(this);
}

void HeldKeySet::Install() {
  if (installed_ || !QCoreApplication::instance()) return;
  QCoreApplication::instance()->installEventFilter(this);
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
      if (s != Qt::ApplicationActive) Clear();
    });
  }
  installed_ = true;
}

bool HeldKeySet::eventFilter(QObject* watched, QEvent* event) {
  // A key event travels up the parent chain: only its first delivery counts, and auto-repeat
  // releases are not releases.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched->isWidgetType() || watched->isWindowType()) {
      if (event->type() == QEvent::KeyPress) {
        Press(key->key());
        // A key typed into a dialog is the dialog's, also once the dialog is gone.
        if (QApplication::activeModalWidget()) tapped_.erase(key->key());
      } else if (!key->isAutoRepeat())
        Release(key->key());
    }
  } else if (event->type() == QEvent::ApplicationDeactivate) {
    Clear();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zelmor
