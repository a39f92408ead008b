#pragma once

#include <filesystem>

namespace zelmor {

// Opens a document with the program the desktop associates with it (xdg-open) and waits until
// that ends, without a time-out. False when nothing could be started.
bool OpenAndWait(const std::filesystem::path& document);

}  // namespace zelmor
