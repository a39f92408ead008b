/*
 * Turns one animation into a function of time. TimelineOf adds up each frame's duration, divided
 * by the speed, into frame start times. PictureCount says how many pictures a video at a given
 * rate needs. ShowAnimationAt binary-searches the start times and interpolates towards the next
 * frame, wrapping to frame 0 when the animation loops.
 */
#include "animation/animation_timeline.h"

#include <algorithm>
#include <cmath>

namespace zelmor {

namespace {

// A time exactly on a frame boundary (a clock stepped by whole pictures) belongs to that
// boundary despite rounding.
constexpr double kTolerance = 1e-9;

// Milliseconds to seconds at the given speed: 500 ms at speed 2 gives 0.25 s. A duration of zero
// or less takes no time.
double Seconds(int duree, float speed) {
  return duree > 0 ? duree / 1000.0 / static_cast<double>(speed) : 0.0;
}

}  // namespace

std::int64_t AnimationTimeline::PictureCount(int fps) const {
  if (loops) {
    // A looping animation is back at frame 0 at its end, so no picture is taken there: 4 s at 25
    // fps gives ceil(100 − 1e-6) = 100 pictures. Not looping: floor(2 s × 25 + 1e-6) + 1 = 51
    // pictures, including the end.
    const double pictures = std::ceil(duration * fps - 1e-6);
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(pictures));
  }
  return static_cast<std::int64_t>(std::floor(duration * fps + 1e-6)) + 1;
}

AnimationTimeline TimelineOf(const TObjAnimation& animation) {
  AnimationTimeline timeline;
  timeline.loops = animation.Loop;
  timeline.speed = animation.Vitesse;
  // The negated test also catches NaN. The timeline is left with no frame starts and a duration of
  // 0.
  if (!(animation.Vitesse > 0)) return timeline;
  double at = 0;
  for (const TObjFrame& frame : animation.Frames) {
    timeline.frameStarts.push_back(at);
    at += Seconds(frame.Duree, animation.Vitesse);
  }
  if (timeline.frameStarts.empty()) return timeline;
  timeline.duration = timeline.loops ? at : timeline.frameStarts.back();
  if (animation.ValidFrame(animation.NumFrameSon))
    timeline.soundStart = timeline.frameStarts[static_cast<std::size_t>(animation.NumFrameSon)];
  return timeline;
}

void ShowAnimationAt(TObjAnimations& model, int index, const AnimationTimeline& timeline,
                     double seconds) {
  if (!model.ValidAnimation(index) || timeline.frameStarts.empty()) return;
  const TObjAnimation& animation = model.Animations[static_cast<std::size_t>(index)];
  const auto& starts = timeline.frameStarts;
  // The last frame reached at this time.
  const auto next = std::upper_bound(starts.begin(), starts.end(), seconds + kTolerance);
  // With starts {0, 2, 4} and seconds = 3, upper_bound points at 4, so frame 1 is shown. A time
  // before 0 clamps to frame 0.
  const int frame = next == starts.begin() ? 0 : static_cast<int>(next - starts.begin()) - 1;
  model.GoToFrame(index, frame);
  const double length =
      Seconds(animation.Frames[static_cast<std::size_t>(frame)].Duree, timeline.speed);
  if (length <= 0) return;
  const double fraction = (seconds - starts[static_cast<std::size_t>(frame)]) / length;
  if (fraction <= 0) return;
  int target = frame + 1;
  if (static_cast<std::size_t>(target) >= animation.Frames.size()) {
    if (!timeline.loops) return;
    target = 0;
  }
  model.InterpolateTowards(index, target, static_cast<float>(std::min(fraction, 1.0)));
}

}  // namespace zelmor
