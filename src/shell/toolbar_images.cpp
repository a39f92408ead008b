/*
 * Converts the strip to ARGB32 so its scan lines read as QRgb values, clears every pixel matching
 * pixel (1, 1), then cuts squares as high as the picture.
 */
#include "shell/toolbar_images.h"

#include <QImage>
#include <QPixmap>

namespace zelmor {

std::vector<QIcon> LoadToolbarStrip(const std::filesystem::path& file) {
  std::vector<QIcon> icons;
  QImage strip(QString::fromStdString(file.string()));
  if (strip.isNull() || strip.height() < 2 || strip.width() < strip.height()) return icons;
  strip = strip.convertToFormat(QImage::Format_ARGB32);
  const QRgb transparent = strip.pixel(1, 1);
  for (int y = 0; y < strip.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
    for (int x = 0; x < strip.width(); ++x)
      if (line[x] == transparent) line[x] = qRgba(0, 0, 0, 0);
  }
  const int size = strip.height();
  // A 100 by 20 strip gives 5 icons; at 105 wide the last 5 columns are dropped.
  for (int x = 0; x + size <= strip.width(); x += size)
    icons.emplace_back(QPixmap::fromImage(strip.copy(x, 0, size, size)));
  return icons;
}

}  // namespace zelmor
