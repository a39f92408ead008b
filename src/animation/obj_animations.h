#pragma once

#include <optional>
#include <string>
#include <vector>

#include "animation/obj_animation.h"
#include "animation/sound_output.h"
#include "base/byte_io.h"
#include "scene/class_registry.h"

namespace zelmor {

class TGmXML;

// The playback position reported to the animation window.
struct TObjActuel {
  int Animation = -1;
  int Frame = -1;
  std::string Nom;
  bool Valid = false;
};

// All animations of the world and their player. Playback never fails on an animation without
// frames: it is passed over (playback follows its Suivante; GoToFrame selects it and applies
// nothing).
class TObjAnimations {
 public:
  // `root` is the object whose children are animated (the world); `sound` plays the animations'
  // sounds and must outlive the model (none: silent).
  explicit TObjAnimations(TGLBaseSceneObject& root, SoundOutput* sound = nullptr);
  TObjAnimations(const TObjAnimations&) = delete;
  TObjAnimations& operator=(const TObjAnimations&) = delete;

  int Current = -1;
  // The speed set from the speed bar.
  float Vitesse = 1.0f;
  // Time in seconds at which the current frame started; negative: the next Advance starts it.
  double FrameStart = 0.0;
  // Fraction of the way from the current frame to the next already applied to the scene.
  float Applied = 0.0f;
  TGLBaseSceneObject* Root;
  std::vector<std::string> Names;
  std::vector<TObjAnimation> Animations;
  // Set while the structure changes; Advance does nothing meanwhile.
  bool Busy = false;
  // Frames hold only the states that differ from the previous frame (frame 0 stays full).
  bool Compacted = false;
  // The world as it was when animations were last read from a file; empty otherwise.
  TObjFrame Base;

  void SetSoundOutput(SoundOutput* sound);
  SoundOutput& Sound() const { return *sound_; }

  int Count() const { return static_cast<int>(Animations.size()); }
  bool ValidAnimation(int index) const { return index >= 0 && index < Count(); }

  void Clear();
  void SetSpeed(float speed);
  void SelectAnimation(int index);
  // One playback tick at `now` seconds (the frame loop's clock).
  void Advance(double now);
  // Moves the objects of the target frame to fraction x of the way from where the current frame
  // left them.
  void InterpolateTowards(int animation, int frame, float x);
  // Shows a frame: the world takes its states and its sound starts when it is the sound frame.
  // An animation index past the end (or negative) falls back to animation 0, frame 0, and a
  // frame index that the animation does not have to frame 0.
  void GoToFrame(int animation, int frame);
  void RefreshNames();
  bool SelectByName(const std::string& name);
  TObjActuel GetActuel() const;
  TObjAnimation* CurrentAnimation();
  // Appends an animation with a name no other bears (the name, or the name followed by a
  // number) and makes it current; returns the name given.
  std::string AddAnimation(const std::string& name);
  // The name AddAnimation would give.
  std::string UniqueName(const std::string& name) const;
  // The animations that followed it have no next animation any more (-1); the Suivante of
  // the ones after it shift with them.
  void DeleteAnimation(int index);
  // frame -1: animation `sourceAnimation` moves to position `targetAnimation`. Otherwise frame
  // `sourceFrame` moves to position `targetFrame` of animation `targetAnimation` (a position
  // past the end means the end). Invalid indexes do nothing. Suivante, Current and the sound
  // frames keep pointing at the animations and frames they pointed at.
  void MoveItem(int sourceAnimation, int sourceFrame, int targetFrame, int targetAnimation);
  // Binds every state to the world's object at the same place (Base and all frames); states
  // with no object at their place are dropped.
  void Rebind();
  void Compact();
  void Expand();
  // Removes the object's states (found by name) from every frame and from Base. Call it before
  // the object is destroyed.
  void ForgetObject(const TGLBaseSceneObject& object);
  // Removes the states bound to these objects (any depth) from every frame and from Base.
  void ForgetObjects(const std::unordered_set<const TGLBaseSceneObject*>& objects);

  // Files: the Animations element of the XML world files and the block of the older binary
  // ones. Readers throw FileError naming `source`; after a failure the model is empty.
  void WriteXml(TGmXML& document, const std::string& source = {});
  void ReadXml(const TGmXML& document, const std::string& source = {});
  void ReadLegacyStream(ByteReader& reader, const ClassRegistry& classes);

  // The model would hold more object states than this: refused by the readers.
  static constexpr std::size_t kMaxStates = 8'000'000;

 private:
  // Busy for the lifetime of the scope, restored to what it was on every exit.
  class BusyScope {
   public:
    explicit BusyScope(TObjAnimations& model) : model_(model), was_(model.Busy) {
      model.Busy = true;
    }
    ~BusyScope() { model_.Busy = was_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    TObjAnimations& model_;
    bool was_;
  };

  // The animation that plays after `animation`'s last frame (itself when it loops), passing over
  // animations without frames; none when no animation with frames follows.
  std::optional<int> Successor(int animation) const;
  // GoToFrame that first applies frames [firstApplied, frame) of a compacted animation, so that
  // objects changed only in frames passed over reach their state too.
  void ShowFrame(int animation, int frame, int firstApplied);

  SoundOutput* sound_;
};

}  // namespace zelmor
