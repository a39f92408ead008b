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

class ImageLoader;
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

// Why a call is refused: a line saying what is wrong (none when the usage says it all), and
// whether the usage follows it.
struct CallProblem {
  std::string message;
  bool usage = true;
};

// Reads the operands after "--record". False on wrong usage; `problem` then says what is wrong
// (a bad --size or --fps names the value before the usage; an unknown codec lists the available
// ones instead of it).
bool ParseRecordCall(const std::vector<std::string>& args, RecordCall& call, CallProblem& problem);

// A frame size "WxH" with sides from 1 to 8192, and a whole number from low to high; false
// otherwise.
bool ParseFrameSize(const std::string& text, int& width, int& height);
bool ParseWholeNumber(const std::string& text, int low, int high, int& value);
// What is wrong with an option's value, as the line before the usage says it: the option, the
// value as typed (control characters shown as '?') and what it should be.
std::string BadValue(const std::string& option, const std::string& value, const std::string& want);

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
// a terminal. `pictures` reads the textures (none: objects are drawn untextured).
void RecordAnimation(const RecordCall& call, TObjAnimations& model, const TGLBaseSceneObject& root,
                     const TGLCamera& camera, const RenderOptions& options, ImageLoader* pictures,
                     std::ostream& err);

}  // namespace zelmor
