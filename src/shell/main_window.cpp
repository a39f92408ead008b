#include "shell/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QWindow>

namespace zelmor {

TFObjet::TFObjet(ShellEnvironment environment)
    : QWidget(nullptr), session_(std::make_unique<EditorSession>()) {
  setObjectName(QStringLiteral("FObjet"));
  strip_ = std::make_unique<MainStrip>(*this, *session_);
  controller_ = std::make_unique<MainController>(*session_, *strip_, std::move(environment));
  strip_->Build(*controller_);
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(gui, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState s) { controller_->SetActive(s == Qt::ApplicationActive); });
  // Sees every event of the editor: input for the redraw, modal windows for the recordings.
  QCoreApplication::instance()->installEventFilter(this);
  controller_->FormCreate();
}

TFObjet::~TFObjet() {
  if (QCoreApplication::instance()) {
    // The parts go before the window: events of their closing windows are not theirs to see.
    QCoreApplication::instance()->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
  }
  controller_.reset();
  strip_.reset();
}

void TFObjet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shown_) {
    shown_ = true;
    controller_->FormShow();
    // The strip's frame, title bar included, goes to the top-left corner of the screen: placed
    // before it was shown, only the client area could be. After FormShow, whose resizing would
    // place the client area again.
    if (QWindow* window = windowHandle()) window->setFramePosition(QPoint(0, 0));
  }
}

void TFObjet::closeEvent(QCloseEvent* event) {
  if (controller_->CloseRequested())
    event->accept();
  else
    event->ignore();
}

bool TFObjet::eventFilter(QObject* watched, QEvent* event) {
  // Every change to the scene starts with the user's hand, a hand-over or playback; input
  // anywhere in the editor lets the next frame draw the perspective view again.
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      controller_->InputSeen();
      break;
    default:
      break;
  }
  // Nothing is drawn under a modal window: the recordings leave its time out.
  if (watched == this &&
      (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked))
    controller_->SetBlocked(event->type() == QEvent::WindowBlocked);
  return QWidget::eventFilter(watched, event);
}

}  // namespace zelmor
