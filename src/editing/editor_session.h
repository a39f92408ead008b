#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

#include "animation/obj_animations.h"
#include "editing/change_events.h"
#include "editing/history.h"
#include "editing/selection.h"
#include "scene/class_registry.h"
#include "settings/language_doc.h"
#include "settings/options_state.h"
#include "world/editing_state.h"
#include "world/main_scene.h"
#include "world/naming.h"

namespace zelmor {

// A node of the animation window's tree: an animation (Frame -1) or one of its frames; none
// when Animation is -1.
struct AnimationNode {
  int Animation = -1;
  int Frame = -1;
  bool IsFrame() const { return Frame >= 0; }
  // The frame the node stands for: an animation node stands for its frame 0.
  int FrameIndex() const { return Frame < 0 ? 0 : Frame; }
  friend bool operator==(const AnimationNode&, const AnimationNode&) = default;
};

// Animation states kept outside the model (by undo steps): they forget objects that leave the
// world for good, as the model does.
class HeldStates {
 public:
  virtual ~HeldStates() = default;
  virtual void Forget(const std::unordered_set<const TGLBaseSceneObject*>& objects) = 0;
};

// Everything the editor edits and what the commands share: the scene, the editing state, the
// selection, the animations, the history, the options and the language texts. The main window
// owns one; a test builds a fresh one and runs any command on it.
class EditorSession {
 public:
  explicit EditorSession(SoundOutput* sound = nullptr);
  ~EditorSession();
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

  // The rest of the program reads what the session holds; src/editing writes it (through
  // editing/session_writes.h) and announces each change.
  const MainScene& Scene() const { return scene_; }
  const TGLBaseSceneObject& World() const { return scene_.World(); }
  const EditingState& State() const { return state_; }
  const Selection& Selected() const { return selection_; }
  const TObjAnimations& Animations() const { return animations_; }
  // The names borne in the world, kept by the world edits.
  const NameIndex& Names() const { return CurrentNames(); }
  const ClassRegistry& Classes() const { return classes_; }
  History& Undo() { return history_; }
  const History& Undo() const { return history_; }
  ChangeEvents& Events() { return events_; }

  // How the world is looked at, not part of it: the views move the cameras and switch the grid
  // without an undo step.
  SceneView View() { return SceneView(scene_); }
  // The mouse and keys as the views and the frame loop last saw them.
  ViewInput& Input() { return input_; }
  const ViewInput& Input() const { return input_; }
  // Where the animations' sounds go (speakers, a recording); must outlive its use.
  void SetSoundOutput(SoundOutput* sound) { animations_.SetSoundOutput(sound); }
  SoundOutput& Sound() const { return animations_.Sound(); }

  OptionsState Options;
  LanguageDoc Language;
  // The texts commands show; the language file unless a caller puts others (tests).
  const Texts& Text() const { return texts_ ? *texts_ : Language; }
  void SetTexts(const Texts* texts) { texts_ = texts; }

  // The world's file after an open or a save as; empty for a new world.
  std::filesystem::path CurrentFile;
  std::string VersionText = "0.9";
  // The folder the open and import dialogs start in while a tutorial runs; empty otherwise.
  std::filesystem::path TutorialDataFolder;
  // Shows or hides the hourglass (the editor's cursor); none in batch runs and tests.
  std::function<void(bool)> ShowBusyCursor;

  // The editing context (GroupeCourant) becomes the object, announced.
  void SetGroupeCourant(TGLBaseSceneObject& group);
  // The world was replaced wholesale (new, open): names counted afresh, listeners told.
  void WorldReplaced();
  // Objects that leave the world for good: their animation states go first.
  void Discard(const std::unordered_set<const TGLBaseSceneObject*>& objects);
  bool IsModified() const { return history_.IsModified(); }

  // Actuel: the node the animation window works on; moved by the window's selection and by
  // the animation commands, announced, never an undo step of its own.
  const AnimationNode& Actuel() const { return actuel_; }
  void SetActuel(AnimationNode node);
  void Hold(HeldStates& held) { held_.insert(&held); }
  void Release(HeldStates& held) { held_.erase(&held); }

 private:
  friend class SessionWrites;
  // The index of a replaced world is made at its first use: a large world's first picture does
  // not wait for it.
  NameIndex& CurrentNames() const;

  ChangeEvents events_;
  MainScene scene_;
  EditingState state_;
  ViewInput input_;
  mutable NameIndex names_;
  mutable bool namesStale_ = false;
  std::unique_ptr<ChangeListener> follower_;
  std::unique_ptr<ChangeListener> context_;
  Selection selection_;
  TObjAnimations animations_;
  ClassRegistry classes_;
  const Texts* texts_ = nullptr;
  AnimationNode actuel_;
  std::unordered_set<HeldStates*> held_;
  // Last: its steps hold objects whose animation states are forgotten when they go.
  History history_;
};

}  // namespace zelmor
