#include "media/picture.h"

namespace zelmor {

namespace {

// The queue of a recording holds up to 8 pictures, plus the ones being read and encoded.
constexpr std::size_t kKeptBuffers = 12;

}  // namespace

Picture PictureBuffers::Take(int width, int height, bool bottomUp) {
  Picture picture{width, height, {}, bottomUp};
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  {
    std::lock_guard lock(mutex_);
    for (auto it = free_.begin(); it != free_.end(); ++it)
      if (it->size() == bytes) {
        picture.rgba = std::move(*it);
        free_.erase(it);
        return picture;
      }
  }
  picture.rgba.resize(bytes);
  return picture;
}

void PictureBuffers::Give(Picture&& picture) {
  if (picture.rgba.empty()) return;
  std::lock_guard lock(mutex_);
  if (free_.size() < kKeptBuffers) free_.push_back(std::move(picture.rgba));
}

std::shared_ptr<const Picture> SharePicture(Picture&& picture,
                                            std::shared_ptr<PictureBuffers> buffers) {
  if (!buffers) return std::make_shared<const Picture>(std::move(picture));
  return std::shared_ptr<const Picture>(
      new Picture(std::move(picture)), [buffers = std::move(buffers)](const Picture* shared) {
        std::unique_ptr<Picture> owned(const_cast<Picture*>(shared));
        buffers->Give(std::move(*owned));
      });
}

FrameSize RoundedFrameSize(int width, int height) {
  auto round = [](int side) { return side < 16 ? 8 : side / 8 * 8; };
  return {round(width), round(height)};
}

}  // namespace zelmor
