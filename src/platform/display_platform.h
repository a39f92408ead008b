#pragma once

#include <functional>

namespace zelmor {

// The editor's five windows and the tutorial player's pointer live by their placements, which a
// Wayland compositor neither reports nor honours: under a Wayland session they run through
// XWayland instead. True when the X11 (xcb) platform should be set: WAYLAND_DISPLAY is set,
// an X server is reachable (DISPLAY is set), and the user chose no platform (QT_QPA_PLATFORM
// unset or empty, no -platform or --platform argument).
bool WantsXWayland(int argc, const char* const* argv,
                   const std::function<const char*(const char*)>& variable);

// Sets QT_QPA_PLATFORM=xcb when WantsXWayland says so; call before the QApplication exists.
void PreferXWayland(int argc, const char* const* argv);

}  // namespace zelmor
