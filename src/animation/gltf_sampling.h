#pragma once

#include <string>
#include <vector>

#include "persistence/gltf_animation.h"

namespace zelmor {

class TObjAnimations;

// The largest rotation error allowed between the player and the sampled keys, in radians.
inline constexpr double kGltfRotationTolerance = 2e-5;

// Samples every animation with frames through the player for a glTF export, then puts the world
// and the player back as they were (no sound plays meanwhile). An animation without frames is
// left out with a line in `warnings`. The animations' sounds are referred to, not copied: the
// model must outlive the result.
std::vector<GltfAnimation> SampleAnimations(TObjAnimations& model,
                                            std::vector<std::string>& warnings);

}  // namespace zelmor
