#include "media/yuv_conversion.h"

namespace zelmor {

namespace {

// Coefficients times 65536; each chroma row sums to zero, so grey stays grey.
struct Coefficients {
  int yr, yg, yb, yOffset;
  int ur, ug, ub;
  int vr, vg, vb;
};
constexpr Coefficients kFull{19595, 38470, 7471, 0, -11059, -21709, 32768, 32768, -27439, -5329};
constexpr Coefficients kVideo{16829, 33039, 6416, 16, -9714, -19071, 28785, 28785, -24103, -4682};

// Full-range chroma of a pure blue or red rounds up to 256.
std::uint8_t Chroma(int value) {
  return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

}  // namespace

// Run once per recorded picture: vectorised (the file is built with -O3), with an AVX2 copy
// chosen at load time where the processor has it.
__attribute__((target_clones("avx2", "default"))) void RgbaToYuv420(
    const std::uint8_t* rgba, std::ptrdiff_t rgbaStep, int width, int height, bool fullRange,
    std::uint8_t* y, int yStride, std::uint8_t* u, int uStride, std::uint8_t* v, int vStride) {
  const Coefficients& c = fullRange ? kFull : kVideo;
  for (int row = 0; row < height; row += 2) {
    const std::uint8_t* top = rgba + static_cast<std::ptrdiff_t>(row) * rgbaStep;
    const std::uint8_t* bottom = top + rgbaStep;
    std::uint8_t* y0 = y + static_cast<std::ptrdiff_t>(row) * yStride;
    std::uint8_t* y1 = y0 + yStride;
    std::uint8_t* uRow = u + static_cast<std::ptrdiff_t>(row / 2) * uStride;
    std::uint8_t* vRow = v + static_cast<std::ptrdiff_t>(row / 2) * vStride;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* a = top + 4 * x;
      const std::uint8_t* b = bottom + 4 * x;
      y0[x] = static_cast<std::uint8_t>(((c.yr * a[0] + c.yg * a[1] + c.yb * a[2] + 32768) >> 16) +
                                        c.yOffset);
      y1[x] = static_cast<std::uint8_t>(((c.yr * b[0] + c.yg * b[1] + c.yb * b[2] + 32768) >> 16) +
                                        c.yOffset);
    }
    for (int x = 0; x < width / 2; ++x) {
      const std::uint8_t* a = top + 8 * x;
      const std::uint8_t* b = bottom + 8 * x;
      const int r = a[0] + a[4] + b[0] + b[4];
      const int g = a[1] + a[5] + b[1] + b[5];
      const int bl = a[2] + a[6] + b[2] + b[6];
      // Sums of four pixels: shift by two more bits.
      uRow[x] = Chroma(128 + ((c.ur * r + c.ug * g + c.ub * bl + (1 << 17)) >> 18));
      vRow[x] = Chroma(128 + ((c.vr * r + c.vg * g + c.vb * bl + (1 << 17)) >> 18));
    }
  }
}

}  // namespace zelmor
