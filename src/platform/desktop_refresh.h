#pragma once

#include <filesystem>

namespace zelmor {

// Tells the desktop that the file types under a data folder changed: runs the MIME and desktop
// database tools on it when they are installed, without waiting for them.
void RefreshDesktopDatabases(const std::filesystem::path& data_home);

}  // namespace zelmor
