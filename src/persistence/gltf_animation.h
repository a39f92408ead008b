#pragma once

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "scene/scene_object.h"

namespace zelmor {

// An object's rotation as a unit quaternion, from its Direction and Up as the views place it.
glm::quat GltfRotation(const glm::vec3& direction, const glm::vec3& up);

// One object's keys in one animation. Between two frames playback moves position, scale and
// colour on straight lines, so keys at the frames say them exactly; it blends Direction and Up
// the same way, which no glTF interpolation says: rotations are sampled between the frames,
// densely enough that spherical interpolation of the samples stays within a small fraction of a
// degree of the player.
struct GltfTrack {
  const TGLBaseSceneObject* object = nullptr;
  std::vector<float> times;
  std::vector<glm::vec3> translations, scales;
  std::vector<glm::vec4> colours;  // empty when the colour does not change
  std::vector<float> rotationTimes;
  std::vector<glm::quat> rotations;
};

struct GltfAnimation {
  std::string name;
  bool loops = false;
  std::string next;  // the animation that follows, when it does not loop
  float speed = 1;
  double duration = 0;  // seconds of one loop (or to the last frame)
  std::vector<double> frameStarts;
  std::vector<GltfTrack> tracks;
  const std::string* sound = nullptr;  // WAV bytes, null without a sound
  int soundFrame = -1;
  double soundStart = 0;
};

}  // namespace zelmor
