#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "scene/material.h"

namespace zelmor {

// The PNG bytes of a picture in a format glTF does not carry (BMP, ...), its alpha made as the
// material's setting asks (as the views do); nothing when it cannot be read. The user interface
// supplies it (its image library reads the pictures).
using PictureToPng =
    std::function<std::optional<std::string>(const std::filesystem::path&, TTextureImageAlpha)>;

// A picture as a glTF file carries it.
struct GltfPicture {
  std::string bytes;
  std::string mimeType;   // image/png or image/jpeg
  std::string extension;  // ".png" or ".jpg"
};

// PNG and JPEG files whose alpha stays as it is are taken as they are (known by their first
// bytes, whatever their name); anything else goes through `toPng` (none: the picture is not
// taken). Nothing when the file cannot be read or converted.
std::optional<GltfPicture> ReadGltfPicture(const std::filesystem::path& file,
                                           TTextureImageAlpha alpha, const PictureToPng& toPng);

}  // namespace zelmor
