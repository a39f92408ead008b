#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "animation/obj_animations.h"
#include "scene/camera.h"
#include "scene/scene_helpers.h"

namespace zelmor {

// One animation of the world as a POV-Ray animation: a scene whose objects move with POV-Ray's
// `clock` (seconds of animation time) and the .ini that renders it frame by frame.
struct PovAnimation {
  std::string scene;
  std::int64_t frames = 0;  // pictures, numbered from 0
  int fps = 25;

  // The .ini text: the scene file (by its name, relative), frames 0 to frames - 1, the clock
  // from 0 to (frames - 1) / fps seconds, and the picture size.
  std::string Ini(const std::string& sceneFileName, int width = 640, int height = 480) const;
};

// Plays animation `index` once (one loop when it loops) as the player shows it at each of `fps`
// pictures per second, and writes each box, sphere, cylinder, cone and torus of the world with
// its placement and colour at every picture: `clock` picks the picture. The objects keep their
// own sizes, the camera is the perspective view's own (target, field of view, picture's aspect)
// and hidden objects are left out, so that a frame looks as the player's view at that time.
// Leaves the world at the animation's first frame. Throws FileError(source) for an animation
// that does not play (no frames, speed 0) or that would need too many pictures.
PovAnimation PovAnimationText(TObjAnimations& model, int index, const TGLBaseSceneObject& world,
                              const TGLCamera& camera, const TGLLightSource& light,
                              std::uint32_t backgroundColor, int fps, const std::string& source);

// Writes the scene to `path` and the .ini beside it (path with the extension ".ini"), each
// through a temporary file. Throws FileError.
void ExportePOVAnimation(TObjAnimations& model, int index, const TGLBaseSceneObject& world,
                         const TGLCamera& camera, const TGLLightSource& light,
                         const std::filesystem::path& path, std::uint32_t backgroundColor, int fps,
                         const std::string& source);

}  // namespace zelmor
