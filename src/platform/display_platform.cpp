/*
 * Decides from environment variables and command-line arguments whether to force Qt's xcb
 * platform, and sets it.
 */
#include "platform/display_platform.h"

#include <cstdlib>
#include <string_view>

namespace zelmor {
namespace {

// A null (unset) value and an empty one both count as unset.
bool IsSet(const char* value) {
  return value && *value;
}

}  // namespace

bool WantsXWayland(int argc, const char* const* argv,
                   const std::function<const char*(const char*)>& variable) {
  if (!IsSet(variable("WAYLAND_DISPLAY")) || !IsSet(variable("DISPLAY"))) return false;
  if (IsSet(variable("QT_QPA_PLATFORM"))) return false;
  // argv[0] is the program's name, so the scan starts at 1; a null entry is read as empty.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i] ? argv[i] : "";
    // The toolkit reads both spellings.
    if (argument == "-platform" || argument == "--platform") return false;
  }
  return true;
}

void PreferXWayland(int argc, const char* const* argv) {
  // The overwrite flag 1 replaces any existing value, though WantsXWayland has already required it
  // to be unset or empty.
  if (WantsXWayland(argc, argv, std::getenv)) ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

}  // namespace zelmor
