#pragma once

#include <cstdint>
#include <vector>

#include "animation/obj_animations.h"

namespace zelmor {

// One animation played once at its own speed, as a function of time: used to make a video of
// it at a steady number of pictures per second.
struct AnimationTimeline {
  // Seconds at which each frame is reached (frames of no duration are passed at once).
  std::vector<double> frameStarts;
  // Seconds from frame 0 to the end: to the last frame for an animation that does not loop; back
  // to frame 0 (one loop) for one that loops.
  double duration = 0;
  bool loops = false;
  float speed = 1.0f;
  // Seconds at which the sound starts; negative without a sound.
  double soundStart = -1;

  // Pictures at `fps` from time 0 to the end: one at each frame time before the end, and the
  // end itself when the animation stops there (it does not loop).
  std::int64_t PictureCount(int fps) const;
};

// The timeline of an animation; its speed is taken as it plays (a speed that is not positive
// stands still: the caller decides what that means).
AnimationTimeline TimelineOf(const TObjAnimation& animation);

// Shows animation `index` as playback shows it `seconds` after its start: the frame reached
// then, moved towards the next by the fraction of its duration that has passed. Expand the
// model first (frames applied here must be full).
void ShowAnimationAt(TObjAnimations& model, int index, const AnimationTimeline& timeline,
                     double seconds);

}  // namespace zelmor
