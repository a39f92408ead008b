#pragma once

#include <cstddef>
#include <cstdint>

namespace zelmor {

// RGBA pixels into planar YUV 4:2:0 with BT.601 coefficients, each chroma sample the mean of its
// 2 x 2 pixels: full range (JPEG) or video range. Width and height are even. `rgba` is the top
// row, `rgbaStep` the bytes from a row to the one below it (negative for pictures stored bottom
// row first). The recorder's common case: a picture of the frame's own size, without the general
// scaler.
void RgbaToYuv420(const std::uint8_t* rgba, std::ptrdiff_t rgbaStep, int width, int height,
                  bool fullRange, std::uint8_t* y, int yStride, std::uint8_t* u, int uStride,
                  std::uint8_t* v, int vStride);

}  // namespace zelmor
