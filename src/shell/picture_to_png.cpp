#include "shell/picture_to_png.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

namespace zelmor {

std::optional<std::string> QtPictureToPng(const std::filesystem::path& file) {
  const QImage image(QString::fromStdString(file.string()));
  if (image.isNull()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace zelmor
