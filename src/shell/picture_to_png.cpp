/*
 * Loads the file through the Qt image loader, gives it the alpha the views give textures, and
 * encodes the RGBA pixels as PNG into a buffer in memory.
 */
#include "shell/picture_to_png.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "render/texture_pixels.h"
#include "views/shared_renderer.h"

namespace zelmor {

std::optional<std::string> QtPictureToPng(const std::filesystem::path& file,
                                          TTextureImageAlpha alpha) {
  std::optional<RgbaImage> pixels = QtImageLoader().Load(file);
  if (!pixels || !pixels->Valid()) return std::nullopt;
  ApplyImageAlpha(*pixels, alpha);
  // Wraps the pixels without copying, rows width × 4 bytes apart, e.g. 1024 for a 256-wide
  // picture.
  const QImage image(pixels->pixels.data(), pixels->width, pixels->height, pixels->width * 4,
                     QImage::Format_RGBA8888);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace zelmor
