/*
 * Draws the pointer ring. The window is masked to an annulus, kSize across and kRing thick, so
 * only the ring shows and can be painted.
 */
#include "pointer_window.h"

#include <QPainter>
#include <QRegion>

namespace gidane {
namespace {

constexpr int kSize = 56;
// With 56 and 7, the hole is 42 pixels across.
constexpr int kRing = 7;

}  // namespace

PointerWindow::PointerWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("Pointer"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kSize, kSize);
  const QRegion outer(0, 0, kSize, kSize, QRegion::Ellipse);
  const QRegion inner(kRing, kRing, kSize - 2 * kRing, kSize - 2 * kRing, QRegion::Ellipse);
  // Leaves only the 7-pixel band between the two ellipses.
  setMask(outer.subtracted(inner));
}

void PointerWindow::PointAt(QPoint point) {
  // Offsets by half the size, so the point (500, 300) puts the window at (472, 272) with the
  // ring's centre on the point.
  move(point - QPoint(kSize / 2, kSize / 2));
  show();
  raise();
}

void PointerWindow::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(230, 30, 30));
  // A light edge keeps the ring visible on red controls.
  painter.setPen(QPen(QColor(255, 240, 120), 2));
  painter.drawEllipse(QRectF(1, 1, kSize - 2, kSize - 2));
  painter.drawEllipse(QRectF(kRing - 1, kRing - 1, kSize - 2 * kRing + 2, kSize - 2 * kRing + 2));
}

}  // namespace gidane
