#pragma once

#include <string>

#include "animation/obj_animations.h"

namespace zelmor {

class JsonWriter;

// The animations as `zelmor --dump` prints them: a JSON array with, per animation, "name",
// "loop", "next", "soundFrame", "speed", "soundBytes" and "frames" ("duration" and "states":
// the states of the full frame, sub-states included, also while the model is compacted).
void AnimationsToJson(const TObjAnimations& animations, JsonWriter& out);
// The same array as text.
std::string AnimationsJson(const TObjAnimations& animations);

}  // namespace zelmor
