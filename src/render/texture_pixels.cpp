/*
 * Rewrites RGBA8 pixels in place before upload. ApplyImageAlpha derives the alpha channel from the
 * colours by the chosen mode, and LimitImageSize resamples by nearest pixel to fit a size limit.
 */
#include "render/texture_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zelmor {

void ApplyImageAlpha(RgbaImage& image, TTextureImageAlpha mode) {
  auto& px = image.pixels;
  // Only whole pixels are touched: a 10-byte buffer is treated as 2 pixels (8 bytes).
  const std::size_t n = px.size() / 4 * 4;
  switch (mode) {
    case TTextureImageAlpha::tiaDefault:
      return;
    case TTextureImageAlpha::tiaOpaque:
      for (std::size_t i = 0; i < n; i += 4) px[i + 3] = 255;
      return;
    case TTextureImageAlpha::tiaTopLeftPointColorTransparent: {
      if (n == 0) return;
      const std::uint8_t r = px[0], g = px[1], b = px[2];
      for (std::size_t i = 0; i < n; i += 4)
        if (px[i] == r && px[i + 1] == g && px[i + 2] == b) px[i + 3] = 0;
      return;
    }
    case TTextureImageAlpha::tiaSuperBlackTransparent:
      for (std::size_t i = 0; i < n; i += 4)
        if (px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 0) px[i + 3] = 0;
      return;
    case TTextureImageAlpha::tiaAlphaFromIntensity:
      for (std::size_t i = 0; i < n; i += 4)
        px[i + 3] = static_cast<std::uint8_t>((px[i] + px[i + 1] + px[i + 2]) / 3);
      return;
    case TTextureImageAlpha::tiaLuminance:
    case TTextureImageAlpha::tiaLuminanceSqrt:
      for (std::size_t i = 0; i < n; i += 4) {
        // Weighted luminance in 0..1, written into all four channels, so the colour turns grey
        // too. Pure white gives 255, and in the square-root mode 0.25 becomes 0.5, which rounds to
        // 128.
        float l = (0.3f * px[i] + 0.59f * px[i + 1] + 0.11f * px[i + 2]) / 255.0f;
        if (mode == TTextureImageAlpha::tiaLuminanceSqrt) l = std::sqrt(l);
        auto v = static_cast<std::uint8_t>(std::lround(std::clamp(l, 0.0f, 1.0f) * 255.0f));
        px[i] = px[i + 1] = px[i + 2] = px[i + 3] = v;
      }
      return;
  }
}

void LimitImageSize(RgbaImage& image, int maxSize) {
  if (maxSize <= 0 || (image.width <= maxSize && image.height <= maxSize)) return;
  // Scales by the longer side: 4000x2000 with a limit of 1024 gives factor 0.256 and 1024x512. The
  // max(1, ...) keeps a 5000x1 strip from becoming 0 pixels high.
  const double factor = static_cast<double>(maxSize) / std::max(image.width, image.height);
  const int w = std::max(1, static_cast<int>(image.width * factor));
  const int h = std::max(1, static_cast<int>(image.height * factor));
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    // Source row by integer division, rounding down: row 1 of 512 taken from 2000 rows reads sy =
    // 2000 / 512 = 3.
    const auto sy = static_cast<std::size_t>(static_cast<long long>(y) * image.height / h);
    for (int x = 0; x < w; ++x) {
      const auto sx = static_cast<std::size_t>(static_cast<long long>(x) * image.width / w);
      std::memcpy(&out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                        static_cast<std::size_t>(x)) *
                       4],
                  &image.pixels[(sy * static_cast<std::size_t>(image.width) + sx) * 4], 4);
    }
  }
  image.pixels = std::move(out);
  image.width = w;
  image.height = h;
}

}  // namespace zelmor
