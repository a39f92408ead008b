// The recorder's own RGBA to YUV 4:2:0 conversion against FFmpeg's scaler.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "media/yuv_conversion.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace zelmor {
namespace {

// The 64 x 32 frame is eight by four blocks of 8 x 8 pixels, so each of the 16 colours appears in
// two blocks; both sides are even, as 4:2:0 halves each of them.
constexpr int kWidth = 64, kHeight = 32;
using Planes = std::vector<std::uint8_t>;  // Y, then U, then V

// Converts with libswscale at the same size, bilinear with accurate rounding, into one buffer laid
// out as the Y plane and then the quarter-size U and V planes.
Planes Scaler(const std::vector<std::uint8_t>& rgba, bool full) {
  Planes out(kWidth * kHeight * 3 / 2);
  SwsContext* s =
      sws_getContext(kWidth, kHeight, AV_PIX_FMT_RGBA, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                     SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
  // The source is set to full range (1) and the destination to full or video range by `full`;
  // brightness 0 with contrast and saturation at 1 << 16, which is 1.0 in 16.16 fixed point,
  // leaves the levels otherwise unchanged.
  sws_setColorspaceDetails(s, coefficients, 1, coefficients, full ? 1 : 0, 0, 1 << 16, 1 << 16);
  // U starts after the 64 * 32 = 2048 luma bytes and V after a further 512, at 2560, which is
  // kWidth * kHeight * 5 / 4.
  std::uint8_t* target[4] = {out.data(), out.data() + kWidth * kHeight,
                             out.data() + kWidth * kHeight * 5 / 4, nullptr};
  const int targetStride[4] = {kWidth, kWidth / 2, kWidth / 2, 0};
  const std::uint8_t* source[4] = {rgba.data(), nullptr, nullptr, nullptr};
  const int sourceStride[4] = {kWidth * 4, 0, 0, 0};
  sws_scale(s, source, sourceStride, 0, kHeight, target, targetStride);
  sws_freeContext(s);
  return out;
}

// Blocks of 8 x 8 pixels in solid colours, the pure ones among them (their full-range chroma
// reaches the ends of the scale). The scaler's chroma filter reaches past a 2 x 2 square, so
// chroma is compared inside the blocks only.
TEST(YuvConversion, MatchesTheLibraryScalerInBothRanges) {
  const std::uint8_t colours[][3] = {{255, 0, 0},   {0, 255, 0},     {0, 0, 255},   {255, 255, 0},
                                     {0, 0, 0},     {255, 255, 255}, {0, 255, 255}, {255, 0, 255},
                                     {200, 30, 30}, {30, 200, 40},   {12, 140, 90}, {128, 128, 128},
                                     {90, 60, 220}, {250, 180, 10},  {5, 5, 60},    {77, 200, 190}};
  std::vector<std::uint8_t> rgba(kWidth * kHeight * 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // The block index is the block row times 8 blocks per row plus the block column; pixel (20,
      // 9), for example, is in block 1 * 8 + 2 = 10 and gets {12, 140, 90}.
      const auto& c = colours[(y / 8 * (kWidth / 8) + x / 8) % 16];
      std::uint8_t* p = &rgba[(y * kWidth + x) * 4];
      p[0] = c[0];
      p[1] = c[1];
      p[2] = c[2];
      p[3] = 255;
    }
  for (bool full : {true, false}) {
    Planes mine(kWidth * kHeight * 3 / 2);
    std::uint8_t* u = mine.data() + kWidth * kHeight;
    std::uint8_t* v = u + kWidth * kHeight / 4;
    RgbaToYuv420(rgba.data(), kWidth * 4, kWidth, kHeight, full, mine.data(), kWidth, u, kWidth / 2,
                 v, kWidth / 2);
    const Planes theirs = Scaler(rgba, full);
    const char* range = full ? "full range" : "video range";
    // Luma may differ from the library's by one step at every pixel, block edges included.
    for (int i = 0; i < kWidth * kHeight; ++i)
      ASSERT_LE(std::abs(mine[i] - theirs[i]), 1) << range << " luma " << i;
    for (int plane = 0; plane < 2; ++plane)
      for (int cy = 0; cy < kHeight / 2; ++cy)
        for (int cx = 0; cx < kWidth / 2; ++cx) {
          // Each 8 x 8 block holds 4 x 4 chroma samples; skipping positions 0 and 3 of every group
          // of four leaves the central 2 x 2, whose neighbours all lie in the same block.
          if (cx % 4 == 0 || cx % 4 == 3 || cy % 4 == 0 || cy % 4 == 3) continue;
          // Past the 2048 luma bytes, then 512 more for the V plane, then row cy of 32 samples.
          const int i = kWidth * kHeight + plane * kWidth * kHeight / 4 + cy * kWidth / 2 + cx;
          ASSERT_LE(std::abs(mine[i] - theirs[i]), 1)
              << range << " chroma " << plane << " at " << cx << "," << cy;
        }

    // The same picture stored bottom row first (as read back from OpenGL), read upwards.
    std::vector<std::uint8_t> bottomUp(rgba.size());
    for (int y = 0; y < kHeight; ++y)
      std::copy_n(&rgba[y * kWidth * 4], kWidth * 4, &bottomUp[(kHeight - 1 - y) * kWidth * 4]);
    Planes upwards(mine.size());
    std::uint8_t* uu = upwards.data() + kWidth * kHeight;
    std::uint8_t* uv = uu + kWidth * kHeight / 4;
    // The source pointer is the last stored row with a negative stride, so the conversion's first
    // row is the picture's top row and its output must match the top-down result byte for byte.
    RgbaToYuv420(&bottomUp[(kHeight - 1) * kWidth * 4], -kWidth * 4, kWidth, kHeight, full,
                 upwards.data(), kWidth, uu, kWidth / 2, uv, kWidth / 2);
    EXPECT_EQ(upwards, mine) << range;
  }
}

}  // namespace
}  // namespace zelmor
