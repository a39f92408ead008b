#pragma once

class QWidget;

namespace zelmor {

struct TPlacement;

// Takes the window's frame corner and size into the placement (Visible stays as it is); a
// maximised or minimised window gives the geometry it will have when restored.
void StoreWindowGeometry(const QWidget& window, TPlacement& placement);

}  // namespace zelmor
