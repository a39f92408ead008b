#include "animation/obj_animations.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "animation/animation_names.h"
#include "animation/frame_compaction.h"
#include "animation/index_moves.h"
#include "animation/wav_check.h"

namespace zelmor {

namespace {

SilentSoundOutput& Silent() {
  static SilentSoundOutput silent;
  return silent;
}

template <class T>
void MoveWithin(std::vector<T>& items, std::size_t from, std::size_t to) {
  if (from < to)
    std::rotate(items.begin() + static_cast<std::ptrdiff_t>(from),
                items.begin() + static_cast<std::ptrdiff_t>(from) + 1,
                items.begin() + static_cast<std::ptrdiff_t>(to) + 1);
  else if (to < from)
    std::rotate(items.begin() + static_cast<std::ptrdiff_t>(to),
                items.begin() + static_cast<std::ptrdiff_t>(from),
                items.begin() + static_cast<std::ptrdiff_t>(from) + 1);
}

void Bind(std::vector<TObjSimple>& states, TGLBaseSceneObject& parent) {
  // A state with no object at its place would point nowhere: it goes.
  if (states.size() > parent.Children().size()) states.resize(parent.Children().size());
  for (std::size_t i = 0; i < states.size(); ++i) {
    TGLBaseSceneObject& object = *parent.Children()[i];
    states[i].SceneObject = &object;
    if (AnimatedAsWhole(object))
      states[i].Children.clear();
    else
      Bind(states[i].Children, object);
  }
}

}  // namespace

TObjAnimations::TObjAnimations(TGLBaseSceneObject& root, SoundOutput* sound)
    : Root(&root), sound_(sound ? sound : &Silent()) {}

void TObjAnimations::SetSoundOutput(SoundOutput* sound) {
  sound_ = sound ? sound : &Silent();
}

void TObjAnimations::Clear() {
  BusyScope busy(*this);
  // The sounds belong to the animations that go.
  sound_->StopAll();
  Animations.clear();
  Base.Clear();
  Names.clear();
  Vitesse = 1.0f;
  FrameStart = 0.0;
  Applied = 0.0f;
  Current = -1;
  Compacted = false;
}

void TObjAnimations::SetSpeed(float speed) {
  if (speed == Vitesse) return;
  BusyScope busy(*this);
  Vitesse = speed;
  for (TObjAnimation& a : Animations) a.Vitesse = speed;
}

void TObjAnimations::SelectAnimation(int index) {
  if (index == Current) return;
  Current = index;
  if (!ValidAnimation(index)) return;
  sound_->StopAll();
  Animations[static_cast<std::size_t>(index)].CurrentFrame = 0;
}

std::optional<int> TObjAnimations::Successor(int animation) const {
  const TObjAnimation& from = Animations[static_cast<std::size_t>(animation)];
  int next = from.Loop ? animation : (ValidAnimation(from.Suivante) ? from.Suivante : 0);
  // An animation without frames is passed over by following its Suivante.
  for (int steps = 0; steps <= Count(); ++steps) {
    const TObjAnimation& candidate = Animations[static_cast<std::size_t>(next)];
    if (candidate.HasFrames()) return next;
    next = ValidAnimation(candidate.Suivante) ? candidate.Suivante : 0;
  }
  return std::nullopt;
}

void TObjAnimations::Advance(double now) {
  if (Busy || Animations.empty()) return;
  BusyScope busy(*this);
  const int a = ValidAnimation(Current) ? Current : 0;
  if (!Animations[static_cast<std::size_t>(a)].HasFrames()) {
    if (std::optional<int> next = Successor(a)) {
      FrameStart = now;
      ShowFrame(*next, 0, 0);
    }
    return;
  }
  const TObjAnimation* anim = &Animations[static_cast<std::size_t>(a)];
  const int f = anim->ValidFrame(anim->CurrentFrame) ? anim->CurrentFrame : 0;
  if (FrameStart < 0) FrameStart = now;
  // Milliseconds of real time (the speed is applied per frame). In double: a pause of hours
  // still counts to the millisecond.
  double elapsed = (now - FrameStart) * 1000.0;
  double speed = anim->Vitesse;
  int dur = anim->Frames[static_cast<std::size_t>(f)].Duree;
  const int firstDur = dur;

  // The walk. A frame of no duration is passed at once; a speed that is not positive stands
  // still. The walk can only go round: when it comes back to a frame it started before, the
  // time between the two visits is one round, and the whole rounds in the time left are
  // skipped at once, so a clock that jumped far ahead (the editor paused in a dialog) lands
  // where the time says. A round that takes no time ends the walk.
  std::map<std::pair<int, int>, double> started;  // frame -> time left when the walk began it
  const double startElapsed = elapsed;
  bool skipped = false;
  bool moved = false;  // the walk left frame f at least once
  int na = a;
  int nf = f;
  int firstUnapplied = f + 1;  // frames passed over whose states a compacted jump must apply
  while (speed > 0 && (dur <= 0 || elapsed * speed > static_cast<double>(dur))) {
    if (started.empty()) started.emplace(std::pair{a, f}, startElapsed);
    if (dur > 0) elapsed -= static_cast<double>(dur) / speed;
    if (static_cast<std::size_t>(++nf) >= anim->Frames.size()) {
      std::optional<int> next = Successor(na);
      if (!next) {
        nf = static_cast<int>(anim->Frames.size()) - 1;
        break;
      }
      na = *next;
      nf = 0;
      firstUnapplied = 0;
      anim = &Animations[static_cast<std::size_t>(na)];
      speed = anim->Vitesse;
    }
    moved = true;
    dur = anim->Frames[static_cast<std::size_t>(nf)].Duree;
    const auto [visit, first] = started.emplace(std::pair{na, nf}, elapsed);
    if (first) continue;
    const double round = visit->second - elapsed;
    if (skipped || !(round > 0)) break;
    elapsed = std::fmod(elapsed, round);
    skipped = true;
    started.clear();
    started.emplace(std::pair{na, nf}, elapsed);
  }

  // A frame the walk reaches is shown, also the one it started from when it went round. Only a
  // frame that is its own successor (a looping animation of one frame) stands still: its start
  // moves on with the rounds.
  const bool ownSuccessor = anim->Frames.size() == 1 && Successor(a) == a;
  if (na != a || nf != f || (moved && !ownSuccessor)) {
    // The time left over is dropped: the new frame's timing starts at the next tick.
    FrameStart = now;
    ShowFrame(na, nf, Compacted ? firstUnapplied : nf);
    return;
  }
  if (moved) {
    FrameStart = now - elapsed / 1000.0;
    return;
  }
  if (firstDur <= 0) return;
  const float fraction =
      static_cast<float>(std::min(elapsed * speed / static_cast<double>(firstDur), 1.0));
  if (!(fraction - Applied > 0.001f)) return;
  int ta = a;
  int tf = f + 1;
  if (static_cast<std::size_t>(tf) >= anim->Frames.size()) {
    std::optional<int> next = Successor(a);
    if (!next) return;
    ta = *next;
    tf = 0;
  }
  // A single-frame looping animation has itself as target and stands still.
  if (ta != a || tf != f) InterpolateTowards(ta, tf, fraction);
}

void TObjAnimations::InterpolateTowards(int animation, int frame, float x) {
  if (!ValidAnimation(animation)) return;
  const TObjAnimation& anim = Animations[static_cast<std::size_t>(animation)];
  if (!anim.ValidFrame(frame)) return;
  if (x - Applied < 0.001f || Applied >= 1.0f) return;
  // The objects stand at fraction Applied of the way: this factor of the remaining distance
  // puts them at fraction x.
  const float factor = (x - Applied) / (1.0f - Applied);
  for (const TObjSimple& s : anim.Frames[static_cast<std::size_t>(frame)].Components)
    s.MoveObjectsTowards(factor);
  Applied = x;
}

void TObjAnimations::GoToFrame(int animation, int frame) {
  ShowFrame(animation, frame, Compacted ? 0 : frame);
}

void TObjAnimations::ShowFrame(int animation, int frame, int firstApplied) {
  if (Animations.empty()) return;
  Applied = 0.0f;
  if (!ValidAnimation(animation)) {
    animation = 0;
    frame = 0;
  }
  SelectAnimation(animation);
  TObjAnimation& anim = Animations[static_cast<std::size_t>(animation)];
  if (!anim.ValidFrame(frame)) frame = 0;
  anim.CurrentFrame = frame;
  if (anim.HasFrames()) {
    // A sound that is not a WAV image (a damaged file) is not handed to the sound service.
    if (anim.NumFrameSon >= 0 && frame == anim.NumFrameSon && ParseWav(anim.FichierSon))
      sound_->Play(anim.FichierSon);
    for (int k = std::clamp(firstApplied, 0, frame); k < frame; ++k)
      anim.Frames[static_cast<std::size_t>(k)].Apply();
    anim.Frames[static_cast<std::size_t>(frame)].Apply();
  }
  FrameStart = -1.0;
}

void TObjAnimations::RefreshNames() {
  Names.clear();
  for (const TObjAnimation& a : Animations) Names.push_back(a.Nom);
}

bool TObjAnimations::SelectByName(const std::string& name) {
  int index = 0;
  for (int i = 0; i < Count(); ++i)
    if (Animations[static_cast<std::size_t>(i)].Nom == name) {
      index = i;
      break;
    }
  if (index != Current) GoToFrame(index, 0);
  return true;
}

TObjActuel TObjAnimations::GetActuel() const {
  TObjActuel actuel;
  if (Animations.empty()) return actuel;
  actuel.Animation = Current;
  if (ValidAnimation(Current)) {
    const TObjAnimation& a = Animations[static_cast<std::size_t>(Current)];
    actuel.Frame = a.CurrentFrame;
    actuel.Nom = a.Nom;
    actuel.Valid = true;
  }
  return actuel;
}

TObjAnimation* TObjAnimations::CurrentAnimation() {
  return ValidAnimation(Current) ? &Animations[static_cast<std::size_t>(Current)] : nullptr;
}

std::string TObjAnimations::UniqueName(const std::string& name) const {
  std::string candidate = FirstCharacters(name, kMaxAnimationName);
  auto taken = [&](const std::string& n) {
    return std::any_of(Animations.begin(), Animations.end(),
                       [&](const TObjAnimation& a) { return a.Nom == n; });
  };
  // The number replaces the end of a long name, so the name stays unique once cut.
  for (int k = 1; taken(candidate); ++k) {
    const std::string number = std::to_string(k);
    candidate = FirstCharacters(name, kMaxAnimationName - number.size()) + number;
  }
  return candidate;
}

std::string TObjAnimations::AddAnimation(const std::string& name) {
  BusyScope busy(*this);
  std::string candidate = UniqueName(name);
  TObjAnimation& added = Animations.emplace_back();
  added.Nom = candidate;
  added.Vitesse = Vitesse;
  Current = Count() - 1;
  return candidate;
}

void TObjAnimations::DeleteAnimation(int index) {
  if (!ValidAnimation(index)) return;
  BusyScope busy(*this);
  for (TObjAnimation& a : Animations) {
    if (a.Suivante == index)
      a.Suivante = -1;
    else if (ValidAnimation(a.Suivante) && a.Suivante > index)
      --a.Suivante;
  }
  Animations.erase(Animations.begin() + index);
  Current = Animations.empty() ? -1 : 0;
  if (!Animations.empty()) Animations.front().CurrentFrame = 0;
}

void TObjAnimations::MoveItem(int sourceAnimation, int sourceFrame, int targetFrame,
                              int targetAnimation) {
  if (!ValidAnimation(sourceAnimation) || !ValidAnimation(targetAnimation)) return;
  if (targetFrame == -1) {
    BusyScope busy(*this);
    for (TObjAnimation& a : Animations)
      if (ValidAnimation(a.Suivante))
        a.Suivante = IndexAfterMove(a.Suivante, sourceAnimation, targetAnimation);
    if (ValidAnimation(Current))
      Current = IndexAfterMove(Current, sourceAnimation, targetAnimation);
    MoveWithin(Animations, static_cast<std::size_t>(sourceAnimation),
               static_cast<std::size_t>(targetAnimation));
    return;
  }
  TObjAnimation& source = Animations[static_cast<std::size_t>(sourceAnimation)];
  if (!source.ValidFrame(sourceFrame) || targetFrame < 0) return;
  BusyScope busy(*this);
  // Frames move as full frames: a difference would not fit its new neighbours.
  const bool wasCompacted = Compacted;
  Expand();
  if (sourceAnimation == targetAnimation) {
    const int to = std::min(targetFrame, static_cast<int>(source.Frames.size()) - 1);
    if (source.NumFrameSon >= 0)
      source.NumFrameSon = IndexAfterMove(source.NumFrameSon, sourceFrame, to);
    MoveWithin(source.Frames, static_cast<std::size_t>(sourceFrame), static_cast<std::size_t>(to));
  } else {
    TObjAnimation& target = Animations[static_cast<std::size_t>(targetAnimation)];
    target.Frames.push_back(source.Frames[static_cast<std::size_t>(sourceFrame)]);
    const int to = std::min(targetFrame, static_cast<int>(target.Frames.size()) - 1);
    MoveWithin(target.Frames, target.Frames.size() - 1, static_cast<std::size_t>(to));
    // The target's sound stays on its frame, which the new one may have pushed on.
    if (target.NumFrameSon >= to) ++target.NumFrameSon;
    if (sourceFrame == source.NumFrameSon) {
      target.NumFrameSon = to;
      target.FichierSon = source.FichierSon;
      source.ClearSound();
    }
    source.DeleteFrame(sourceFrame);
  }
  if (wasCompacted) Compact();
}

void TObjAnimations::Rebind() {
  if (Animations.empty()) return;
  BusyScope busy(*this);
  Expand();
  Bind(Base.Components, *Root);
  for (TObjAnimation& a : Animations)
    for (TObjFrame& frame : a.Frames) Bind(frame.Components, *Root);
}

void TObjAnimations::Compact() {
  if (Compacted) return;
  BusyScope busy(*this);
  for (TObjAnimation& a : Animations)
    for (std::size_t k = a.Frames.size(); k-- > 1;)
      DropUnchanged(a.Frames[k - 1].Components, a.Frames[k].Components);
  Compacted = true;
}

void TObjAnimations::Expand() {
  if (!Compacted) return;
  BusyScope busy(*this);
  for (TObjAnimation& a : Animations) {
    if (a.Frames.empty()) continue;
    CompleteFrom(Base.Components, a.Frames[0].Components);
    for (std::size_t k = 1; k < a.Frames.size(); ++k)
      CompleteFrom(a.Frames[k - 1].Components, a.Frames[k].Components);
  }
  Compacted = false;
}

void TObjAnimations::ForgetObject(const TGLBaseSceneObject& object) {
  BusyScope busy(*this);
  const bool wasCompacted = Compacted;
  Expand();  // before Base changes: frame 0 is completed from it
  for (TObjAnimation& a : Animations)
    for (std::size_t k = a.Frames.size(); k-- > 0;) a.Frames[k].ForgetObject(object);
  // Base too, even without animations: a state left there would outlive its object.
  Base.ForgetObject(object);
  if (wasCompacted) Compact();
}

void TObjAnimations::ForgetObjects(const std::unordered_set<const TGLBaseSceneObject*>& objects) {
  BusyScope busy(*this);
  // Frames stay as they are otherwise (compacted or not): a removed state simply goes.
  for (TObjAnimation& a : Animations)
    for (TObjFrame& frame : a.Frames) frame.ForgetObjects(objects);
  Base.ForgetObjects(objects);
}

}  // namespace zelmor
