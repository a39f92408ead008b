#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelmor {

// One picture of a recording: width x height RGBA8, top row first (what the renderer reads back).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  bool Valid() const {
    return width > 0 && height > 0 &&
           rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  }
};

// A video frame's size: each side rounded down to a multiple of 8 (encoders work in blocks), at
// least 8.
struct FrameSize {
  int width = 0;
  int height = 0;
};
FrameSize RoundedFrameSize(int width, int height);

}  // namespace zelmor
