/*
 * Saves and restores what playback changes. The constructor records the player's position, the
 * compaction, the sound output, each animation's current frame, and the played fields of every
 * object under the root; it then silences sound and expands the frames. The destructor writes
 * those object fields back, restores the position, compacts again if the frames were compacted,
 * restores the current frames and reattaches the sound.
 */
#include "animation/player_snapshot.h"

#include "animation/obj_animations.h"
#include "scene/scene_object.h"

namespace zelmor {

PlayedState PlayedStateOf(const TGLBaseSceneObject& object) {
  PlayedState s{object.Position.AsAffine(), object.Direction.AsAffine(), object.Up.AsAffine(),
                object.Scale.AsAffine(), glm::vec4(0)};
  // Objects without a material keep colour zero.
  if (const auto* custom = As<TGLCustomSceneObject>(&object))
    s.colour = custom->Material.FrontProperties.Diffuse;
  return s;
}

void SetPlayedState(TGLBaseSceneObject& object, const PlayedState& state) {
  object.Position.SetPoint(state.position);
  object.Direction.SetPoint(state.direction);
  object.Up.SetPoint(state.up);
  object.Scale.SetPoint(state.scale);
  if (auto* custom = As<TGLCustomSceneObject>(&object))
    custom->Material.FrontProperties.Diffuse = state.colour;
}

PlayerSnapshot::PlayerSnapshot(TObjAnimations& model)
    : model_(model),
      current_(model.Current),
      applied_(model.Applied),
      frameStart_(model.FrameStart),
      compacted_(model.Compacted),
      sound_(&model.Sound()) {
  for (const TObjAnimation& a : model.Animations) frames_.push_back(a.CurrentFrame);
  // Iterative depth-first walk, so the root and every descendant get a saved state.
  std::vector<TGLBaseSceneObject*> stack;
  if (model.Root) stack.push_back(model.Root);
  while (!stack.empty()) {
    TGLBaseSceneObject* o = stack.back();
    stack.pop_back();
    states_.emplace_back(o, PlayedStateOf(*o));
    for (const auto& child : o->Children()) stack.push_back(child.get());
  }
  model.SetSoundOutput(nullptr);
  // Frames applied one by one must be whole (playback compacts them).
  model.Expand();
}

PlayerSnapshot::~PlayerSnapshot() {
  for (const auto& [object, state] : states_) SetPlayedState(*object, state);
  model_.Current = current_;
  model_.Applied = applied_;
  model_.FrameStart = frameStart_;
  if (compacted_ && !model_.Compacted) model_.Compact();
  // Bounded by both sizes, so animations added or removed in the meantime never index past either
  // vector.
  for (std::size_t i = 0; i < frames_.size() && i < model_.Animations.size(); ++i)
    model_.Animations[i].CurrentFrame = frames_[i];
  model_.SetSoundOutput(sound_);
}

}  // namespace zelmor
