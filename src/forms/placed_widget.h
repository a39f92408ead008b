#pragma once

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <string>

namespace zelmor {

// Dialogs laid out at fixed pixel places: the widget named, moved, and sized (or fitted to its
// content when no size is given).
template <typename Widget>
Widget* Placed(Widget* widget, const char* name, int x, int y, int width = 0, int height = 0) {
  if (name) widget->setObjectName(QString::fromLatin1(name));
  widget->move(x, y);
  if (width > 0)
    widget->resize(width, height);
  else
    widget->adjustSize();
  return widget;
}

// A window in the middle of the primary screen.
inline void CentreOnScreen(QWidget& window) {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = window.rect();
    area.moveCenter(screen->geometry().center());
    window.move(area.topLeft());
  }
}

inline QString QText(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace zelmor
