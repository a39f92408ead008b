#pragma once

#include <string>

#include "animation/obj_animation.h"
#include "editing/editor_session.h"
#include "editing/history.h"

namespace zelmor {

// The only writers of the animation model besides the player. Each does the change on full
// (expanded) frames, tells the session's listeners and records its inverse in the history
// (joining the open transaction). Frame edits touch the frame list alone: what a command does
// to the animation's sound index goes through SetAnimationFields.

// What an animation holds besides its frames and its speed. The speed is the player's setting
// (the speed bar), not an edit: undo and redo leave it as the user last set it.
struct AnimationFields {
  std::string Nom;
  bool Loop = false;
  int Suivante = 0;
  int NumFrameSon = -1;
  std::string FichierSon;

  static AnimationFields Of(const TObjAnimation& animation);
  void ApplyTo(TObjAnimation& animation) const;
  friend bool operator==(const AnimationFields&, const AnimationFields&) = default;
};

void InsertAnimation(EditorSession& session, int index, TObjAnimation animation);
void RemoveAnimation(EditorSession& session, int index);
// Animation `from` moves to position `to`; the others shift.
void MoveAnimation(EditorSession& session, int from, int to);
void SetAnimationFields(EditorSession& session, int index, const AnimationFields& fields);
void InsertFrame(EditorSession& session, int animation, int index, TObjFrame frame);
void RemoveFrame(EditorSession& session, int animation, int index);
// The frame's states and duration.
void SetFrame(EditorSession& session, int animation, int index, TObjFrame frame);
// Every animation goes (the model's Clear); undo brings them all back.
void ClearAnimations(EditorSession& session);

// A frame capturing every child of the world, in order.
TObjFrame CaptureWorld(EditorSession& session, int duree = 1000);

// One undo step of the animation window: a transaction that also puts the window's current
// node back on undo and forward on redo. Open it only once the command is sure to change the
// model; `Select` moves the current node (the step keeps the last one).
class AnimationStep {
 public:
  AnimationStep(EditorSession& session, std::string name);
  ~AnimationStep();
  AnimationStep(const AnimationStep&) = delete;
  AnimationStep& operator=(const AnimationStep&) = delete;

  void Select(AnimationNode node) { session_.SetActuel(node); }
  void Rollback() { transaction_.Rollback(); }

 private:
  EditorSession& session_;
  Transaction transaction_;
  int exceptions_;
};

}  // namespace zelmor
