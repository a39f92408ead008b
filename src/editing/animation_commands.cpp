/*
 * Carries out the animation window's commands on the session's animations, reached for writing
 * through Write(session). Each editing command first checks the current node through
 * CurrentAnimation or CurrentFrame and returns quietly when it does not fit. Any question is asked
 * under a BusyGuard before an AnimationStep is opened, so a cancelled or unchanged answer returns
 * with no step. The edit itself goes through SetAnimationFields, InsertFrame, RemoveFrame,
 * MoveAnimation and the like, and ends with step.Select naming the node to make current. Playback
 * runs in order DemarreLecture, then AvanceLecture once per tick, then ArreteLecture, with
 * AnimationPlayback keeping the playing flag.
 */
#include "editing/animation_commands.h"
#include "editing/session_writes.h"

#include <algorithm>

#include "animation/animation_names.h"
#include "animation/index_moves.h"
#include "animation/wav_check.h"
#include "base/file_error.h"
#include "editing/animation_edits.h"
#include "editing/busy_guard.h"
#include "settings/language_texts.h"
#include "world/dialogs.h"

namespace zelmor {

namespace {

// The undo step's label: the text found at `key`, with its ampersands removed.
std::string StepName(const EditorSession& session, std::string_view key) {
  return StripAmpersands(session.Text().TextAtPath(key));
}

// Writable access to the animation at `index`; the index is not checked here, so callers pass one
// already validated.
TObjAnimation& At(EditorSession& session, int index) {
  return Write(session).Animations().Animations[static_cast<std::size_t>(index)];
}

// The current node's animation, or -1.
int CurrentAnimation(const EditorSession& session) {
  const int a = session.Actuel().Animation;
  return session.Animations().ValidAnimation(a) ? a : -1;
}

// The current node's frame within a valid animation, or -1.
int CurrentFrame(EditorSession& session) {
  const int a = CurrentAnimation(session);
  if (a < 0) return -1;
  // The node's frame index counts only when the animation has that frame; any other value gives
  // -1.
  const int f = session.Actuel().FrameIndex();
  return At(session, a).ValidFrame(f) ? f : -1;
}

// The index is taken before the insertion, so it is the new animation's place at the end; it
// becomes the model's Current and its only frame, 0, is selected.
void AddNewAnimation(EditorSession& session, AnimationStep& step) {
  TObjAnimations& model = Write(session).Animations();
  TObjAnimation animation;
  animation.Nom = model.UniqueName("Nouvelle Animation");
  animation.Vitesse = model.Vitesse;
  animation.Frames.push_back(CaptureWorld(session));
  const int index = model.Count();
  InsertAnimation(session, index, std::move(animation));
  model.Current = index;
  step.Select({index, 0});
}

// The world's objects were moved by the player: the views draw them again.
void WorldMoved(EditorSession& session) {
  // Every child of the world is announced, not just the ones a frame touched.
  std::vector<TGLBaseSceneObject*> objects;
  objects.reserve(Write(session).World().Children().size());
  for (const auto& child : Write(session).World().Children()) objects.push_back(child.get());
  session.Events().ObjectsChanged(objects);
}

}  // namespace

AnimationPopupItems AnimationPopup(const EditorSession& session, PopupPlace place,
                                   AnimationNode node) {
  AnimationPopupItems items;
  // Outside any node only a new animation is offered; beside the current node nothing at all.
  if (place == PopupPlace::kOutside) {
    items.newAnimation = true;
    return items;
  }
  if (place == PopupPlace::kBesideCurrentNode) return items;
  const TObjAnimations& model = session.Animations();
  const TObjAnimation* animation = model.ValidAnimation(node.Animation)
                                       ? &model.Animations[static_cast<std::size_t>(node.Animation)]
                                       : nullptr;
  // A null `animation` (invalid index) leaves loopChecked and removeSound false.
  items.remove = true;
  if (!node.IsFrame()) {
    items.addFrame = items.next = items.loop = true;
    items.loopChecked = animation && animation->Loop;
    return items;
  }
  items.updateFrame = items.sound = items.duration = true;
  // Taking the sound away is offered only on the frame the sound starts on.
  items.removeSound = animation && animation->NumFrameSon == node.Frame;
  return items;
}

bool ValidNode(const TObjAnimations& model, AnimationNode node) {
  if (!model.ValidAnimation(node.Animation)) return false;
  return !node.IsFrame() ||
         model.Animations[static_cast<std::size_t>(node.Animation)].ValidFrame(node.Frame);
}

double FrameTime(const TObjAnimations& model, int animation, int frame) {
  if (!model.ValidAnimation(animation)) return 0;
  const TObjAnimation& a = model.Animations[static_cast<std::size_t>(animation)];
  // Frame durations are in milliseconds. The sum stops at the first missing frame, so a `frame`
  // past the end counts every frame. Example: durations 200 and 300, frame 2, Vitesse 2 gives 500
  // ms, then 0.5 s, then 0.25 s.
  double ms = 0;
  for (int k = 0; k < frame && a.ValidFrame(k); ++k)
    ms += a.Frames[static_cast<std::size_t>(k)].Duree;
  // A speed of zero or less counts as 1.
  return ms / 1000.0 / (a.Vitesse > 0 ? a.Vitesse : 1.0);
}

void NouvelleAnimation(EditorSession& session) {
  AnimationStep step(session, StepName(session, "Animations\\NewAnimation"));
  AddNewAnimation(session, step);
}

void AjouteFrame(EditorSession& session) {
  AnimationStep step(session, StepName(session, "Animations\\AddFrame"));
  TObjAnimations& model = Write(session).Animations();
  // An empty model gets a whole new animation with one frame instead of a frame added.
  if (model.Count() == 0) {
    AddNewAnimation(session, step);
    return;
  }
  int a = CurrentAnimation(session);
  // Without a current animation, the model's Current is used, else animation 0, which exists since
  // Count is above zero here.
  if (a < 0) a = model.ValidAnimation(model.Current) ? model.Current : 0;
  // The frame count is the index the appended frame will have.
  const int f = static_cast<int>(At(session, a).Frames.size());
  InsertFrame(session, a, f, CaptureWorld(session));
  step.Select({a, f});
}

void MetAJourFrame(EditorSession& session) {
  const int f = CurrentFrame(session);
  if (f < 0) return;
  const int a = CurrentAnimation(session);
  AnimationStep step(session, StepName(session, "Animations\\UpdateFrame"));
  // The captured frame is given the old frame's Duree, so only the world's state changes.
  SetFrame(session, a, f, CaptureWorld(session, At(session, a).Frames[f].Duree));
}

void ChoisirSuivante(EditorSession& session, Dialogs& dialogs) {
  const int a = CurrentAnimation(session);
  if (a < 0) return;
  BusyGuard busy(session);
  TObjAnimations& model = Write(session).Animations();
  // Names are refreshed before they are copied into the request, so the list shows any renaming
  // done since.
  model.RefreshNames();
  const Texts& texts = session.Text();
  NextAnimationRequest request;
  request.caption = StripAmpersands(texts.TextAtPath("Animations\\ChooseNextAnimation"));
  request.names = model.Names;
  request.okText = texts.TextAtPath("Animations\\OK");
  request.cancelText = texts.TextAtPath("Animations\\Cancel");
  // An animation with no next one (-1) preselects the first entry.
  request.selected = std::max(At(session, a).Suivante, 0);
  const std::optional<int> chosen = dialogs.NextAnimation(request);
  // A cancel, a negative choice or the same next animation opens no step.
  if (!chosen || *chosen < 0 || *chosen == At(session, a).Suivante) return;
  AnimationStep step(session, request.caption);
  AnimationFields fields = AnimationFields::Of(At(session, a));
  fields.Suivante = *chosen;
  SetAnimationFields(session, a, fields);
}

void EnBoucle(EditorSession& session) {
  const int a = CurrentAnimation(session);
  if (a < 0) return;
  AnimationStep step(session, StepName(session, "Animations\\Loop"));
  AnimationFields fields = AnimationFields::Of(At(session, a));
  fields.Loop = !fields.Loop;
  SetAnimationFields(session, a, fields);
}

void ChoisirUnSon(EditorSession& session, Dialogs& dialogs, const std::string& title) {
  const int f = CurrentFrame(session);
  if (f < 0) return;
  const int a = CurrentAnimation(session);
  BusyGuard busy(session);
  const Texts& texts = session.Text();
  // An existing sound (NumFrameSon of 0 or more) must be confirmed away before the file dialog
  // opens.
  if (At(session, a).NumFrameSon >= 0 &&
      !dialogs.YesNo(texts.TextAtPath("Animations\\ReplaceSound")))
    return;
  FileDialogRequest request;
  request.title = StripAmpersands(title);
  request.filter = FilterText(texts, "Animations\\SoundFiles", "*.wav");
  request.defaultExtension = ".wav";
  request.initialFolder =
      session.TutorialDataFolder.empty() ? session.Options.FilesFolder : session.TutorialDataFolder;
  const auto file = dialogs.OpenFile(request);
  if (!file) return;
  std::string wav;
  try {
    wav = ReadWavFile(*file);
  } catch (const FileError& error) {
    dialogs.Message(error.what());
    return;
  }
  AnimationStep step(session, StepName(session, "Animations\\ChooseSound"));
  AnimationFields fields = AnimationFields::Of(At(session, a));
  fields.FichierSon = std::move(wav);
  // The sound starts on the current frame.
  fields.NumFrameSon = f;
  SetAnimationFields(session, a, fields);
}

void SupprimerLeSon(EditorSession& session, Dialogs& dialogs) {
  const int a = CurrentAnimation(session);
  // Without a sound there is nothing to ask.
  if (a < 0 || At(session, a).NumFrameSon < 0) return;
  BusyGuard busy(session);
  if (!dialogs.YesNo(session.Text().TextAtPath("Animations\\DeleteSound"))) return;
  AnimationStep step(session, StepName(session, "Undo\\DeleteSound"));
  AnimationFields fields = AnimationFields::Of(At(session, a));
  fields.FichierSon.clear();
  fields.NumFrameSon = -1;
  SetAnimationFields(session, a, fields);
}

void ChoisirDuree(EditorSession& session, Dialogs& dialogs) {
  const int f = CurrentFrame(session);
  if (f < 0) return;
  const int a = CurrentAnimation(session);
  BusyGuard busy(session);
  const std::string caption = StepName(session, "Animations\\FramesLength");
  const int before = At(session, a).Frames[static_cast<std::size_t>(f)].Duree;
  const std::optional<int> duree = dialogs.Duration(caption, before);
  // Cancelling or keeping the same duration opens no step.
  if (!duree || *duree == before) return;
  AnimationStep step(session, caption);
  TObjFrame frame = At(session, a).Frames[static_cast<std::size_t>(f)];
  frame.Duree = *duree;
  SetFrame(session, a, f, std::move(frame));
}

void Supprimer(EditorSession& session, Dialogs& dialogs) {
  const AnimationNode node = session.Actuel();
  if (!ValidNode(Write(session).Animations(), node)) return;
  BusyGuard busy(session);
  const Texts& texts = session.Text();
  const int a = node.Animation;
  if (node.IsFrame()) {
    // The question comes before the count check, so with a single frame the user confirms and
    // nothing is deleted.
    if (!dialogs.YesNo(texts.TextAtPath("Animations\\DeleteFrame"))) return;
    const int count = static_cast<int>(At(session, a).Frames.size());
    if (count <= 1) return;
    AnimationStep step(session, StepName(session, "Animations\\Delete"));
    AnimationFields fields = AnimationFields::Of(At(session, a));
    // Deleting the sound frame drops the sound; deleting an earlier frame moves the sound's index
    // down by one, so it stays on the same frame.
    if (node.Frame == fields.NumFrameSon) {
      fields.NumFrameSon = -1;
      fields.FichierSon.clear();
    } else if (node.Frame < fields.NumFrameSon) {
      --fields.NumFrameSon;
    }
    // The fields are written before the frame goes, both inside the same step.
    SetAnimationFields(session, a, fields);
    RemoveFrame(session, a, node.Frame);
    At(session, a).CurrentFrame = 0;
    // Keeps the same place, or the new last frame. Example: 3 frames, deleting frame 2 selects
    // frame 1; deleting frame 0 selects frame 0.
    step.Select({a, std::min(node.Frame, count - 2)});
    return;
  }
  if (!dialogs.YesNo(texts.TextAtPath("Animations\\DeleteAnimation"))) return;
  AnimationStep step(session, StepName(session, "Animations\\Delete"));
  TObjAnimations& model = Write(session).Animations();
  // The others keep following the animations they followed: the ones that followed this one
  // have none any more, and the places after it shift down.
  for (int i = 0; i < model.Count(); ++i) {
    const int next = At(session, i).Suivante;
    if (i == a || !model.ValidAnimation(next) || next < a) continue;
    AnimationFields fields = AnimationFields::Of(At(session, i));
    // Example: deleting animation 1 turns a Suivante of 1 into -1 and 3 into 2, while 0 stays.
    fields.Suivante = next == a ? -1 : next - 1;
    SetAnimationFields(session, i, fields);
  }
  RemoveAnimation(session, a);
  // After the deletion the first animation, if any, becomes current, starting at its first frame.
  model.Current = model.Count() > 0 ? 0 : -1;
  if (model.Count() > 0) model.Animations.front().CurrentFrame = 0;
  step.Select(model.Count() > 0 ? AnimationNode{0, -1} : AnimationNode{});
}

void SupprimeTout(EditorSession& session, Dialogs& dialogs) {
  BusyGuard busy(session);
  if (!dialogs.YesNo(session.Text().TextAtPath("Animations\\DeleteAll"))) return;
  // The question is asked even with no animations; then nothing happens.
  if (Write(session).Animations().Count() == 0) return;
  AnimationStep step(session, StepName(session, "Undo\\DeleteAll"));
  ClearAnimations(session);
  step.Select({});
}

void RenommeAnimation(EditorSession& session, std::string_view text) {
  const AnimationNode node = session.Actuel();
  if (node.IsFrame() || CurrentAnimation(session) < 0) return;
  AnimationFields fields = AnimationFields::Of(At(session, node.Animation));
  // The name is cut to kMaxAnimationName characters before the comparison, so a longer text whose
  // start matches changes nothing.
  fields.Nom = FirstCharacters(text, kMaxAnimationName);
  if (fields.Nom == At(session, node.Animation).Nom) return;
  BusyGuard busy(session);
  AnimationStep step(session, StepName(session, "Undo\\RenameAnimation"));
  SetAnimationFields(session, node.Animation, fields);
  // Refreshes the name list that the next-animation dialog copies.
  Write(session).Animations().RefreshNames();
}

bool DeposeNoeud(EditorSession& session, AnimationNode target) {
  TObjAnimations& model = Write(session).Animations();
  const AnimationNode source = session.Actuel();
  if (!ValidNode(model, source) || !ValidNode(model, target)) return false;
  const int sa = source.Animation;
  const int ta = target.Animation;
  // A frame target stands for its place; an animation target for the end of its frames.
  const int tf = target.IsFrame() ? target.Frame : static_cast<int>(At(session, ta).Frames.size());
  if (!source.IsFrame()) {
    // Dropping an animation on itself moves nothing.
    if (sa == ta) return false;
    AnimationStep step(session, StepName(session, "Undo\\MoveAnimation"));
    // Every Suivante keeps naming the animation it named, wherever that one now stands.
    for (int i = 0; i < model.Count(); ++i) {
      const int next = At(session, i).Suivante;
      // Only the Suivante values the move changes are written.
      if (!model.ValidAnimation(next) || IndexAfterMove(next, sa, ta) == next) continue;
      AnimationFields fields = AnimationFields::Of(At(session, i));
      fields.Suivante = IndexAfterMove(next, sa, ta);
      SetAnimationFields(session, i, fields);
    }
    MoveAnimation(session, sa, ta);
    step.Select({ta, -1});
    return true;
  }
  const int sf = source.Frame;
  if (sa == ta) {
    // The frame leaves its list before it is inserted again, so the last index is the furthest
    // place. Example: 4 frames, frame 1 dropped on its own animation gives tf 4, then to 3, the
    // end.
    const int to = std::min(tf, static_cast<int>(At(session, sa).Frames.size()) - 1);
    if (to == sf) return false;
    AnimationStep step(session, StepName(session, "Undo\\MoveFrame"));
    // The sound stays on its frame: it goes with a moved sound frame, and shifts with its
    // frame when another one moves across it.
    AnimationFields fields = AnimationFields::Of(At(session, sa));
    if (fields.NumFrameSon >= 0) fields.NumFrameSon = IndexAfterMove(fields.NumFrameSon, sf, to);
    SetAnimationFields(session, sa, fields);
    // Copied before RemoveFrame, which would otherwise leave nothing to insert.
    TObjFrame frame = At(session, sa).Frames[static_cast<std::size_t>(sf)];
    RemoveFrame(session, sa, sf);
    InsertFrame(session, sa, to, std::move(frame));
    step.Select({sa, to});
    return true;
  }
  AnimationStep step(session, StepName(session, "Undo\\MoveFrame"));
  // At most the target's frame count, which appends after its last frame.
  const int to = std::min(tf, static_cast<int>(At(session, ta).Frames.size()));
  AnimationFields from = AnimationFields::Of(At(session, sa));
  AnimationFields into = AnimationFields::Of(At(session, ta));
  // The target's sound stays on its frame, which the new one may push on.
  if (into.NumFrameSon >= to) ++into.NumFrameSon;
  if (sf == from.NumFrameSon) {
    // The sound frame takes the sound along.
    into.NumFrameSon = to;
    // The moved sound replaces any sound the target animation had.
    into.FichierSon = from.FichierSon;
    from.NumFrameSon = -1;
    from.FichierSon.clear();
  } else if (sf < from.NumFrameSon) {
    --from.NumFrameSon;
  }
  // The target's fields and frame go in before the source loses its frame, all in the same step.
  SetAnimationFields(session, ta, into);
  TObjFrame frame = At(session, sa).Frames[static_cast<std::size_t>(sf)];
  InsertFrame(session, ta, to, std::move(frame));
  SetAnimationFields(session, sa, from);
  RemoveFrame(session, sa, sf);
  // The source animation is shown again from its first frame.
  At(session, sa).CurrentFrame = 0;
  step.Select({ta, to});
  return true;
}

void SelectionneNoeud(EditorSession& session, AnimationNode node, bool playing) {
  TObjAnimations& model = Write(session).Animations();
  if (!ValidNode(model, node)) return;
  if (playing) {
    // While playing, a frame node changes nothing, not even the current node.
    if (node.IsFrame()) return;
    session.SetActuel(node);
    // Playback jumps only when another animation is chosen; the playing one goes on where it is.
    if (node.Animation != model.Current) {
      model.GoToFrame(node.Animation, 0);
      WorldMoved(session);
    }
    return;
  }
  session.SetActuel(node);
  // While editing, the world shows the chosen frame and is drawn again.
  model.GoToFrame(node.Animation, node.FrameIndex());
  WorldMoved(session);
}

void DemarreLecture(EditorSession& session) {
  TObjAnimations& model = Write(session).Animations();
  model.Compact();
  // A negative FrameStart makes the next tick start the current frame.
  model.FrameStart = -1;
}

void ArreteLecture(EditorSession& session) {
  Write(session).Animations().Expand();
}

void AnimationPlayback::PlayStop(EditorSession& session, bool play) {
  BusyGuard busy(session);
  const bool changed = play != playing_;
  if (changed) {
    playing_ = play;
    if (play)
      DemarreLecture(session);
    else
      ArreteLecture(session);
  }
  // The window is told even when nothing changed, so its buttons follow the state.
  if (shown_) shown_(changed);
}

void ChangeVitesseLecture(EditorSession& session, float speed) {
  Write(session).Animations().SetSpeed(speed);
}

TObjActuel AvanceLecture(EditorSession& session, double now) {
  TObjAnimations& model = Write(session).Animations();
  // The value before Advance is kept so that progress towards the next frame can be seen.
  const float applied = model.Applied;
  model.Advance(now);
  // A frame was shown (its start waits for the next tick), or the objects went further towards
  // the next one.
  if (model.FrameStart < 0 || model.Applied != applied) WorldMoved(session);
  // The player's position after this tick.
  return model.GetActuel();
}

}  // namespace zelmor
