#include "shell/view_picture.h"

#include <QImage>

#include <cstring>

namespace zelmor {

Picture PictureFromImage(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBX8888);
  Picture picture{rgba.width(), rgba.height(), {}};
  const auto rowBytes = static_cast<std::size_t>(rgba.width()) * 4;
  picture.rgba.resize(rowBytes * static_cast<std::size_t>(rgba.height()));
  for (int y = 0; y < rgba.height(); ++y)
    std::memcpy(picture.rgba.data() + rowBytes * static_cast<std::size_t>(y), rgba.constScanLine(y),
                rowBytes);
  return picture;
}

}  // namespace zelmor
