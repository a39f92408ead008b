#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace zelmor {

// Pixels of a picture: width x height RGBA8, top row first.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  bool Valid() const {
    return width > 0 && height > 0 &&
           pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  }
};

// Decodes texture pictures for the renderer; the user interface supplies one backed by its
// image library. Returns nothing when the picture cannot be read (the caller has told the user);
// the object is then drawn untextured.
class ImageLoader {
 public:
  virtual ~ImageLoader() = default;
  virtual std::optional<RgbaImage> Load(const std::filesystem::path& path) = 0;
};

}  // namespace zelmor
