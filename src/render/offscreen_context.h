#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/render_options.h"

namespace zelmor {

class Renderer;
class TGLBaseSceneObject;
class TGLCamera;

// An OpenGL 3.3+ core context without any display: EGL on Mesa's surfaceless platform, drawing
// into a framebuffer object of a given size (colour and depth). The context is made current on
// construction. Throws RenderError when the surfaceless platform or a core context is missing.
// Destroy renderers made in this context before the context.
class OffscreenContext {
 public:
  OffscreenContext(int width, int height);
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  // Makes the context current on this thread and binds its framebuffer.
  void MakeCurrent();
  // A new framebuffer size; the context stays.
  void Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The GL_VERSION and GL_RENDERER texts of the context.
  std::string Version() const;

  // The framebuffer's pixels: width x height RGBA8, top row first.
  std::vector<std::uint8_t> ReadPixels();
  // The framebuffer's pixels into `pixels` (Width() x Height() x 4 bytes) as OpenGL stores them:
  // RGBA8, bottom row first. A sequence of pictures reads into buffers it reuses, without the
  // flip. (A read through pixel-pack buffers, a picture late, took twice as long on Mesa's
  // software renderer: the read is done by the processor either way.)
  void ReadPixelsInto(std::uint8_t* pixels);

  // Draws the scene into the framebuffer and returns its pixels (as ReadPixels).
  std::vector<std::uint8_t> RenderToImage(Renderer& renderer, const TGLBaseSceneObject& sceneRoot,
                                          const TGLCamera& camera, const RenderOptions& options);

 private:
  struct Egl;
  void MakeFramebuffer();
  void ReleaseFramebuffer();

  std::unique_ptr<Egl> egl_;
  int width_ = 0, height_ = 0;
  unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0;
};

}  // namespace zelmor
