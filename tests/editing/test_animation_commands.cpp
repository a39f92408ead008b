#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "animation/animation_fixtures.h"
#include "editing/animation_commands.h"
#include "editing/animation_edits.h"
#include "editing/drag.h"
#include "editing/editor_session.h"
#include "editing/object_commands.h"
#include "editing/session_fixture.h"
#include "editing/session_writes.h"
#include "editing/world_edits.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace zelmor::test {
namespace {

TObjAnimation& Anim(EditorSession& s, int i) {
  return Write(s).Animations().Animations[static_cast<std::size_t>(i)];
}

// Moves an object so that the next capture differs from the last.
void Nudge(EditorSession& s, int child, float dx) {
  TGLBaseSceneObject& o = Write(s).World().Child(child);
  SetPlacement(s, o, MovedBy(o, {dx, 0, 0}));
}

// A world of a cube and a sphere, two animations: "Nouvelle Animation" with three frames (the
// cube at x = 0, 1, 2; the second of 300 ms) and its sound at frame 1, "Nouvelle Animation1"
// with one frame; the history then forgets how they were made.
void BuildTwoAnimations(EditorSession& s) {
  s.SetTexts(&CommandTexts());
  NouvelObjet(s, "mo_Cube");
  NouvelObjet(s, "mo_Sphere");
  Write(s).Selected().Clear();
  NouvelleAnimation(s);
  for (int k = 0; k < 2; ++k) {
    Nudge(s, 0, 1);
    AjouteFrame(s);
  }
  Anim(s, 0).Frames[1].Duree = 300;
  Anim(s, 0).SetSound(MakeWav(8, 's'), 1);
  NouvelleAnimation(s);
  s.Undo().Clear();
}

class AnimationCommands : public ::testing::Test {
 protected:
  AnimationCommands() { BuildTwoAnimations(session); }

  EditorSession session;
  ScriptedDialogs dialogs;
  TempDir dir;
};

TEST_F(AnimationCommands, NewAnimationsAreNumberedAndStartWithOneFrame) {
  EditorSession s;
  for (int i = 0; i < 3; ++i) NouvelleAnimation(s);
  ASSERT_EQ(Write(s).Animations().Count(), 3);
  EXPECT_EQ(Anim(s, 0).Nom, "Nouvelle Animation");
  EXPECT_EQ(Anim(s, 1).Nom, "Nouvelle Animation1");
  EXPECT_EQ(Anim(s, 2).Nom, "Nouvelle Animation2");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Anim(s, i).Frames.size(), 1u);
  EXPECT_EQ(s.Actuel(), (AnimationNode{2, 0}));
  EXPECT_EQ(s.Undo().UndoCount(), 3u);
}

TEST_F(AnimationCommands, AddFrameOnNoAnimationMakesOneThenAppendsToTheCurrentOne) {
  EditorSession s;
  NouvelObjet(s, "mo_Cube");
  AjouteFrame(s);
  ASSERT_EQ(Write(s).Animations().Count(), 1);
  EXPECT_EQ(Anim(s, 0).Nom, "Nouvelle Animation");
  EXPECT_EQ(Anim(s, 0).Frames.size(), 1u);
  Nudge(s, 0, 3);
  AjouteFrame(s);
  ASSERT_EQ(Anim(s, 0).Frames.size(), 2u);
  EXPECT_EQ(s.Actuel(), (AnimationNode{0, 1}));
  // Captured from the world as it stood.
  EXPECT_EQ(Anim(s, 0).Frames[0].Components[0].Position.x, 0.0f);
  EXPECT_EQ(Anim(s, 0).Frames[1].Components[0].Position.x, 3.0f);
  // The frame goes to the current node's animation, at its end.
  NouvelleAnimation(s);
  s.SetActuel({0, 0});
  AjouteFrame(s);
  EXPECT_EQ(Anim(s, 0).Frames.size(), 3u);
  EXPECT_EQ(Anim(s, 1).Frames.size(), 1u);
  EXPECT_EQ(s.Actuel(), (AnimationNode{0, 2}));
}

// Every command is one step; undo gives back the model's bytes and the current node, redo the
// command's.
TEST_F(AnimationCommands, EveryCommandUndoesAndRedoesExactly) {
  const std::filesystem::path wav = dir / "other.wav";
  WriteFile(wav, MakeWav(20, 'o'));
  struct Case {
    const char* name;
    AnimationNode node;
    std::function<void(EditorSession&, ScriptedDialogs&)> run;
    std::function<void(EditorSession&)> prepare = [](EditorSession&) {};
  };
  const std::vector<Case> cases = {
      {"new animation", {0, 1}, [](auto& s, auto&) { NouvelleAnimation(s); }},
      {"add frame", {0, 1}, [](auto& s, auto&) { AjouteFrame(s); }},
      {"update frame", {0, 0}, [](auto& s, auto&) { MetAJourFrame(s); }},
      {"next animation",
       {0, -1},
       [](auto& s, auto& d) {
         d.Queue(1);
         ChoisirSuivante(s, d);
       }},
      {"loop", {1, -1}, [](auto& s, auto&) { EnBoucle(s); }},
      {"choose sound",
       {0, 2},
       [&](auto& s, auto& d) {
         d.Queue(true);  // replace the sound it has
         d.Queue(wav);
         ChoisirUnSon(s, d, "&Choose");
       }},
      {"sound on another animation",
       {1, 0},
       [&](auto& s, auto& d) {
         d.Queue(wav);
         ChoisirUnSon(s, d, "Choose");
       }},
      {"delete sound",
       {0, 1},
       [](auto& s, auto& d) {
         d.Queue(true);
         SupprimerLeSon(s, d);
       }},
      {"duration",
       {0, 1},
       [](auto& s, auto& d) {
         d.Queue(250);
         ChoisirDuree(s, d);
       }},
      {"delete frame before the sound",
       {0, 0},
       [](auto& s, auto& d) {
         d.Queue(true);
         Supprimer(s, d);
       }},
      {"delete the sound frame",
       {0, 1},
       [](auto& s, auto& d) {
         d.Queue(true);
         Supprimer(s, d);
       }},
      {"delete animation",
       {1, -1},
       [](auto& s, auto& d) {
         d.Queue(true);
         Supprimer(s, d);
       },
       [](EditorSession& s) { Anim(s, 0).Suivante = 1; }},
      {"delete the first animation",
       {0, -1},
       [](auto& s, auto& d) {
         d.Queue(true);
         Supprimer(s, d);
       },
       [](EditorSession& s) { Anim(s, 1).Suivante = 1; }},
      {"delete all",
       {1, 0},
       [](auto& s, auto& d) {
         d.Queue(true);
         SupprimeTout(s, d);
       }},
      {"rename", {1, -1}, [](auto& s, auto&) { RenommeAnimation(s, "Walk"); }},
      {"drop frame within",
       {0, 0},
       [](auto& s, auto&) {
         DeposeNoeud(s, {0, 2});
       }},
      {"drop sound frame on another animation",
       {0, 1},
       [](auto& s, auto&) {
         DeposeNoeud(s, {1, -1});
       }},
      {"drop animation",
       {1, -1},
       [](auto& s, auto&) {
         DeposeNoeud(s, {0, 1});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorSession s;
    BuildTwoAnimations(s);
    c.prepare(s);
    s.SetActuel(c.node);
    const std::string before = WorldBytes(s);
    ScriptedDialogs d;
    c.run(s, d);
    EXPECT_TRUE(d.AllAnswered());
    const std::string after = WorldBytes(s);
    const AnimationNode node = s.Actuel();
    ASSERT_NE(after, before);
    ASSERT_EQ(s.Undo().UndoCount(), 1u);
    EXPECT_TRUE(ValidNode(Write(s).Animations(), node) || node.Animation < 0);
    s.Undo().Undo();
    EXPECT_EQ(WorldBytes(s), before);
    EXPECT_EQ(s.Actuel(), c.node);
    s.Undo().Redo();
    EXPECT_EQ(WorldBytes(s), after);
    EXPECT_EQ(s.Actuel(), node);
  }
}

TEST_F(AnimationCommands, AnsweringNoOrCancelChangesNothing) {
  const std::string before = WorldBytes(session);
  session.SetActuel({0, 1});
  dialogs.Queue(false);
  Supprimer(session, dialogs);
  dialogs.Queue(false);
  SupprimerLeSon(session, dialogs);
  dialogs.Queue(false);
  SupprimeTout(session, dialogs);
  dialogs.Queue(false);  // keep the sound it has
  ChoisirUnSon(session, dialogs, "Choose");
  dialogs.Queue(true);
  dialogs.Queue(ScriptedDialogs::Cancel{});
  ChoisirUnSon(session, dialogs, "Choose");
  session.SetActuel({0, -1});
  dialogs.Queue(ScriptedDialogs::Cancel{});
  ChoisirSuivante(session, dialogs);
  EXPECT_TRUE(dialogs.AllAnswered());
  EXPECT_EQ(WorldBytes(session), before);
  EXPECT_EQ(session.Undo().UndoCount(), 0u);
}

TEST_F(AnimationCommands, TheOnlyFrameIsAskedAboutAndKept) {
  session.SetActuel({1, 0});
  const std::string before = WorldBytes(session);
  dialogs.Queue(true);
  Supprimer(session, dialogs);
  ASSERT_EQ(dialogs.Asked().size(), 1u);
  EXPECT_EQ(dialogs.Asked()[0].kind, DialogKind::YesNo);
  EXPECT_EQ(Anim(session, 1).Frames.size(), 1u);
  EXPECT_EQ(WorldBytes(session), before);
  EXPECT_FALSE(session.Undo().CanUndo());
}

TEST_F(AnimationCommands, ASoundThatIsNotAWavGetsAMessageAndChangesNothing) {
  const std::filesystem::path bad = dir / "bad.wav";
  WriteFile(bad, "RIFF....AVI LIST");
  session.SetActuel({1, 0});
  const std::string before = WorldBytes(session);
  dialogs.Queue(bad);
  ChoisirUnSon(session, dialogs, "Choose");
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_NE(dialogs.Messages()[0].find("bad.wav"), std::string::npos);
  EXPECT_EQ(WorldBytes(session), before);
  EXPECT_FALSE(session.Undo().CanUndo());
  // The chooser asked for WAV files from the files folder.
  ASSERT_EQ(dialogs.FileRequests().size(), 1u);
  EXPECT_NE(dialogs.FileRequests()[0].filter.find("(*.wav)|*.wav"), std::string::npos);
  EXPECT_EQ(dialogs.FileRequests()[0].defaultExtension, ".wav");
}

TEST_F(AnimationCommands, RenameStoresTwentyCharacters) {
  session.SetActuel({1, -1});
  RenommeAnimation(session, "Une animation très longue");  // 25 characters
  EXPECT_EQ(Anim(session, 1).Nom, "Une animation très l");
  // A frame node is not renamed.
  session.SetActuel({0, 0});
  RenommeAnimation(session, "Other");
  EXPECT_EQ(Anim(session, 0).Nom, "Nouvelle Animation");
}

// Dropping does what the model's own MoveItem does, node for node.
TEST_F(AnimationCommands, DropsMoveAsTheModelMovesItems) {
  const std::vector<std::pair<AnimationNode, AnimationNode>> drops = {
      {{0, 0}, {0, 2}},  {{0, 2}, {0, 0}},  {{0, 1}, {0, 2}},  {{0, 0}, {0, -1}},
      {{0, 1}, {1, -1}}, {{0, 1}, {1, 0}},  {{0, 0}, {1, 0}},  {{0, 2}, {1, -1}},
      {{1, 0}, {0, 1}},  {{1, -1}, {0, 2}}, {{0, -1}, {1, 0}}, {{1, -1}, {0, -1}},
  };
  for (const auto& [source, target] : drops) {
    SCOPED_TRACE(testing::Message() << source.Animation << "," << source.Frame << " on "
                                    << target.Animation << "," << target.Frame);
    EditorSession a, b;
    BuildTwoAnimations(a);
    BuildTwoAnimations(b);
    a.SetActuel(source);
    DeposeNoeud(a, target);
    const int tf = target.Frame >= 0 ? target.Frame
                                     : static_cast<int>(Anim(b, target.Animation).Frames.size());
    Write(b).Animations().MoveItem(source.Animation, source.Frame < 0 ? 0 : source.Frame,
                                   source.Frame < 0 ? -1 : tf, target.Animation);
    EXPECT_EQ(WorldBytes(a), WorldBytes(b));
  }
}

// Four animations "A".."D" following each other in a ring (A -> C -> B -> D -> A); A has four
// frames of 100 to 400 ms with its sound on the 300 ms one, D two frames of 900 and 950 ms with
// its sound on the 950 ms one.
void BuildRing(EditorSession& s) {
  s.SetTexts(&CommandTexts());
  NouvelObjet(s, "mo_Cube");
  for (const char* name : {"A", "B", "C", "D"}) {
    NouvelleAnimation(s);
    s.SetActuel({Write(s).Animations().Count() - 1, -1});
    RenommeAnimation(s, name);
  }
  for (int k = 0; k < 3; ++k) {
    s.SetActuel({0, -1});
    AjouteFrame(s);
  }
  s.SetActuel({3, -1});
  AjouteFrame(s);
  for (int k = 0; k < 4; ++k) Anim(s, 0).Frames[static_cast<std::size_t>(k)].Duree = 100 * (k + 1);
  Anim(s, 3).Frames[0].Duree = 900;
  Anim(s, 3).Frames[1].Duree = 950;
  Anim(s, 0).SetSound(MakeWav(8, 'a'), 2);
  Anim(s, 3).SetSound(MakeWav(8, 'd'), 1);
  const int next[] = {2, 3, 1, 0};
  for (int i = 0; i < 4; ++i) Anim(s, i).Suivante = next[i];
  s.Undo().Clear();
}

// Each animation as its name, the name of the one that follows it ("-" for none) and the
// duration of its sound frame (0 without a sound): what must not change when others move.
std::vector<std::string> Links(EditorSession& s) {
  std::vector<std::string> links;
  for (const TObjAnimation& a : Write(s).Animations().Animations) {
    const std::string next =
        Write(s).Animations().ValidAnimation(a.Suivante) ? Anim(s, a.Suivante).Nom : "-";
    const int sound =
        a.ValidFrame(a.NumFrameSon) ? a.Frames[static_cast<std::size_t>(a.NumFrameSon)].Duree : 0;
    links.push_back(a.Nom + ">" + next + "~" + std::to_string(sound));
  }
  return links;
}

// Deleting, reordering and moving frames across a sound frame leave every next animation and
// every sound where they were; undo and redo give back the indexes exactly.
TEST(AnimationIndexes, NextAnimationsAndSoundsKeepPointingWhereTheyPointed) {
  struct Case {
    const char* name;
    AnimationNode node;
    std::function<void(EditorSession&, ScriptedDialogs&)> run;
    std::vector<std::string> links;
  };
  const auto drop = [](AnimationNode target) {
    return [target](EditorSession& s, ScriptedDialogs&) { ASSERT_TRUE(DeposeNoeud(s, target)); };
  };
  const auto remove = [](EditorSession& s, ScriptedDialogs& d) {
    d.Queue(true);
    Supprimer(s, d);
  };
  const std::vector<Case> cases = {
      {"delete B", {1, -1}, remove, {"A>C~300", "C>-~0", "D>A~950"}},
      {"delete A", {0, -1}, remove, {"B>D~0", "C>B~0", "D>-~950"}},
      {"delete D", {3, -1}, remove, {"A>C~300", "B>-~0", "C>B~0"}},
      {"A to the end", {0, -1}, drop({3, -1}), {"B>D~0", "C>B~0", "D>A~950", "A>C~300"}},
      {"D to the front", {3, -1}, drop({0, -1}), {"D>A~950", "A>C~300", "B>D~0", "C>B~0"}},
      {"B after C", {1, -1}, drop({2, -1}), {"A>C~300", "C>B~0", "B>D~0", "D>A~950"}},
      {"a frame across the sound", {0, 0}, drop({0, 3}), {"A>C~300", "B>D~0", "C>B~0", "D>A~950"}},
      {"back across it", {0, 3}, drop({0, 1}), {"A>C~300", "B>D~0", "C>B~0", "D>A~950"}},
      {"the sound frame", {0, 2}, drop({0, 0}), {"A>C~300", "B>D~0", "C>B~0", "D>A~950"}},
      {"before another's sound", {0, 0}, drop({3, 1}), {"A>C~300", "B>D~0", "C>B~0", "D>A~950"}},
      {"a sound frame to another", {3, 1}, drop({0, 1}), {"A>C~950", "B>D~0", "C>B~0", "D>A~0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorSession s;
    BuildRing(s);
    s.SetActuel(c.node);
    const std::string before = WorldBytes(s);
    ScriptedDialogs d;
    c.run(s, d);
    EXPECT_EQ(Links(s), c.links);
    const std::string after = WorldBytes(s);
    s.Undo().Undo();
    EXPECT_EQ(WorldBytes(s), before);
    EXPECT_EQ(Links(s), (std::vector<std::string>{"A>C~300", "B>D~0", "C>B~0", "D>A~950"}));
    s.Undo().Redo();
    EXPECT_EQ(WorldBytes(s), after);
    EXPECT_EQ(Links(s), c.links);
  }
}

// Playback writes the player through the session and tells the listeners when the world moved.
TEST_F(AnimationCommands, PlaybackTicksAnnounceTheObjectsTheyMove) {
  struct Counter : ChangeListener {
    int changed = 0;
    void ObjectsChanged(ObjectSpan) override { ++changed; }
  } counter;
  SelectionneNoeud(session, {0, 0}, false);
  session.Events().Subscribe(counter);
  DemarreLecture(session);
  EXPECT_TRUE(Write(session).Animations().Compacted);
  const auto tick = [&](double now, int changed, int frame, float x) {
    SCOPED_TRACE(now);
    EXPECT_EQ(AvanceLecture(session, now).Frame, frame);
    EXPECT_EQ(counter.changed, changed);
    EXPECT_EQ(Write(session).World().Child(0).Position.X(), x);
  };
  tick(10.0, 0, 0, 0.0f);     // the frame starts: nothing moves
  tick(10.5, 1, 0, 0.5f);     // half-way to frame 1
  tick(10.5002, 1, 0, 0.5f);  // less than a thousandth of the frame
  tick(11.2, 2, 1, 1.0f);     // frame 1 is shown
  // Choosing another animation while playing jumps to it, announced as a tick is.
  SelectionneNoeud(session, {1, -1}, true);
  EXPECT_EQ(counter.changed, 3);
  EXPECT_EQ(session.World().Child(0).Position.X(), 2.0f);
  ArreteLecture(session);
  EXPECT_FALSE(Write(session).Animations().Compacted);
  EXPECT_EQ(Write(session).World().Child(0).Position.X(), 2.0f);  // stays where playback left it
  session.Events().Unsubscribe(counter);
}

// The play and stop buttons: one busy step each, the frames compacted while playing, and the
// window told every time, also when the state was already so.
TEST_F(AnimationCommands, PlayAndStopAreBusyStepsThatTellTheWindowEachTime) {
  struct Told {
    bool changed, playing, busy, compacted;
  };
  std::vector<Told> told;
  AnimationPlayback playback;
  playback.Listen([&](bool changed) {
    told.push_back(
        {changed, playback.Playing(), session.State().Occupe(), session.Animations().Compacted});
  });
  const std::size_t steps = session.Undo().UndoCount();
  playback.PlayStop(session, true);
  playback.PlayStop(session, true);
  playback.PlayStop(session, false);
  playback.PlayStop(session, false);
  ASSERT_EQ(told.size(), 4u);
  const Told expected[] = {{true, true, true, true},
                           {false, true, true, true},
                           {true, false, true, false},
                           {false, false, true, false}};
  for (std::size_t i = 0; i < told.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(told[i].changed, expected[i].changed);
    EXPECT_EQ(told[i].playing, expected[i].playing);
    EXPECT_EQ(told[i].busy, expected[i].busy);
    EXPECT_EQ(told[i].compacted, expected[i].compacted);
  }
  EXPECT_FALSE(session.State().Occupe());
  EXPECT_EQ(session.Undo().UndoCount(), steps);  // no undo step
  playback.Listen(nullptr);
  playback.PlayStop(session, true);
  EXPECT_EQ(told.size(), 4u);
}

TEST_F(AnimationCommands, SelectingANodeShowsItsFrameAndIsNoStep) {
  RecordingSound sound;
  Write(session).Animations().SetSoundOutput(&sound);
  SelectionneNoeud(session, {0, 2}, false);
  EXPECT_EQ(Write(session).World().Child(0).Position.X(), 2.0f);
  SelectionneNoeud(session, {0, -1}, false);
  EXPECT_EQ(Write(session).World().Child(0).Position.X(), 0.0f);
  EXPECT_EQ(session.Actuel(), (AnimationNode{0, -1}));
  EXPECT_TRUE(sound.played.empty());
  SelectionneNoeud(session, {0, 1}, false);  // the sound frame
  EXPECT_EQ(sound.played.size(), 1u);
  EXPECT_FALSE(session.Undo().CanUndo());
  Write(session).Animations().SetSoundOutput(nullptr);
}

// The pop-up's rules, as the window's right click asks them.
TEST_F(AnimationCommands, ThePopupOffersWhatTheNodeAllows) {
  session.SetActuel({0, -1});
  EnBoucle(session);  // animation 0 loops, animation 1 does not
  using P = PopupPlace;
  AnimationPopupItems outside;
  outside.newAnimation = true;
  AnimationPopupItems animation;
  animation.addFrame = animation.next = animation.loop = animation.remove = true;
  AnimationPopupItems looping = animation;
  looping.loopChecked = true;
  AnimationPopupItems frame;
  frame.updateFrame = frame.sound = frame.duration = frame.remove = true;
  AnimationPopupItems soundFrame = frame;
  soundFrame.removeSound = true;
  const struct {
    P place;
    AnimationNode node;
    AnimationPopupItems items;
  } cases[] = {
      {P::kOutside, {}, outside},
      {P::kOutside, {0, 1}, outside},
      {P::kBesideCurrentNode, {0, 1}, {}},
      {P::kOnCurrentNode, {0, -1}, looping},
      {P::kOnCurrentNode, {1, -1}, animation},
      {P::kOnCurrentNode, {0, 1}, soundFrame},
      {P::kOnCurrentNode, {0, 2}, frame},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(c.place) << " " << c.node.Animation << "/" << c.node.Frame);
    EXPECT_TRUE(AnimationPopup(session, c.place, c.node) == c.items);
  }
}

// States held by undo steps forget objects that leave the world for good, as the model does.
TEST_F(AnimationCommands, HeldStatesForgetDiscardedObjects) {
  RemoveObjects(session, {&Write(session).World().Child(0)});
  session.SetActuel({0, -1});
  dialogs.Queue(true);
  Supprimer(session, dialogs);
  session.Undo().SetByteLimit(1);  // only the deletion stays: the cube is gone for good
  ASSERT_EQ(session.Undo().UndoCount(), 1u);
  session.Undo().Undo();
  ASSERT_EQ(Write(session).Animations().Count(), 2);
  for (const TObjFrame& f : Anim(session, 0).Frames) {
    ASSERT_EQ(f.Components.size(), 1u);
    EXPECT_EQ(f.Components[0].SceneObject, &Write(session).World().Child(0));
  }
  EXPECT_NE(WorldBytes(session).find("Sphere"), std::string::npos);
}

TEST(AnimationTime, FrameTimeAddsDurationsAtTheAnimationsSpeed) {
  EditorSession s;
  NouvelleAnimation(s);
  AjouteFrame(s);
  AjouteFrame(s);
  Anim(s, 0).Frames[0].Duree = 500;
  Anim(s, 0).Frames[1].Duree = 1500;
  EXPECT_DOUBLE_EQ(FrameTime(Write(s).Animations(), 0, 0), 0.0);
  EXPECT_DOUBLE_EQ(FrameTime(Write(s).Animations(), 0, 2), 2.0);
  Anim(s, 0).Vitesse = 2;
  EXPECT_DOUBLE_EQ(FrameTime(Write(s).Animations(), 0, 2), 1.0);
}

}  // namespace
}  // namespace zelmor::test
