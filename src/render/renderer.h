#pragma once

#include <cstddef>
#include <memory>

#include "render/image.h"
#include "render/render_options.h"

namespace zelmor {

class TGLBaseSceneObject;
class TGLCamera;

// Draws a scene tree with OpenGL 3.3 core into whatever framebuffer is bound in the current
// context: a Qt view's or an offscreen one. This header pulls in no OpenGL header, so it mixes
// with any toolkit's.
//
// Objects of equal shape and look are drawn together: a few by instancing the shape's buffers
// (those wholly outside the view left out), many small ones as one mesh merged on the CPU and
// kept while they stay still.
//
// The renderer's shaders, shape buffers and textures may be shared by every context of one share
// group; it keeps no per-context object between frames (its vertex array is made per frame), so
// one renderer serves several views sharing their context. Construct, render and destroy it with
// such a context current.
class Renderer {
 public:
  // Compiles the shaders; throws RenderError when there is no usable OpenGL 3.3 core context.
  // The image loader (not owned, may be null: textures are then not drawn) decodes pictures.
  explicit Renderer(ImageLoader* images = nullptr);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void SetImageLoader(ImageLoader* images);

  // The programs are compiled at construction, but a driver builds the machine code of a program
  // for each way it is drawn (blending, vertex layout, textures, framebuffer formats) at its
  // first draw, which made the first picture of a world with new kinds of objects slow. This
  // draws every way the renderer draws once, into a small framebuffer of its own, so that no
  // picture builds any. Call it once at start, with the context current; the framebuffer bound
  // before is bound again.
  void WarmUp();

  // For views that draw again soon: chunks of many small objects merged for the first time (a
  // world just opened, objects added) are drawn from instances at once and merged afterwards by
  // MergeNext, so that the first picture of a large world does not wait for the merge. Off by
  // default: every picture merges what it draws.
  void SetMergeLater(bool later);
  // Whether the last picture left chunks to merge.
  bool MergesWaiting() const;
  // Merges one chunk the last picture drew from instances, with a context of the share group
  // current; false when none waited.
  bool MergeNext();
  // Draws the visible part of the tree under sceneRoot as the camera sees it in a viewport of
  // width x height pixels (the whole bound framebuffer), background first.
  void Render(const TGLBaseSceneObject& sceneRoot, const TGLCamera& camera, int width, int height,
              const RenderOptions& options);

  // Pictures are read again at their next use (after a texture command replaced a file).
  void ForgetTextures();
  // Releases at once the shapes and pictures the last frame did not draw (they are otherwise
  // released after a few hundred frames unused), e.g. after a new world.
  void ReleaseUnused();

  struct Statistics {
    std::size_t shapeBuffers = 0;  // shapes held on the GPU
    std::size_t shapeUploads = 0;  // shape uploads since construction
    std::size_t textures = 0;      // pictures held, readable or not
    std::size_t drawCalls = 0;     // surface draw calls of the last frame
    std::size_t instances = 0;     // objects drawn in the last frame
    // Objects of the last frame left out of instanced draws, as wholly outside the view.
    std::size_t instancesLeftOut = 0;
    std::size_t lineVertices = 0;  // grid and axis line ends of the last frame
    // Times a batch of many equal shapes was moved into world coordinates on the CPU again
    // (its objects moved or changed colour), since construction.
    std::size_t mergedRebuilds = 0;
    // Shader programs compiled and linked since construction.
    std::size_t programCompiles = 0;
    // Ways of drawing (program, vertex layout, blending) drawn for the first time since
    // construction: the driver builds each at its first draw (see WarmUp).
    std::size_t variantsBuilt = 0;
  };
  Statistics Stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelmor
