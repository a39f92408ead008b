#pragma once

#include <memory>
#include <string>

#include "render/image.h"

class QOffscreenSurface;

namespace zelmor {

class Renderer;

// What the views need from the application, set before its object is made: one share group for
// the views' contexts and an OpenGL 3.3 core format with a depth buffer.
void UseViewsOpenGlSetup();

// Decodes texture pictures with the toolkit's image readers.
class QtImageLoader final : public ImageLoader {
 public:
  std::optional<RgbaImage> Load(const std::filesystem::path& path) override;
};

// The one renderer of the five viewers. Every view's context shares with the application's
// global share context, so the renderer made in the first of them serves all; it is destroyed
// with that share context current.
class SharedRenderer {
 public:
  SharedRenderer();
  ~SharedRenderer();
  SharedRenderer(const SharedRenderer&) = delete;
  SharedRenderer& operator=(const SharedRenderer&) = delete;

  // The renderer, made on first use in the current context; null when the context gives no
  // OpenGL 3.3 core (the views then only clear to the background colour).
  Renderer* Get();
  const std::string& Failure() const { return failure_; }

 private:
  QtImageLoader images_;
  std::unique_ptr<Renderer> renderer_;
  bool tried_ = false;
  std::string failure_;
};

}  // namespace zelmor
