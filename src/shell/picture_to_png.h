#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "scene/material.h"

namespace zelmor {

// A picture of any format the image library reads, its alpha made as the views make it, as PNG
// bytes; nothing when it cannot be read.
std::optional<std::string> QtPictureToPng(const std::filesystem::path& file,
                                          TTextureImageAlpha alpha);

}  // namespace zelmor
