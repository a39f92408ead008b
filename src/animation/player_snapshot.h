#pragma once

#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace zelmor {

class SoundOutput;
class TGLBaseSceneObject;
class TObjAnimations;

// The fields of an object that playback writes.
struct PlayedState {
  glm::vec3 position{0}, direction{0}, up{0}, scale{0};
  glm::vec4 colour{0};
};
PlayedState PlayedStateOf(const TGLBaseSceneObject& object);
void SetPlayedState(TGLBaseSceneObject& object, const PlayedState& state);

// While it lives, the player may be run silently over full frames (an export samples the
// animations that way); on the way out the world, the player's position and the frames'
// compaction are as they were, so the user sees no change.
class PlayerSnapshot {
 public:
  explicit PlayerSnapshot(TObjAnimations& model);
  ~PlayerSnapshot();
  PlayerSnapshot(const PlayerSnapshot&) = delete;
  PlayerSnapshot& operator=(const PlayerSnapshot&) = delete;

 private:
  TObjAnimations& model_;
  int current_;
  float applied_;
  double frameStart_;
  bool compacted_;
  SoundOutput* sound_;
  std::vector<int> frames_;
  std::vector<std::pair<TGLBaseSceneObject*, PlayedState>> states_;
};

}  // namespace zelmor
