#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "animation/animation_timeline.h"
#include "media/picture.h"
#include "render/render_options.h"

namespace zelmor {

class OffscreenContext;
class PictureBuffers;
class Renderer;
class TGLBaseSceneObject;
class TGLCamera;
class TObjAnimations;

// `zelmor --record IN OUT [--size WxH] [--fps N] [--animation A] [--codec NAME]`.
struct RecordCall {
  std::filesystem::path in, out;
  int width = 640, height = 480;
  int fps = 25;
  std::string animation;  // empty: the first
  std::string codec;      // empty: the container's default
};

// Reads the operands after "--record". False on wrong usage; `problem` then says what is wrong
// when the usage alone does not (an unknown codec lists the available ones).
bool ParseRecordCall(const std::vector<std::string>& args, RecordCall& call, std::string& problem);

// One animation of a world, filmed as the perspective view draws it.
struct AnimationFilm {
  TObjAnimations& model;
  int animation = 0;
  AnimationTimeline timeline;
  const TGLBaseSceneObject& root;
  const TGLCamera& camera;
  RenderOptions options;
};

// Renders the film's pictures at `fps` pictures per second of animation time into the
// offscreen context, handing each with its time to `sink` (none: the picture goes back to
// `buffers`), and reports progress (pictures done, pictures in all). Pictures come bottom row
// first, in buffers taken from `buffers`.
void RenderFilm(AnimationFilm& film, int fps, OffscreenContext& context, Renderer& renderer,
                PictureBuffers& buffers, const std::function<void(Picture&&, double)>& sink,
                const std::function<void(std::int64_t, std::int64_t)>& progress = {});

// The --record call on an opened world: the animation named in the call (default the first),
// from its first frame to its end (one loop when it loops), with its sound, into call.out.
// Throws FileError; a failed call leaves no output behind. Progress goes to err when stderr is
// a terminal.
void RecordAnimation(const RecordCall& call, TObjAnimations& model, const TGLBaseSceneObject& root,
                     const TGLCamera& camera, const RenderOptions& options, std::ostream& err);

}  // namespace zelmor
