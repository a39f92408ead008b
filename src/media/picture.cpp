/*
 * Recycles picture pixel buffers through a bounded free list, shares pictures so their buffers
 * return to that list, and rounds frame sizes.
 */
#include "media/picture.h"

namespace zelmor {

namespace {

// Free buffers kept for reuse: as many bytes as a recording's queue holds, and always one (a
// huge picture is still not allocated anew for every frame).
constexpr std::size_t kKeptBytes = std::size_t{48} << 20;

}  // namespace

// Only a buffer of exactly this byte size is reused: one of 640x480 is never given to 320x240. A
// reused buffer keeps its old pixels.
Picture PictureBuffers::Take(int width, int height, bool bottomUp) {
  Picture picture{width, height, {}, bottomUp};
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  {
    std::lock_guard lock(mutex_);
    for (auto it = free_.begin(); it != free_.end(); ++it)
      if (it->size() == bytes) {
        picture.rgba = std::move(*it);
        free_.erase(it);
        freeBytes_ -= bytes;
        return picture;
      }
  }
  picture.rgba.resize(bytes);
  return picture;
}

void PictureBuffers::Give(Picture&& picture) {
  if (picture.rgba.empty()) return;
  std::lock_guard lock(mutex_);
  const std::size_t bytes = picture.rgba.size();
  // The bound applies only when another buffer is already free, so one buffer of any size is
  // always kept.
  if (!free_.empty() && freeBytes_ + bytes > kKeptBytes) return;
  free_.push_back(std::move(picture.rgba));
  freeBytes_ += bytes;
}

std::shared_ptr<const Picture> SharePicture(Picture&& picture,
                                            std::shared_ptr<PictureBuffers> buffers) {
  if (!buffers) return std::make_shared<const Picture>(std::move(picture));
  return std::shared_ptr<const Picture>(
      new Picture(std::move(picture)), [buffers = std::move(buffers)](const Picture* shared) {
        // The deleter takes ownership back, gives the pixel vector to Give, and then deletes the
        // emptied Picture.
        std::unique_ptr<Picture> owned(const_cast<Picture*>(shared));
        buffers->Give(std::move(*owned));
      });
}

FrameSize RoundedFrameSize(int width, int height) {
  // Example: 100 gives 96, 15 gives 8, and 16 stays 16.
  auto round = [](int side) { return side < 16 ? 8 : side / 8 * 8; };
  return {round(width), round(height)};
}

}  // namespace zelmor
