#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zelmor {

// A picture of any format the image library reads, as PNG bytes; nothing when it cannot be read.
std::optional<std::string> QtPictureToPng(const std::filesystem::path& file);

}  // namespace zelmor
