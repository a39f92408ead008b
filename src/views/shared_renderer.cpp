#include "views/shared_renderer.h"

#include <QCoreApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <cstring>

#include "render/render_error.h"
#include "render/renderer.h"

namespace zelmor {

void UseViewsOpenGlSetup() {
  // One share group for the five views, so shape buffers are made once.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  QSurfaceFormat::setDefaultFormat(format);
}

std::optional<RgbaImage> QtImageLoader::Load(const std::filesystem::path& path) {
  QImage image(QString::fromStdString(path.string()));
  if (image.isNull()) return std::nullopt;
  image = image.convertToFormat(QImage::Format_RGBA8888);
  RgbaImage result;
  result.width = image.width();
  result.height = image.height();
  result.pixels.resize(static_cast<std::size_t>(result.width) * result.height * 4);
  for (int row = 0; row < result.height; ++row)
    std::memcpy(result.pixels.data() + static_cast<std::size_t>(row) * result.width * 4,
                image.constScanLine(row), static_cast<std::size_t>(result.width) * 4);
  return result;
}

SharedRenderer::SharedRenderer() = default;

SharedRenderer::~SharedRenderer() {
  if (!renderer_) return;
  QOpenGLContext* share = QOpenGLContext::globalShareContext();
  if (!share) {
    // No context is left to free the GPU objects in; the driver frees them with the process.
    (void)renderer_.release();
    return;
  }
  QOffscreenSurface surface;
  surface.setFormat(share->format());
  surface.create();
  if (share->makeCurrent(&surface)) {
    renderer_.reset();
    share->doneCurrent();
  } else {
    (void)renderer_.release();
  }
}

Renderer* SharedRenderer::Get() {
  if (!tried_) {
    tried_ = true;
    try {
      renderer_ = std::make_unique<Renderer>(&images_);
      // The views draw again soon: a large world's first picture need not wait for its merge.
      renderer_->SetMergeLater(true);
    } catch (const RenderError& error) {
      failure_ = error.what();
    }
  }
  return renderer_.get();
}

}  // namespace zelmor
