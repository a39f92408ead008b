#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace zelmor {

// One picture of a recording: width x height RGBA8. Rows come top row first, or bottom row
// first when `bottomUp` (as OpenGL reads them back): the encoders take either order as it is,
// so a read-back picture is never flipped in memory.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  bool bottomUp = false;

  bool Valid() const {
    return width > 0 && height > 0 &&
           rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  }
  // Row y counted from the top, and the step in bytes from one row to the one below it.
  const std::uint8_t* Row(int y) const {
    return rgba.data() + static_cast<std::ptrdiff_t>(bottomUp ? height - 1 - y : y) * width * 4;
  }
  std::ptrdiff_t RowStep() const {
    return (bottomUp ? -1 : 1) * static_cast<std::ptrdiff_t>(width) * 4;
  }
};

// Pixel buffers passed round between the thread that takes pictures and the encoder's thread.
// A recycled buffer has its memory mapped already; a new one of a picture's size costs a
// zero-fill and a page fault every 4 KiB, as much as converting the picture.
class PictureBuffers {
 public:
  // A picture of that size, its pixels undefined: a recycled buffer when one is free.
  Picture Take(int width, int height, bool bottomUp);
  // Hands a picture's buffer back (kept up to a bound in bytes, the rest freed).
  void Give(Picture&& picture);

 private:
  std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> free_;
  std::size_t freeBytes_ = 0;
};

// A picture shared by the jobs that encode it; its buffer goes back to `buffers` (when set)
// once the last of them is done.
std::shared_ptr<const Picture> SharePicture(Picture&& picture,
                                            std::shared_ptr<PictureBuffers> buffers);

// A video frame's size: each side rounded down to a multiple of 8 (encoders work in blocks), at
// least 8.
struct FrameSize {
  int width = 0;
  int height = 0;
};
FrameSize RoundedFrameSize(int width, int height);

}  // namespace zelmor
