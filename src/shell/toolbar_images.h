#pragma once

#include <QIcon>

#include <filesystem>
#include <vector>

namespace zelmor {

// Cuts a toolbar strip picture into square icons as high as the picture, left to right; the
// colour of pixel (1, 1) is transparent. Empty when the picture cannot be read.
std::vector<QIcon> LoadToolbarStrip(const std::filesystem::path& file);

}  // namespace zelmor
