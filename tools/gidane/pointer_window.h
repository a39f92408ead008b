#pragma once

#include <QWidget>

namespace gidane {

// The pointer: a ring around the point a step names, in a frameless window that stays on top,
// takes no focus and lets clicks through. Its shape is a mask, so it needs no compositor.
class PointerWindow : public QWidget {
 public:
  PointerWindow();
  // Centres the ring on a screen point and shows it.
  void PointAt(QPoint point);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace gidane
