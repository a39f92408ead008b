/*
 * Lets the user pick one encoder from a non-editable list of "label (name)" entries, with the
 * first preselected, and returns its position in encoders or nothing on Cancel.
 */
#include "forms/compressor_dialog.h"

#include <QInputDialog>
#include <QStringList>

namespace zelmor {

std::optional<int> ShowCompressorDialog(QWidget* parent, const QString& title,
                                        const std::vector<VideoEncoder>& encoders) {
  QStringList labels;
  for (const VideoEncoder& encoder : encoders)
    labels << QString::fromStdString(encoder.label + " (" + encoder.name + ")");
  bool ok = false;
  const QString chosen =
      QInputDialog::getItem(parent, title, QString(), labels, 0, /*editable=*/false, &ok);
  if (!ok) return std::nullopt;
  // Labels were added one per encoder in order, so a label's position is its encoder's position.
  const auto index = labels.indexOf(chosen);
  if (index < 0) return std::nullopt;
  return static_cast<int>(index);
}

}  // namespace zelmor
