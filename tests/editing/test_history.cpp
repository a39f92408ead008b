/*
 * Tests the session's undo history. A Transaction gathers edits into one named step or rolls them
 * back, and an exception inside one restores the world. The clean point drives IsModified, a byte
 * limit drops the oldest steps, and a long drag folds into one small step. A randomised test runs
 * short sequences of editing and animation-window commands. After each new step it records
 * WorldBytes and the material library, then checks that partial and full undo and redo give those
 * states back. Throughout, the name registry must match the names borne in the world, and the
 * editing context must stay inside it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <random>

#include "animation/animation_fixtures.h"
#include "editing/animation_commands.h"
#include "editing/clipboard_commands.h"
#include "editing/drag.h"
#include "editing/editor_session.h"
#include "editing/file_commands.h"
#include "editing/group_commands.h"
#include "editing/object_commands.h"
#include "editing/scene_commands.h"
#include "editing/session_fixture.h"
#include "editing/session_writes.h"
#include "editing/world_edits.h"
#include "scene/primitives.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace zelmor::test {
namespace {

using HistoryTest = SessionTest;

// When the Transaction goes out of scope, its edits become one undo step named after it. Rollback
// inside a transaction undoes its edits and leaves no step. Undoing the one step restores the
// start bytes and an empty selection.
TEST_F(HistoryTest, TransactionMakesOneStepAndRollbackLeavesNone) {
  const std::string start = WorldBytes(session);
  {
    Transaction step(session.Undo(), "two");
    NouvelObjet(session, "mo_Cube");
    NouvelObjet(session, "mo_Sphere");
  }
  EXPECT_EQ(session.Undo().UndoCount(), 1u);
  EXPECT_EQ(session.Undo().UndoName(), "two");
  EXPECT_EQ(Write(session).World().Count(), 2);
  {
    Transaction step(session.Undo(), "cancelled");
    NouvelObjet(session, "mo_Tore");
    // MovedBy gives child 0's placement shifted by (1, 2, 3); the rollback must also move it back
    // to the origin.
    SetPlacement(session, Write(session).World().Child(0),
                 MovedBy(Write(session).World().Child(0), {1, 2, 3}));
    step.Rollback();
  }
  EXPECT_EQ(session.Undo().UndoCount(), 1u);
  EXPECT_EQ(Write(session).World().Count(), 2);
  EXPECT_EQ(Write(session).World().Child(0).Position.AsAffine(), glm::vec3(0));
  session.Undo().Undo();
  EXPECT_EQ(WorldBytes(session), start);
  EXPECT_TRUE(Write(session).Selected().Empty());
}

// The exception from the unknown property unwinds the transaction, which must also take back the
// cone it created. Only the cube's step remains.
TEST_F(HistoryTest, AnErrorInsideATransactionPutsEverythingBack) {
  NouvelObjet(session, "mo_Cube");
  const std::string before = WorldBytes(session);
  EXPECT_THROW(
      {
        Transaction step(session.Undo(), "fails");
        NouvelObjet(session, "mo_Cone");
        SetProperty(session, Write(session).World().Child(0), "NoSuchProperty",
                    StreamValue::Integer(1));
      },
      std::invalid_argument);
  EXPECT_EQ(WorldBytes(session), before);
  EXPECT_EQ(session.Undo().UndoCount(), 1u);
}

// MarkClean records the current step as the saved state, and IsModified is true whenever the
// history stands anywhere else. A new step after an undo discards the redo branch holding that
// point, so no undo or redo returns to unmodified.
TEST_F(HistoryTest, CleanPointFollowsUndoRedoAndNewSteps) {
  EXPECT_FALSE(session.IsModified());
  NouvelObjet(session, "mo_Cube");
  EXPECT_TRUE(session.IsModified());
  session.Undo().MarkClean();
  EXPECT_FALSE(session.IsModified());
  session.Undo().Undo();
  EXPECT_TRUE(session.IsModified());
  session.Undo().Redo();
  EXPECT_FALSE(session.IsModified());
  session.Undo().Undo();
  NouvelObjet(session, "mo_Sphere");  // the saved state is now out of reach
  EXPECT_TRUE(session.IsModified());
  session.Undo().Undo();
  EXPECT_TRUE(session.IsModified());
}

// With a 4000-byte limit, the 200 cube steps cannot all be kept. The oldest are dropped until the
// total fits, but at least one step stays.
TEST_F(HistoryTest, MemoryBoundDropsOldestSteps) {
  session.Undo().SetByteLimit(4000);
  for (int i = 0; i < 200; ++i) NouvelObjet(session, "mo_Cube");
  EXPECT_LT(session.Undo().UndoCount(), 200u);
  EXPECT_GT(session.Undo().UndoCount(), 0u);
  EXPECT_LE(session.Undo().Bytes(), 4000u);
  while (session.Undo().CanUndo()) session.Undo().Undo();
  // Undoing everything still leaves the cubes of the dropped steps, and the unmodified start can
  // no longer be reached.
  EXPECT_GT(Write(session).World().Count(), 0);  // the dropped steps cannot be undone
  EXPECT_TRUE(session.IsModified());
}

// Twenty cubes, one selected, moved 500 times inside one transaction. The history may grow by
// under 1 KiB, so the moves must fold into one edit. 500 × 0.01 gives X = 5, and undo returns X to
// 0.
TEST_F(HistoryTest, DragOfManyMovesFoldsIntoOneSmallEdit) {
  for (int i = 0; i < 20; ++i) NouvelObjet(session, "mo_Cube");
  TGLBaseSceneObject& cube = Write(session).World().Child(3);
  Write(session).Selected().Select(&cube, true);
  const std::size_t before = session.Undo().Bytes();
  {
    Transaction drag(session.Undo(), "move");
    for (int i = 0; i < 500; ++i) MoveSelection(session, {0.01f, 0, 0});
  }
  EXPECT_LT(session.Undo().Bytes() - before, 1024u);
  EXPECT_NEAR(cube.Position.X(), 5.0f, 1e-3);
  session.Undo().Undo();
  EXPECT_EQ(cube.Position.X(), 0.0f);
}

// Removed objects stay alive in the history: animation states bound to them stay valid, and
// they are forgotten once the step that holds them is dropped.
TEST_F(HistoryTest, AnimationStatesFollowRemovedObjects) {
  NouvelObjet(session, "mo_Cube");
  NouvelObjet(session, "mo_Sphere");
  TObjAnimations& animations = Write(session).Animations();
  animations.AddAnimation("walk");
  TObjFrame frame;
  for (const auto& child : Write(session).World().Children()) frame.AddObject(*child);
  animations.Animations[0].Frames.push_back(frame);
  // Both states remain in the frame after the removal, because the removed cube is still held by
  // the undo step.
  RemoveObjects(session, {&Write(session).World().Child(0)});
  EXPECT_EQ(animations.Animations[0].Frames[0].Components.size(), 2u);
  animations.GoToFrame(0, 0);  // applies states to a detached but living object
  session.Undo().Clear();      // the removal can no longer be undone
  // Once the step is cleared, the frame keeps only the state of the object left, which is now
  // child 0.
  ASSERT_EQ(animations.Animations[0].Frames[0].Components.size(), 1u);
  EXPECT_EQ(animations.Animations[0].Frames[0].Components[0].SceneObject,
            &Write(session).World().Child(0));
}

// The animation part of WorldBytes: what stays exact once a selected node moved the world outside
// the history.
std::string AnimationPart(const std::string& bytes) {
  // The animation part is taken from the last XML declaration that starts a line. Without one it
  // is empty, and two such strings then compare equal.
  const std::size_t at = bytes.rfind("\n<?xml");
  return at == std::string::npos ? std::string() : bytes.substr(at);
}

// What undo and redo must give back besides the objects and the animations: the material
// library. The editing context, like the selection, is where the user stands rather than what
// the world holds: it must stay inside the world (checked with the names).
struct Kept {
  // The material list is compared as a whole; the defaulted operator== compares Kept field by
  // field.
  std::vector<TGLLibMaterial> library;
  friend bool operator==(const Kept&, const Kept&) = default;
};

Kept KeptOf(EditorSession& s) {
  // Copies the materials out, so later edits cannot change a recorded snapshot.
  return Kept{Write(s).Scene().GLMaterialLibrary1.Materials};
}

// Every name borne in the world is counted once per object that bears it, and no other name; the
// editing context is the world or a group inside it.
::testing::AssertionResult NamesFollowTheWorld(EditorSession& s) {
  // Climbs from the current group through its parents: reaching the world passes, and running out
  // of parents means the context left the world.
  const TGLBaseSceneObject* context = Write(s).State().GroupeCourant();
  while (context && context != &Write(s).World()) context = context->Parent();
  if (!context) return ::testing::AssertionFailure() << "the editing context left the world";
  // Counts each name once per object, across the whole tree below the world; the world's own name
  // is not counted.
  std::map<std::string, int> borne;
  std::function<void(const TGLBaseSceneObject&)> walk = [&](const TGLBaseSceneObject& o) {
    for (const auto& child : o.Children()) {
      ++borne[child->Name];
      walk(*child);
    }
  };
  walk(Write(s).World());
  // Every borne name must have the same count in the registry. The size check then rules out names
  // that the registry holds but no object bears.
  for (const auto& [name, count] : borne)
    if (Write(s).Names().Count(name) != count)
      return ::testing::AssertionFailure()
             << name << " counted " << Write(s).Names().Count(name) << ", borne " << count;
  if (Write(s).Names().Size() != borne.size())
    return ::testing::AssertionFailure()
           << Write(s).Names().Size() << " names counted, " << borne.size() << " borne";
  return ::testing::AssertionSuccess();
}

// One operation of the randomised sequences, drawn `weight` times in the sum of the weights.
struct Operation {
  const char* name;
  int weight;
  std::function<void(ScriptedDialogs&)> run;
};

// Draws an operation with probability weight over total by subtracting weights until the draw
// falls below one. With weights 2, 1, 1 the total is 4: draws 0 and 1 give the first, 2 the second
// and 3 the third.
const Operation& Pick(const std::vector<Operation>& operations, std::mt19937& random) {
  int total = 0;
  for (const Operation& op : operations) total += op.weight;
  int draw = static_cast<int>(random() % static_cast<unsigned>(total));
  for (const Operation& op : operations) {
    if (draw < op.weight) return op;
    draw -= op.weight;
  }
  return operations.back();
}

// Random sequences of every command, the animation window's among them, undone and redone in
// full and in part: the world's bytes after undo all equal the start, after redo all the end.
// Selecting a node moves the world without a step; from then on the sequence compares the
// animations alone.
TEST_F(HistoryTest, RandomSequencesUndoAndRedoExactly) {
  // A world file to import.
  {
    // A separate session writes import.bjt, holding a cube and a teapot, for the import and
    // texture operations.
    EditorSession other;
    other.SetTexts(&CommandTexts());
    NouvelObjet(other, "mo_Cube");
    NouvelObjet(other, "mo_Teapot");
    Write(other).Selected().Clear();  // the file carries no selection marks
    ASSERT_TRUE(WriteWorld(other, dialogs, dir / "import.bjt"));
  }
  // A short WAV file for the sound command to pick.
  WriteFile(dir / "sound.wav", MakeWav(10, 'r'));
  // The fixed seed makes every run draw the same sequences. The deadline of eight seconds and the
  // cap of 3000 bound the run time, and the final check asks for more than 50 sequences.
  std::mt19937 random(12345);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  int sequences = 0;
  for (; sequences < 3000 && std::chrono::steady_clock::now() < deadline; ++sequences) {
    EditorSession s;
    s.SetTexts(&CommandTexts());
    // An animation over a few objects that were there before, so that the commands that take
    // objects away or group them have states to carry.
    if (sequences % 2 == 0) {
      for (int k = 0; k < 3; ++k) NouvelObjet(s, Primitives()[random() % 8].item);
      Write(s).Animations().AddAnimation("walk");
      TObjFrame frame;
      for (const auto& child : Write(s).World().Children()) frame.AddObject(*child);
      Write(s).Animations().Animations[0].Frames.push_back(frame);
      // Clearing the history makes this setup the start state that a full undo must reach.
      s.Undo().Clear();
    }
    const std::string start = WorldBytes(s);
    // states[i] and kept[i] hold what the session must show with i undo steps done, starting with
    // the start state at index 0.
    std::vector<std::string> states{start};
    const Kept keptAtStart = KeptOf(s);
    std::vector<Kept> kept{keptAtStart};
    // Once a node selection applies frame states, the world changes outside the history, so from
    // then on only the animation parts are compared.
    bool moved = false;
    auto same = [&](const std::string& a, const std::string& b) {
      return moved ? AnimationPart(a) == AnimationPart(b) : a == b;
    };
    // Returns an empty node when there are no animations; otherwise a random animation and a frame
    // index from -1 up to its last frame.
    auto anyNode = [&]() -> AnimationNode {
      TObjAnimations& m = Write(s).Animations();
      if (m.Count() == 0) return {};
      const int a = static_cast<int>(random() % static_cast<unsigned>(m.Count()));
      const auto frames = m.Animations[static_cast<std::size_t>(a)].Frames.size();
      return {a, static_cast<int>(random() % (frames + 1)) - 1};
    };
    // The sound command asks an extra question when the current animation already has a sound, so
    // one more answer must be queued.
    auto currentHasSound = [&] {
      const int a = s.Actuel().Animation;
      return Write(s).Animations().ValidAnimation(a) &&
             Write(s).Animations().Animations[static_cast<std::size_t>(a)].NumFrameSon >= 0;
    };
    // The world reference is taken once; any() draws from its top-level children, or returns null
    // when it is empty.
    TGLBaseSceneObject& world = Write(s).World();
    auto any = [&]() -> TGLBaseSceneObject* {
      return world.Count() ? &world.Child(static_cast<int>(random() % world.Count())) : nullptr;
    };
    // The scene menu's commands work on random objects of the editing context.
    auto pick = [&]() -> TGLBaseSceneObject* {
      // Draws from the current editing context, which can be a group, so scene-menu commands also
      // run inside groups.
      TGLBaseSceneObject& context = *Write(s).State().GroupeCourant();
      return context.Count() ? &context.Child(static_cast<int>(random() % context.Count()))
                             : nullptr;
    };
    auto selectSome = [&] {
      Write(s).Selected().Clear();
      const int n = 1 + static_cast<int>(random() % 3);
      for (int k = 0; k < n; ++k) Write(s).Selected().Select(pick(), false);
    };
    auto selected = [&] { return !Write(s).Selected().Empty(); };
    // Each operation with how often it is drawn; `d` answers the animation window's questions.
    const std::vector<Operation> operations = {
        {"new-object", 2,
         [&](ScriptedDialogs&) { NouvelObjet(s, Primitives()[random() % 8].item); }},
        {"import", 1,
         [&](ScriptedDialogs&) {
           // These commands answer through the fixture's dialogs, not through d.
           dialogs.Queue(dir / "import.bjt");
           ImporterObjet(s, dialogs, "import");
         }},
        {"remove", 1,
         [&](ScriptedDialogs&) {
           if (auto* o = any()) RemoveObjects(s, {o});
         }},
        {"drag", 1,
         [&](ScriptedDialogs&) {
           if (auto* o = any()) {
             Write(s).Selected().Select(o, true);
             Transaction drag(s.Undo(), "move");
             for (int k = 0; k < 3; ++k) MoveSelection(s, {0.5f, -0.25f, 1.0f});
           }
         }},
        {"rotate", 1,
         [&](ScriptedDialogs&) {
           if (auto* o = any()) {
             Write(s).Selected().Select(o, true);
             RotateMain(s, {3, 7}, random() % 2 == 0, {});
           }
         }},
        {"scale", 1,
         [&](ScriptedDialogs&) {
           if (auto* o = any()) {
             Write(s).Selected().Select(o, true);
             ScaleMain(s, {2, -1}, random() % 2 == 0, random() % 2 == 0);
           }
         }},
        {"rename", 1,
         [&](ScriptedDialogs&) {
           if (auto* o = any()) Rename(s, *o, random() % 2 ? "Cube" : "Renamed");
         }},
        {"reparent", 1,
         [&](ScriptedDialogs&) {
           if (world.Count() >= 2) Reparent(s, {&world.Child(0)}, world.Child(world.Count() - 1));
         }},
        {"colour", 1,
         [&](ScriptedDialogs&) {
           selectSome();
           if (!selected()) return;
           // Only the red channel is random; the other channels stay fixed.
           dialogs.Queue(Rgba8{static_cast<std::uint8_t>(random() % 256), 10, 200, 255});
           ObjectColor(s, dialogs);
         }},
        {"transparency", 1,
         [&](ScriptedDialogs&) {
           selectSome();
           if (!selected()) return;
           dialogs.Queue(SliderScript{{static_cast<int>(random() % 101), 37}, random() % 3 == 0});
           Transparency(s, dialogs);
         }},
        {"torus-radius", 1,
         [&](ScriptedDialogs&) {
           selectSome();
           const TGLBaseSceneObject* main = Write(s).Selected().Main();
           if (!main || !Is<TGLTorus>(*main)) return;
           dialogs.Queue(SliderScript{{static_cast<int>(random() % 101)}, random() % 3 == 0});
           ToreMinorRadius(s, dialogs);
         }},
        {"delete", 1,
         [&](ScriptedDialogs&) {
           selectSome();
           if (!selected()) return;
           // The confirmation is yes three times in four.
           dialogs.Queue(random() % 4 != 0);
           DeleteSelection(s, dialogs);
         }},
        {"rename-dialog", 1,
         [&](ScriptedDialogs&) {
           selectSome();
           if (!selected()) return;
           dialogs.Queue(std::string(random() % 2 ? "Sphere" : "Renamed"));
           RenameObject(s, dialogs);
         }},
        {"scale-all", 1,
         [&](ScriptedDialogs&) {
           SelectAll(s);
           // The factor is drawn from 0.5, 1.5, 2.5 and 3.5.
           dialogs.Queue(NumberScript{{0.5 + random() % 4, 3}, random() % 3 != 0});
           ScaleAll(s, dialogs);
         }},
        {"copy-paste", 1,
         [&](ScriptedDialogs&) {
           selectSome();
           CopySelection(s);
           Paste(s, dialogs);
         }},
        {"group", 1,
         [&](ScriptedDialogs&) {
           selectSome();
           GroupSelection(s);
         }},
        {"ungroup", 1,
         [&](ScriptedDialogs&) {
           Write(s).Selected().Select(pick(), true);
           Ungroup(s, dialogs);
         }},
        {"ungroup-all", 1, [&](ScriptedDialogs&) { UngroupAll(s, dialogs); }},
        {"texture", 1,
         [&](ScriptedDialogs&) {
           selectSome();
           if (!selected()) return;
           dialogs.Queue(dir / "import.bjt");  // any file that opens stands for a picture here
           ObjectTexture(s, dialogs, random() % 2 == 0);
         }},
        {"join-or-leave-group", 1,
         [&](ScriptedDialogs&) {
           if (random() % 2) {
             Write(s).Selected().Select(pick(), true);
             JoinGroup(s);
           } else {
             SeparateFromGroup(s);
           }
         }},
        // The animation window's commands.
        {"new-animation", 1, [&](ScriptedDialogs&) { NouvelleAnimation(s); }},
        {"add-frame", 2, [&](ScriptedDialogs&) { AjouteFrame(s); }},
        {"update-frame", 1, [&](ScriptedDialogs&) { MetAJourFrame(s); }},
        {"next-animation", 1,
         [&](ScriptedDialogs& d) {
           // An answer is queued only when there is an animation for the question to be about.
           if (Write(s).Animations().Count() > 0) d.Queue(static_cast<int>(random() % 3));
           ChoisirSuivante(s, d);
         }},
        {"loop", 1, [&](ScriptedDialogs&) { EnBoucle(s); }},
        {"sound", 1,
         [&](ScriptedDialogs& d) {
           if (currentHasSound()) d.Queue(true);
           d.Queue(dir / "sound.wav");
           ChoisirUnSon(s, d, "sound");
         }},
        {"remove-sound", 1,
         [&](ScriptedDialogs& d) {
           d.Queue(true);
           SupprimerLeSon(s, d);
         }},
        {"duration", 1,
         [&](ScriptedDialogs& d) {
           // Durations from -500 to 2499, so negative and zero values are tried too.
           d.Queue(static_cast<int>(random() % 3000) - 500);
           ChoisirDuree(s, d);
         }},
        {"delete-node", 1,
         [&](ScriptedDialogs& d) {
           d.Queue(true);
           if (random() % 4 == 0)
             SupprimeTout(s, d);
           else
             Supprimer(s, d);
         }},
        {"rename-animation", 1,
         [&](ScriptedDialogs&) {
           RenommeAnimation(s, random() % 2 ? "Walk" : "A name of more than twenty");
         }},
        {"drop-node", 1, [&](ScriptedDialogs&) { DeposeNoeud(s, anyNode()); }},
        {"select-node", 1,
         [&](ScriptedDialogs&) {
           if (random() % 2) {
             SelectionneNoeud(s, anyNode(), false);
             // A selection moves the world only when an animation exists for it to apply.
             moved = moved || Write(s).Animations().Count() > 0;
           } else {
             s.SetActuel(anyNode());
           }
         }},
    };
    std::string ops;  // for the failure message
    // Each sequence runs 1 to 12 operations.
    const int length = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) {
      // A fresh d for every operation, so unused answers never carry over into the next one.
      ScriptedDialogs d;
      const Operation& op = Pick(operations, random);
      ops += std::string(" ") + op.name;
      op.run(d);
      // The window's node always points into the model.
      const AnimationNode node = s.Actuel();
      // After every operation, the window's current node is either no animation or a valid node of
      // the model.
      ASSERT_TRUE(node.Animation < 0 || ValidNode(Write(s).Animations(), node)) << "op " << op.name;
      ASSERT_TRUE(NamesFollowTheWorld(s)) << "ops" << ops;
      // A state is recorded only when the operation added a step, that is when the undo count has
      // moved one past the last recorded state.
      if (s.Undo().UndoCount() == states.size()) {
        states.push_back(WorldBytes(s));
        kept.push_back(KeptOf(s));
      }
      // Now and then step back and forth in the middle.
      if (random() % 4 == 0 && s.Undo().CanUndo()) {
        s.Undo().Undo();
        ASSERT_TRUE(same(WorldBytes(s), states[s.Undo().UndoCount()])) << "ops" << ops;
        ASSERT_TRUE(KeptOf(s) == kept[s.Undo().UndoCount()]) << "ops" << ops;
        ASSERT_TRUE(NamesFollowTheWorld(s)) << "ops" << ops;
        s.Undo().Redo();
        ASSERT_TRUE(same(WorldBytes(s), states[s.Undo().UndoCount()])) << "ops" << ops;
        ASSERT_TRUE(KeptOf(s) == kept[s.Undo().UndoCount()]) << "ops" << ops;
      }
    }
    const std::string end = WorldBytes(s);
    const Kept keptAtEnd = KeptOf(s);
    while (s.Undo().CanUndo()) s.Undo().Undo();
    ASSERT_TRUE(same(WorldBytes(s), start)) << "ops" << ops;
    ASSERT_TRUE(KeptOf(s) == keptAtStart) << "ops" << ops;
    ASSERT_TRUE(NamesFollowTheWorld(s)) << "ops" << ops;
    while (s.Undo().CanRedo()) s.Undo().Redo();
    ASSERT_TRUE(same(WorldBytes(s), end)) << "ops" << ops;
    ASSERT_TRUE(KeptOf(s) == keptAtEnd) << "ops" << ops;
    ASSERT_TRUE(NamesFollowTheWorld(s)) << "ops" << ops;
  }
  EXPECT_GT(sequences, 50);
}

}  // namespace
}  // namespace zelmor::test
