#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "animation/obj_animations.h"
#include "editing/editor_session.h"

namespace zelmor {

class Dialogs;

// The commands of the animation window. They work on the window's current node
// (EditorSession::Actuel) and do nothing when it does not fit; each change is one undo
// step that also puts the current node back. Frames are captured from the world as it stands.

// A "Nouvelle Animation" (numbered when taken) with one frame; its frame becomes current.
void NouvelleAnimation(EditorSession& session);
// A frame appended to the current animation (a new animation first when there is none).
void AjouteFrame(EditorSession& session);
// The current frame captures the world again; its duration is kept.
void MetAJourFrame(EditorSession& session);
// The next-animation dialog; OK sets the current animation's Suivante.
void ChoisirSuivante(EditorSession& session, Dialogs& dialogs);
// Inverts the current animation's Loop.
void EnBoucle(EditorSession& session);
// The sound chooser: a WAV file's bytes become the current animation's sound, starting at the
// current frame. A file that is not a WAV sound gets its message and changes nothing.
void ChoisirUnSon(EditorSession& session, Dialogs& dialogs, const std::string& title);
void SupprimerLeSon(EditorSession& session, Dialogs& dialogs);
// The duration dialog for the current frame.
void ChoisirDuree(EditorSession& session, Dialogs& dialogs);
// Deletes the current frame or animation after confirmation; the last frame of an animation is
// kept (the question is asked all the same).
void Supprimer(EditorSession& session, Dialogs& dialogs);
void SupprimeTout(EditorSession& session, Dialogs& dialogs);
// The current animation's name := the first 20 characters of the text (animation nodes only).
void RenommeAnimation(EditorSession& session, std::string_view text);
// Drops the current node on another: a frame moves before the target frame (or to the end of a
// target animation), an animation moves to the target's place. True when something moved.
bool DeposeNoeud(EditorSession& session, AnimationNode target);
// The user selected a node: it becomes current and, while editing, the world shows its frame
// (and its sound starts on the sound frame). While playing, an animation node makes playback
// jump to that animation; a frame node changes nothing. Never an undo step.
void SelectionneNoeud(EditorSession& session, AnimationNode node, bool playing);

// Playback: the window's play and stop buttons and the frame loop's tick write the player only
// through these. Play compacts the frames and starts the current frame at the next tick.
void DemarreLecture(EditorSession& session);
// Stop: full frames again; the world stays where the last tick left it.
void ArreteLecture(EditorSession& session);
// Whether the animation window plays. Its play and stop buttons, its closing and a rebuild of its
// tree change it only through PlayStop; the frame loop advances the player while it runs.
class AnimationPlayback {
 public:
  bool Playing() const { return playing_; }
  // Play or stop, as one busy step: play compacts the frames (DemarreLecture), stop expands them
  // again (ArreteLecture). Playback already so changes nothing, but the window is told all the
  // same, so its buttons show the state whichever was clicked.
  void PlayStop(EditorSession& session, bool play);
  // The window that shows the state; told after each PlayStop whether playback changed. One at a
  // time; an empty one stops the telling.
  void Listen(std::function<void(bool changed)> shown) { shown_ = std::move(shown); }

 private:
  bool playing_ = false;
  std::function<void(bool)> shown_;
};
// The speed bar: every animation plays at this speed from now on.
void ChangeVitesseLecture(EditorSession& session, float speed);
// One tick at `now` seconds (the frame loop's clock); a tick that moved the world announces its
// objects as changed. The position reached.
TObjActuel AvanceLecture(EditorSession& session, double now);

// Where a right click in the animation window's tree fell: on no node (or right of a node's
// text, or on a node that is not the current one), on the current node's image or text, or in
// its row beside them.
enum class PopupPlace { kOutside, kOnCurrentNode, kBesideCurrentNode };
// The items the window's pop-up enables there (the rest are greyed), and the loop item's mark.
struct AnimationPopupItems {
  bool newAnimation = false;
  bool addFrame = false;
  bool updateFrame = false;
  bool next = false;
  bool loop = false;
  bool loopChecked = false;
  bool sound = false;
  bool removeSound = false;
  bool duration = false;
  bool remove = false;
  friend bool operator==(const AnimationPopupItems&, const AnimationPopupItems&) = default;
};
// The pop-up's rules: outside the nodes only a new animation; on an animation its frames, next,
// loop and deletion; on a frame its update, sound, duration and deletion, and taking the sound
// away on the sound frame.
AnimationPopupItems AnimationPopup(const EditorSession& session, PopupPlace place,
                                   AnimationNode node);

// The node is a node of the model.
bool ValidNode(const TObjAnimations& model, AnimationNode node);
// Seconds from the start of the animation to the frame, at the animation's speed.
double FrameTime(const TObjAnimations& model, int animation, int frame);

}  // namespace zelmor
