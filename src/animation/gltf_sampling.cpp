#include "animation/gltf_sampling.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "animation/animation_timeline.h"
#include "animation/obj_animations.h"
#include "animation/player_snapshot.h"
#include "persistence/gltf_animation.h"

namespace zelmor {

namespace {

void CollectObjects(const std::vector<TObjSimple>& states, std::vector<TGLBaseSceneObject*>& out,
                    std::unordered_set<const TGLBaseSceneObject*>& seen) {
  for (const TObjSimple& s : states) {
    if (s.SceneObject && seen.insert(s.SceneObject).second) out.push_back(s.SceneObject);
    CollectObjects(s.Children, out, seen);
  }
}

glm::dquat RotationAt(const PlayedState& a, const PlayedState& b, double x) {
  const auto f = static_cast<float>(x);
  // The player's blend: a + (b - a) * f in single precision.
  return glm::dquat(
      GltfRotation(a.direction + (b.direction - a.direction) * f, a.up + (b.up - a.up) * f));
}

double Angle(const glm::dquat& a, const glm::dquat& b) {
  // 4 asin(|a - b| / 2) keeps its precision for small angles, where acos loses it.
  const glm::dquat diff = glm::dot(a, b) < 0 ? a + b : a - b;
  return 4 * std::asin(std::min(1.0, glm::length(diff) / 2));
}

// Fractions of the way from a to b at which rotation keys are needed (0 and 1 excluded), such
// that slerp between neighbours stays within the tolerance of the blend.
void Refine(const PlayedState& a, const PlayedState& b, double x0, const glm::dquat& q0, double x1,
            const glm::dquat& q1, int depth, std::vector<double>& out) {
  bool fits = true;
  for (double f : {0.25, 0.5, 0.75}) {
    const glm::dquat actual = RotationAt(a, b, x0 + (x1 - x0) * f);
    if (Angle(glm::slerp(q0, q1, f), actual) > kGltfRotationTolerance) {
      fits = false;
      break;
    }
  }
  // Slerp takes the short way round: a half turn or more between keys needs a key between.
  if (fits && glm::dot(q0, q1) > 0) return;
  if (depth == 0) return;
  const double xm = (x0 + x1) / 2;
  const glm::dquat qm = RotationAt(a, b, xm);
  Refine(a, b, x0, q0, xm, qm, depth - 1, out);
  out.push_back(xm);
  Refine(a, b, xm, qm, x1, q1, depth - 1, out);
}

// A key of the animation: a time and the frame whose state it shows.
struct Key {
  double time;
  std::size_t frame;
};

// Frame starts as key times. Frames of no duration make a jump: the state arrived at is shown
// just before the jump's time and the last frame of that time at it; a loop ends on frame 0
// again. Times are strictly increasing in single precision.
std::vector<Key> KeysOf(const AnimationTimeline& timeline, std::size_t frameCount) {
  std::vector<Key> keys;
  auto add = [&keys](double time, std::size_t frame) {
    if (!keys.empty() && static_cast<float>(time) <= static_cast<float>(keys.back().time)) {
      keys.back() = {keys.back().time, frame};
      return;
    }
    keys.push_back({time, frame});
  };
  if (timeline.frameStarts.empty()) {  // a speed that stands still shows frame 0
    keys.push_back({0, 0});
    return keys;
  }
  const auto& starts = timeline.frameStarts;
  for (std::size_t k = 0; k < frameCount; ++k) {
    std::size_t m = k;
    while (m + 1 < frameCount && starts[m + 1] <= starts[k]) ++m;
    if (m != k && k != 0) {
      const float t = static_cast<float>(starts[k]);
      add(static_cast<double>(std::nextafter(t, 0.0f)), k);
    }
    add(starts[k], m);
    k = m;
  }
  if (timeline.loops) add(timeline.duration, 0);
  return keys;
}

}  // namespace

std::vector<GltfAnimation> SampleAnimations(TObjAnimations& model,
                                            std::vector<std::string>& warnings) {
  std::vector<GltfAnimation> result;
  if (model.Animations.empty() || !model.Root) return result;
  PlayerSnapshot saved(model);
  for (int a = 0; a < model.Count(); ++a) {
    const TObjAnimation& animation = model.Animations[static_cast<std::size_t>(a)];
    if (!animation.HasFrames()) {
      warnings.push_back("animation \"" + animation.Nom + "\" has no frames: left out");
      continue;
    }
    const AnimationTimeline timeline = TimelineOf(animation);
    GltfAnimation out;
    out.name = animation.Nom;
    out.loops = animation.Loop;
    out.speed = animation.Vitesse;
    out.duration = timeline.duration;
    out.frameStarts = timeline.frameStarts;
    if (!animation.Loop) {
      const int next = model.ValidAnimation(animation.Suivante) ? animation.Suivante : 0;
      out.next = model.Animations[static_cast<std::size_t>(next)].Nom;
    }
    if (!animation.FichierSon.empty() && animation.ValidFrame(animation.NumFrameSon)) {
      out.sound = &animation.FichierSon;
      out.soundFrame = animation.NumFrameSon;
      out.soundStart = std::max(0.0, timeline.soundStart);
    }

    std::vector<TGLBaseSceneObject*> objects;
    std::unordered_set<const TGLBaseSceneObject*> seen;
    for (const TObjFrame& frame : animation.Frames) CollectObjects(frame.Components, objects, seen);

    // The state of every animated object at the start of every frame, as the player shows it.
    const std::size_t frameCount = animation.Frames.size();
    std::vector<std::vector<PlayedState>> at(frameCount);
    for (std::size_t k = 0; k < frameCount; ++k) {
      model.GoToFrame(a, static_cast<int>(k));
      at[k].reserve(objects.size());
      for (TGLBaseSceneObject* o : objects) at[k].push_back(PlayedStateOf(*o));
    }

    const std::vector<Key> keys = KeysOf(timeline, frameCount);
    out.tracks.resize(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
      GltfTrack& track = out.tracks[i];
      track.object = objects[i];
      bool colourChanges = false;
      for (const Key& key : keys) {
        const PlayedState& s = at[key.frame][i];
        track.times.push_back(static_cast<float>(key.time));
        track.translations.push_back(s.position);
        track.scales.push_back(s.scale);
        track.colours.push_back(s.colour);
        colourChanges = colourChanges || s.colour != at[keys.front().frame][i].colour;
      }
      if (!colourChanges || !Is<TGLCustomSceneObject>(*objects[i])) track.colours.clear();

      // Rotations: the frame keys and what each blend between two of them needs.
      glm::dquat previous;
      auto addRotation = [&](double time, glm::dquat q) {
        if (!track.rotations.empty() && glm::dot(previous, q) < 0) q = -q;
        previous = q;
        track.rotationTimes.push_back(static_cast<float>(time));
        track.rotations.push_back(glm::normalize(glm::quat(q)));
      };
      for (std::size_t k = 0; k < keys.size(); ++k) {
        const PlayedState& s = at[keys[k].frame][i];
        const glm::dquat q(GltfRotation(s.direction, s.up));
        addRotation(keys[k].time, q);
        if (k + 1 == keys.size()) break;
        const PlayedState& e = at[keys[k + 1].frame][i];
        if (e.direction == s.direction && e.up == s.up) continue;
        std::vector<double> inner;
        const glm::dquat qe(GltfRotation(e.direction, e.up));
        Refine(s, e, 0, q, 1, qe, 12, inner);
        const double t0 = keys[k].time, t1 = keys[k + 1].time;
        for (double x : inner) {
          const float t = static_cast<float>(t0 + (t1 - t0) * x);
          if (t <= track.rotationTimes.back() || t >= static_cast<float>(t1)) continue;
          addRotation(t0 + (t1 - t0) * x, RotationAt(s, e, x));
        }
      }
    }
    result.push_back(std::move(out));
  }
  return result;
}

}  // namespace zelmor
