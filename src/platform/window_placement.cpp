/*
 * Copies a widget's position, size, maximised or minimised state and restored geometry into a
 * WindowGeometry for SetPlacementGeometry.
 */
#include "platform/window_placement.h"

#include <QWidget>

#include "settings/placement.h"

namespace zelmor {

void StoreWindowGeometry(const QWidget& window, TPlacement& placement) {
  WindowGeometry g;
  // The normal* fields take normalGeometry(), so they hold the restored size even while normal is
  // false.
  g.normal = !window.isMaximized() && !window.isMinimized();
  g.frameLeft = window.pos().x();
  g.frameTop = window.pos().y();
  g.clientLeft = window.geometry().x();
  g.clientTop = window.geometry().y();
  g.width = window.width();
  g.height = window.height();
  const QRect normal = window.normalGeometry();
  g.normalLeft = normal.x();
  g.normalTop = normal.y();
  g.normalWidth = normal.width();
  g.normalHeight = normal.height();
  SetPlacementGeometry(placement, g);
}

}  // namespace zelmor
