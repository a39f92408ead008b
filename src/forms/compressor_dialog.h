#pragma once

#include <optional>
#include <vector>

#include "media/encoders.h"

class QWidget;
class QString;

namespace zelmor {

// The compressor choice of a new AVI recording: the encoders this machine offers, the first
// selected; the index chosen, or empty for Cancel.
std::optional<int> ShowCompressorDialog(QWidget* parent, const QString& title,
                                        const std::vector<VideoEncoder>& encoders);

}  // namespace zelmor
