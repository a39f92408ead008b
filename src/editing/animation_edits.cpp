/*
 * Implements the recorded edits of the animation model. Each free function makes its change at
 * once, through a static PutInto, TakeFrom or Move helper or a Swap, and then records an Edit in
 * the session's undo history that can reverse and repeat it. Every change reaches the model
 * through Model, which expands it first, and each change tells the session's listeners through
 * Events. Edits that keep animations or frames outside the model derive from HoldingEdit, so the
 * session can make them Forget states of discarded objects. AnimationStep wraps a command in a
 * transaction bracketed by two CursorEdits, so undo and redo also restore the current node.
 */
#include "editing/animation_edits.h"
#include "editing/session_writes.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "animation/index_moves.h"
#include "animation/obj_animations.h"

namespace zelmor {

// Copies exactly the five fields FieldsEdit swaps. Frames and Vitesse stay out, so neither Of nor
// ApplyTo ever touches them.
AnimationFields AnimationFields::Of(const TObjAnimation& a) {
  return {a.Nom, a.Loop, a.Suivante, a.NumFrameSon, a.FichierSon};
}

void AnimationFields::ApplyTo(TObjAnimation& a) const {
  a.Nom = Nom;
  a.Loop = Loop;
  a.Suivante = Suivante;
  a.NumFrameSon = NumFrameSon;
  a.FichierSon = FichierSon;
}

namespace {

std::size_t Index(int i) {
  return static_cast<std::size_t>(i);
}

// Moves one element and shifts the ones between. For ABCDE, from 1 to 3 rotates B,C,D into C,D,B,
// giving ACDBE. From 3 to 1 rotates B,C,D into D,B,C, giving ADBCE. Equal indices leave the vector
// as it is.
template <class T>
void MoveWithin(std::vector<T>& items, std::size_t from, std::size_t to) {
  const auto at = [&](std::size_t i) { return items.begin() + static_cast<std::ptrdiff_t>(i); };
  if (from < to)
    std::rotate(at(from), at(from + 1), at(to + 1));
  else if (to < from)
    std::rotate(at(to), at(from), at(from + 1));
}

// A size estimate for the history's Bytes: the frame itself plus one TObjSimple per state that
// StateCount reports.
std::size_t FrameBytes(const TObjFrame& frame) {
  return sizeof(TObjFrame) + frame.StateCount() * sizeof(TObjSimple);
}

std::size_t AnimationBytes(const TObjAnimation& a) {
  // Counts the string lengths as well as the struct and every frame.
  std::size_t n = sizeof(TObjAnimation) + a.FichierSon.size() + a.Nom.size();
  for (const TObjFrame& f : a.Frames) n += FrameBytes(f);
  return n;
}

// Drops states bound to the objects from every frame of an animation the history holds.
void ForgetIn(TObjAnimation& a, const std::unordered_set<const TGLBaseSceneObject*>& objects) {
  for (TObjFrame& f : a.Frames) f.ForgetObjects(objects);
}

// Edits must find full frames: a frame put among compacted ones would not fit its neighbours.
TObjAnimations& Model(EditorSession& session) {
  // Write gives the writable model. Expand runs on every call before any index is used.
  TObjAnimations& model = Write(session).Animations();
  model.Expand();
  return model;
}

// An edit that keeps states outside the model while it is undone or done, registered with the
// session so that discarded objects leave them too.
class HoldingEdit : public Edit, public HeldStates {
 public:
  // The constructor registers with Hold and the destructor Releases. Copies are deleted so each
  // Hold is matched by exactly one Release.
  explicit HoldingEdit(EditorSession& session) : session_(session) { session_.Hold(*this); }
  ~HoldingEdit() override { session_.Release(*this); }
  HoldingEdit(const HoldingEdit&) = delete;
  HoldingEdit& operator=(const HoldingEdit&) = delete;

 protected:
  EditorSession& session_;
};

// An animation in the model or held by the edit: Put inserts it, Take removes it. The speed is
// a setting: an animation put back plays at the present speed when it was changed meanwhile.
class AnimationPresenceEdit : public HoldingEdit {
 public:
  // held is empty for an insertion, whose animation is still in the model, and holds the taken
  // animation for a removal. current is the model's Current before the change. speed_ starts as
  // the speed at recording time.
  AnimationPresenceEdit(EditorSession& session, int index, bool inserted,
                        std::optional<TObjAnimation> held, int current)
      : HoldingEdit(session),
        index_(index),
        inserted_(inserted),
        held_(std::move(held)),
        current_(current),
        speed_(Write(session).Animations().Vitesse) {}
  // An insertion is undone by taking the animation out, and a removal by putting it back.
  void Undo() override { inserted_ ? Take() : Put(); }
  void Redo() override { inserted_ ? Put() : Take(); }
  std::size_t Bytes() const override {
    return sizeof(*this) + (held_ ? AnimationBytes(*held_) : 0);
  }
  void Forget(const std::unordered_set<const TGLBaseSceneObject*>& objects) override {
    if (held_) ForgetIn(*held_, objects);
  }

  // If Current was not valid before the insert, for instance -1 on an empty model, the new
  // animation becomes current. A valid Current is not shifted.
  static void PutInto(EditorSession& session, int index, TObjAnimation animation) {
    TObjAnimations& model = Model(session);
    model.Animations.insert(model.Animations.begin() + index, std::move(animation));
    if (!model.ValidAnimation(model.Current)) model.Current = index;
    session.Events().AnimationInserted(index);
  }
  // Current is only checked, never shifted. With 3 animations and Current 2, taking index 0 leaves
  // 2 animations, so Current falls back to 0. When none remain it becomes -1.
  static TObjAnimation TakeFrom(EditorSession& session, int index) {
    TObjAnimations& model = Model(session);
    TObjAnimation taken = std::move(model.Animations[Index(index)]);
    model.Animations.erase(model.Animations.begin() + index);
    if (!model.ValidAnimation(model.Current)) model.Current = model.Count() > 0 ? 0 : -1;
    session.Events().AnimationRemoved(index);
    return taken;
  }

 private:
  // If the speed changed since the animation was taken out, the held animation takes the present
  // speed before it is put back.
  void Put() {
    const int before = Write(session_).Animations().Current;
    if (Write(session_).Animations().Vitesse != speed_)
      held_->Vitesse = Write(session_).Animations().Vitesse;
    PutInto(session_, index_, std::move(*held_));
    held_.reset();
    RestoreCurrent(before);
  }
  // Records the speed after the take, which the next Put compares against.
  void Take() {
    const int before = Write(session_).Animations().Current;
    held_ = TakeFrom(session_, index_);
    speed_ = Write(session_).Animations().Vitesse;
    RestoreCurrent(before);
  }
  // The player stands where it stood before the edit was last done or undone.
  void RestoreCurrent(int before) {
    TObjAnimations& model = Write(session_).Animations();
    model.Current = model.ValidAnimation(current_) ? current_ : (model.Count() > 0 ? 0 : -1);
    current_ = before;
  }

  int index_;
  bool inserted_;
  // Empty while the animation is in the model.
  std::optional<TObjAnimation> held_;
  int current_;
  // The player's speed when the held animation was taken out.
  float speed_;
};

// Holds no data. Undo runs the same Move with from and to exchanged.
class AnimationMoveEdit : public Edit {
 public:
  AnimationMoveEdit(EditorSession& session, int from, int to)
      : session_(session), from_(from), to_(to) {}
  void Undo() override { Move(session_, to_, from_); }
  void Redo() override { Move(session_, from_, to_); }
  std::size_t Bytes() const override { return sizeof(*this); }

  static void Move(EditorSession& session, int from, int to) {
    TObjAnimations& model = Model(session);
    // The player stays on the animation it was on.
    if (model.ValidAnimation(model.Current))
      model.Current = IndexAfterMove(model.Current, from, to);
    // Current is remapped before the vector changes, while from and to still name the old
    // positions.
    MoveWithin(model.Animations, Index(from), Index(to));
    session.Events().AnimationMoved(from, to);
  }

 private:
  EditorSession& session_;
  int from_, to_;
};

// Swaps the animation's fields with the ones it holds: undo and redo alike.
class FieldsEdit : public Edit {
 public:
  // other_ holds the fields not in the model. SetAnimationFields builds this edit with the new
  // fields and swaps once, which leaves the old fields in other_.
  FieldsEdit(EditorSession& session, int index, AnimationFields other)
      : session_(session), index_(index), other_(std::move(other)) {}
  void Undo() override { Swap(); }
  void Redo() override { Swap(); }
  std::size_t Bytes() const override { return sizeof(*this) + other_.FichierSon.size(); }

  void Swap() {
    TObjAnimation& a = Model(session_).Animations[Index(index_)];
    AnimationFields now = AnimationFields::Of(a);
    other_.ApplyTo(a);
    other_ = std::move(now);
    session_.Events().AnimationEdited(index_);
  }

 private:
  EditorSession& session_;
  int index_;
  AnimationFields other_;
};

// Follows the pattern of AnimationPresenceEdit but keeps no current animation or speed. The
// frame's place is the pair of animation and frame index.
class FramePresenceEdit : public HoldingEdit {
 public:
  FramePresenceEdit(EditorSession& session, int animation, int index, bool inserted,
                    std::optional<TObjFrame> held)
      : HoldingEdit(session),
        animation_(animation),
        index_(index),
        inserted_(inserted),
        held_(std::move(held)) {}
  void Undo() override { inserted_ ? Take() : Put(); }
  void Redo() override { inserted_ ? Put() : Take(); }
  std::size_t Bytes() const override { return sizeof(*this) + (held_ ? FrameBytes(*held_) : 0); }
  void Forget(const std::unordered_set<const TGLBaseSceneObject*>& objects) override {
    if (held_) held_->ForgetObjects(objects);
  }

  static void PutInto(EditorSession& session, int animation, int index, TObjFrame frame) {
    auto& frames = Model(session).Animations[Index(animation)].Frames;
    frames.insert(frames.begin() + index, std::move(frame));
    session.Events().FrameInserted(animation, index);
  }
  static TObjFrame TakeFrom(EditorSession& session, int animation, int index) {
    TObjAnimation& a = Model(session).Animations[Index(animation)];
    TObjFrame taken = std::move(a.Frames[Index(index)]);
    a.Frames.erase(a.Frames.begin() + index);
    // With 3 frames and CurrentFrame 2, removing any frame leaves index 2 past the end, so
    // CurrentFrame resets to 0.
    if (!a.ValidFrame(a.CurrentFrame)) a.CurrentFrame = 0;
    session.Events().FrameRemoved(animation, index);
    return taken;
  }

 private:
  void Put() {
    PutInto(session_, animation_, index_, std::move(*held_));
    held_.reset();
  }
  void Take() { held_ = TakeFrom(session_, animation_, index_); }

  int animation_, index_;
  bool inserted_;
  std::optional<TObjFrame> held_;
};

// Follows the swap-once pattern of FieldsEdit, but for a whole frame. other_ starts as the new
// frame and holds the old one after SetFrame's first Swap.
class FrameSwapEdit : public HoldingEdit {
 public:
  FrameSwapEdit(EditorSession& session, int animation, int index, TObjFrame other)
      : HoldingEdit(session), animation_(animation), index_(index), other_(std::move(other)) {}
  void Undo() override { Swap(); }
  void Redo() override { Swap(); }
  std::size_t Bytes() const override { return sizeof(*this) + FrameBytes(other_); }
  void Forget(const std::unordered_set<const TGLBaseSceneObject*>& objects) override {
    other_.ForgetObjects(objects);
  }

  void Swap() {
    std::swap(Model(session_).Animations[Index(animation_)].Frames[Index(index_)], other_);
    session_.Events().FrameEdited(animation_, index_);
  }

 private:
  int animation_, index_;
  TObjFrame other_;
};

// Everything the model's Clear takes away, held while the model is cleared. Clearing sets the
// speed back to 1; a speed the user set after a swap stays, and the animations put back take it.
class ClearEdit : public HoldingEdit {
 public:
  // The members start as an empty model would be after Clear: no animations, speed 1, Current -1,
  // not compacted. The first Swap puts that into the model and keeps the model's contents.
  explicit ClearEdit(EditorSession& session) : HoldingEdit(session) {}
  void Undo() override { Swap(); }
  void Redo() override { Swap(); }
  std::size_t Bytes() const override {
    std::size_t n = sizeof(*this) + FrameBytes(base_);
    for (const TObjAnimation& a : animations_) n += AnimationBytes(a);
    return n;
  }
  void Forget(const std::unordered_set<const TGLBaseSceneObject*>& objects) override {
    for (TObjAnimation& a : animations_) ForgetIn(a, objects);
    base_.ForgetObjects(objects);
  }

  // Sounds are stopped before the animations that play them leave the model.
  void Swap() {
    TObjAnimations& model = Write(session_).Animations();
    model.Sound().StopAll();
    // speedAfter_ is empty on the first swap. Example: a clear sets speed 1, and the user then
    // sets 3. On undo, 3 differs from 1, so vitesse_ and the held animations take 3, and the
    // restored model keeps speed 3.
    const bool speedSet = speedAfter_ && model.Vitesse != *speedAfter_;
    if (speedSet) {
      vitesse_ = model.Vitesse;
      for (TObjAnimation& a : animations_) a.Vitesse = model.Vitesse;
    }
    speedAfter_ = vitesse_;
    std::swap(model.Animations, animations_);
    std::swap(model.Base, base_);
    std::swap(model.Vitesse, vitesse_);
    std::swap(model.Current, current_);
    std::swap(model.Compacted, compacted_);
    // Names, FrameStart and Applied are reset on every swap, not exchanged.
    model.Names.clear();
    model.FrameStart = 0.0;
    model.Applied = 0.0f;
    session_.Events().AnimationsChanged();
  }

 private:
  std::vector<TObjAnimation> animations_;
  TObjFrame base_;
  float vitesse_ = 1.0f;
  // The model's speed right after the last swap.
  std::optional<float> speedAfter_;
  int current_ = -1;
  bool compacted_ = false;
};

// The current node before the step (put back by undo, which runs it last) or after it (put
// forward by redo, which runs it last).
class CursorEdit : public Edit {
 public:
  // AnimationStep records one CursorEdit with onUndo true when it opens and one with false when it
  // closes. Each does nothing in the other direction.
  CursorEdit(EditorSession& session, AnimationNode node, bool onUndo)
      : session_(session), node_(node), onUndo_(onUndo) {}
  void Undo() override {
    if (onUndo_) session_.SetActuel(node_);
  }
  void Redo() override {
    if (!onUndo_) session_.SetActuel(node_);
  }
  std::size_t Bytes() const override { return sizeof(*this); }

 private:
  EditorSession& session_;
  AnimationNode node_;
  bool onUndo_;
};

}  // namespace

void InsertAnimation(EditorSession& session, int index, TObjAnimation animation) {
  // Current is read before the insert so the edit can restore it.
  const int current = Write(session).Animations().Current;
  AnimationPresenceEdit::PutInto(session, index, std::move(animation));
  session.Undo().Record(
      std::make_unique<AnimationPresenceEdit>(session, index, true, std::nullopt, current));
}

void RemoveAnimation(EditorSession& session, int index) {
  const int current = Write(session).Animations().Current;
  TObjAnimation taken = AnimationPresenceEdit::TakeFrom(session, index);
  session.Undo().Record(
      std::make_unique<AnimationPresenceEdit>(session, index, false, std::move(taken), current));
}

void MoveAnimation(EditorSession& session, int from, int to) {
  // Moving to the same place records nothing.
  if (from == to) return;
  AnimationMoveEdit::Move(session, from, to);
  session.Undo().Record(std::make_unique<AnimationMoveEdit>(session, from, to));
}

void SetAnimationFields(EditorSession& session, int index, const AnimationFields& fields) {
  // Fields equal to the present ones record nothing.
  if (AnimationFields::Of(Write(session).Animations().Animations[Index(index)]) == fields) return;
  auto edit = std::make_unique<FieldsEdit>(session, index, fields);
  edit->Swap();
  session.Undo().Record(std::move(edit));
}

void InsertFrame(EditorSession& session, int animation, int index, TObjFrame frame) {
  FramePresenceEdit::PutInto(session, animation, index, std::move(frame));
  session.Undo().Record(
      std::make_unique<FramePresenceEdit>(session, animation, index, true, std::nullopt));
}

void RemoveFrame(EditorSession& session, int animation, int index) {
  TObjFrame taken = FramePresenceEdit::TakeFrom(session, animation, index);
  session.Undo().Record(
      std::make_unique<FramePresenceEdit>(session, animation, index, false, std::move(taken)));
}

void SetFrame(EditorSession& session, int animation, int index, TObjFrame frame) {
  auto edit = std::make_unique<FrameSwapEdit>(session, animation, index, std::move(frame));
  edit->Swap();
  session.Undo().Record(std::move(edit));
}

void ClearAnimations(EditorSession& session) {
  auto edit = std::make_unique<ClearEdit>(session);
  edit->Swap();
  session.Undo().Record(std::move(edit));
}

// Each child of the world adds its state through AddObject, in child order.
TObjFrame CaptureWorld(EditorSession& session, int duree) {
  TObjFrame frame;
  frame.Duree = duree;
  frame.Components.reserve(Write(session).World().Children().size());
  for (const auto& child : Write(session).World().Children()) frame.AddObject(*child);
  return frame;
}

AnimationStep::AnimationStep(EditorSession& session, std::string name)
    : session_(session),
      transaction_(session.Undo(), std::move(name)),
      exceptions_(std::uncaught_exceptions()) {
  session_.Undo().Record(std::make_unique<CursorEdit>(session_, session_.Actuel(), true));
}

AnimationStep::~AnimationStep() {
  // The closing CursorEdit is recorded only while the transaction is open and no new exception is
  // unwinding. A step constructed with 0 uncaught exceptions sees 1 if an exception passes through
  // it, and then records nothing.
  if (transaction_.Open() && std::uncaught_exceptions() <= exceptions_)
    session_.Undo().Record(std::make_unique<CursorEdit>(session_, session_.Actuel(), false));
}

}  // namespace zelmor
