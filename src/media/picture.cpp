#include "media/picture.h"

namespace zelmor {

FrameSize RoundedFrameSize(int width, int height) {
  auto round = [](int side) { return side < 16 ? 8 : side / 8 * 8; };
  return {round(width), round(height)};
}

}  // namespace zelmor
