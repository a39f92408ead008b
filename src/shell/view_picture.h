#pragma once

#include "media/picture.h"

class QImage;

namespace zelmor {

// A viewer's picture (as QOpenGLWidget::grabFramebuffer gives it) as the recordings take it:
// RGBA, top row first, opaque.
Picture PictureFromImage(const QImage& image);

}  // namespace zelmor
