// Structure of the model: names, deletions, moves, compaction, forgetting, states.
#include "animation/frame_compaction.h"
#include "animation_fixtures.h"
#include "scene/free_form.h"

namespace zelmor {
namespace {

using test::AnimatedWorld;
using test::X;

// Asserts equal sizes first so the indexed loop cannot run past either vector, then compares each
// field and recurses into Children, so whole state trees must match at every depth.
void ExpectSameStates(const std::vector<TObjSimple>& a, const std::vector<TObjSimple>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].SceneObject, b[i].SceneObject);
    EXPECT_EQ(a[i].Position, b[i].Position);
    EXPECT_EQ(a[i].Direction, b[i].Direction);
    EXPECT_EQ(a[i].Up, b[i].Up);
    EXPECT_EQ(a[i].Scale, b[i].Scale);
    EXPECT_EQ(a[i].Couleur, b[i].Couleur);
    EXPECT_EQ(a[i].Transparence, b[i].Transparence);
    ExpectSameStates(a[i].Children, b[i].Children);
  }
}

// Frames 1 and 2 move only Cube1; frame 3 turns only Sphere1 inside Groupe.
struct FourFrames : AnimatedWorld {
  // Each CaptureFrame(0) records the world after one change, so frame 0 is the start, frames 1 and
  // 2 differ from their predecessor only in Cube1, and frame 3 only in Sphere1; the compaction and
  // forgetting tests rely on exactly this pattern.
  FourFrames() {
    model.AddAnimation("A");
    CaptureFrame(0);
    cube.Position.SetPoint(1, 0, 0);
    CaptureFrame(0);
    cube.Position.SetPoint(2, 0, 0);
    CaptureFrame(0);
    sphere.Turn(30);
    CaptureFrame(0);
  }
};

// Three world children give three top-level states, but Sphere1 sits under Groupe as a child
// state, so the total state count is four.
TEST(AnimationModel, CapturesTheSubtreeAndColourOnlyOfObjectsWithAMaterial) {
  AnimatedWorld w;
  w.cube.Material.FrontProperties.Diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
  w.group.Position.SetPoint(1, 2, 3);
  TObjFrame frame;
  for (const auto& c : w.scene.World().Children()) frame.AddObject(*c);
  ASSERT_EQ(frame.Components.size(), 3u);
  EXPECT_EQ(frame.StateCount(), 4u);  // Sphere1 is a sub-state of Groupe
  EXPECT_EQ(frame.Components[0].Couleur, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
  // The cube's Transparence is captured from the diffuse alpha, 0.4 here.
  EXPECT_EQ(frame.Components[0].Transparence, 0.4f);
  const TObjSimple& group = frame.Components[1];
  EXPECT_EQ(group.Couleur, glm::vec4(0.0f));  // a dummy cube has no material
  EXPECT_EQ(group.Transparence, 0.0);
  EXPECT_EQ(group.Position, glm::vec4(1, 2, 3, 1));
  ASSERT_EQ(group.Children.size(), 1u);
  EXPECT_EQ(group.Children[0].SceneObject, &w.sphere);

  // Transparence wins over the alpha inside Couleur.
  TObjSimple s = frame.Components[0];
  // The diffuse alpha becomes 0.9 rather than the 0.4 stored in Couleur, which shows that
  // Transparence overrides it.
  s.Transparence = 0.9;
  s.Position = {4, 5, 6, 0};  // the object keeps w = 1 for its position
  s.Apply();
  EXPECT_EQ(w.cube.Material.FrontProperties.Diffuse, glm::vec4(0.1f, 0.2f, 0.3f, 0.9f));
  EXPECT_EQ(w.cube.Position.AsVector(), glm::vec4(4, 5, 6, 1));
}

// A TGLFreeForm is captured as a single state, so the cube nested inside it gets no child state.
TEST(AnimationModel, MeshesAndModelContainersAreAnimatedAsAWhole) {
  AnimatedWorld w;
  auto& mesh = AnimatedWorld::Add<TGLFreeForm>(w.scene.World(), "Mesh");
  AnimatedWorld::Add<TGLCube>(mesh, "Inside");
  TObjSimple s;
  s.CaptureFrom(mesh);
  EXPECT_TRUE(s.Children.empty());
}

// Both paths must give identical results at t = 0.25, a quarter of the way to the target. For
// example, Groupe goes from the origin to x 4 and ends at 1, and Sphere1 goes to y 8 and ends at
// 2.
TEST(AnimationModel, MovingStraightOnTheObjectsEqualsCaptureBlendApply) {
  // A partial target (as in a compacted frame): Groupe with only Sphere1, and a target child
  // whose object is not among Groupe's children.
  for (bool straight : {false, true}) {
    AnimatedWorld w;
    auto& extra = AnimatedWorld::Add<TGLCube>(w.group, "Extra");
    auto& stranger = AnimatedWorld::Add<TGLCube>(w.scene.World(), "Stranger");
    TObjSimple target;
    target.CaptureFrom(w.group);
    target.Position = {4, 0, 0, 1};
    // Extra was added after Sphere1, so it is child 1. Erasing it leaves Sphere1 as child 0.
    target.Children.erase(target.Children.begin() + 1);  // Extra not in the target
    target.Children[0].Position = {0, 8, 0, 1};
    target.Children[0].Couleur = {1, 0, 0, 1};
    target.Children[0].Transparence = 0.2;
    // Stranger lives at world level, not under Groupe. The expected result leaves it at the
    // origin, so target children with no matching object under the captured parent are skipped.
    target.Children.emplace_back().CaptureFrom(stranger);
    target.Children.back().Position = {50, 50, 50, 1};
    // Extra is moved after the capture and must keep this position, because a parent child that is
    // missing from the target is left untouched.
    extra.Position.SetPoint(-1, -1, -1);
    if (straight) {
      target.MoveObjectsTowards(0.25f);
    } else {
      TObjSimple current;
      current.CaptureFrom(w.group);
      TObjSimple::Blend(current, target, 0.25f).Apply();
    }
    SCOPED_TRACE(straight);
    EXPECT_EQ(w.group.Position.AsVector(), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(w.sphere.Position.AsVector(), glm::vec4(0, 2, 0, 1));
    EXPECT_EQ(w.sphere.Material.FrontProperties.Diffuse, glm::vec4(0.85f, 0.6f, 0.6f, 0.8f));
    EXPECT_EQ(extra.Position.AsVector(), glm::vec4(-1, -1, -1, 1));
    EXPECT_EQ(stranger.Position.AsVector(), glm::vec4(0, 0, 0, 1));
  }
}

// Each new animation takes the model speed (2 here) and becomes Current: the third one added is
// index 2.
TEST(AnimationModel, AddAnimationGivesUniqueNamesOfAtMostTwentyCharacters) {
  AnimatedWorld w;
  w.model.SetSpeed(2);
  EXPECT_EQ(w.model.AddAnimation("Nouvelle Animation"), "Nouvelle Animation");
  EXPECT_EQ(w.model.AddAnimation("Nouvelle Animation"), "Nouvelle Animation1");
  EXPECT_EQ(w.model.AddAnimation("Nouvelle Animation"), "Nouvelle Animation2");
  EXPECT_EQ(w.model.Current, 2);
  EXPECT_EQ(w.model.Animations[2].Vitesse, 2.0f);
  const std::string longName = "Une très longue animation";
  // The name is cut to twenty characters. The duplicate suffix then replaces the last character
  // ("anim" becomes "ani1"), so the length stays within the limit.
  EXPECT_EQ(w.model.AddAnimation(longName), "Une très longue anim");
  EXPECT_EQ(w.model.AddAnimation(longName), "Une très longue ani1");
  w.model.RefreshNames();
  EXPECT_EQ(w.model.Names.back(), "Une très longue ani1");
}

// Before deletion, Suivante values are 1, 9, 2 and 1. Links that name the deleted index become -1,
// a link above it shifts down by one (2 to 1), and the deleted animation's own out-of-range 9 goes
// away with it.
TEST(AnimationModel, DeletingAnAnimationKeepsTheOthersFollowingWhatTheyFollowed) {
  AnimatedWorld w;
  for (int i = 0; i < 4; ++i) w.model.AddAnimation("A");
  w.model.Animations[0].Suivante = 1;
  w.model.Animations[2].Suivante = 2;
  w.model.Animations[3].Suivante = 1;
  w.model.Animations[1].Suivante = 9;  // not an animation: goes with its animation
  w.model.DeleteAnimation(1);
  ASSERT_EQ(w.model.Count(), 3);
  EXPECT_EQ(w.model.Animations[0].Suivante, -1);  // followed the deleted one: none
  EXPECT_EQ(w.model.Animations[1].Suivante, 1);   // itself, one place down
  EXPECT_EQ(w.model.Animations[2].Suivante, -1);
  EXPECT_EQ(w.model.Current, 0);
  // An index past the end is ignored and the count stays at 3.
  w.model.DeleteAnimation(9);
  EXPECT_EQ(w.model.Count(), 3);
  for (int i = 0; i < 3; ++i) w.model.DeleteAnimation(0);
  // With no animations left there is no current animation, so GetActuel reports invalid and
  // CurrentAnimation gives nullptr.
  EXPECT_FALSE(w.model.GetActuel().Valid);
  EXPECT_EQ(w.model.CurrentAnimation(), nullptr);
}

TEST(AnimationModel, DeletingAFrameMovesOrRemovesTheSound) {
  struct Case {
    int deleted, soundAfter;
  };
  // The sound is on frame 3 of 5. Deleting frame 1 shifts the sound to 2, deleting frame 3 drops
  // the sound and its file, deleting frame 4 leaves it alone, and index 9 deletes nothing.
  for (const Case c : {Case{1, 2}, Case{3, -1}, Case{4, 3}, Case{9, 3}}) {
    SCOPED_TRACE(c.deleted);
    TObjAnimation a;
    a.Frames.resize(5);
    a.SetSound(test::MakeWav(), 3);
    a.CurrentFrame = 4;
    a.DeleteFrame(c.deleted);
    EXPECT_EQ(a.NumFrameSon, c.soundAfter);
    EXPECT_EQ(a.FichierSon.empty(), c.soundAfter < 0);
    EXPECT_EQ(a.Frames.size(), c.deleted < 5 ? 4u : 5u);
  }
}

// Durations 100 to 400 identify the frames. Here MoveItem(0, from, to, animation) moves a frame,
// and a leading 1 moves an animation.
TEST(AnimationModel, MovingFramesCarriesTheSoundWithItsFrame) {
  AnimatedWorld w;
  w.model.AddAnimation("A");
  for (int d : {100, 200, 300, 400}) w.CaptureFrame(0, d);
  TObjAnimation& a = w.model.Animations[0];
  a.SetSound(test::MakeWav(), 1);
  // The order becomes 100, 300, 400, 200, and the sound follows 200 to index 3.
  w.model.MoveItem(0, 1, 3, 0);  // the sound frame moves: its sound goes with it
  EXPECT_EQ(a.NumFrameSon, 3);
  EXPECT_EQ(a.Frames[3].Duree, 200);
  // The order becomes 300, 400, 200, 100, so the sound frame 200 drops to index 2.
  w.model.MoveItem(0, 0, 3, 0);  // another frame across it: the sound stays on its frame
  EXPECT_EQ(a.NumFrameSon, 2);
  EXPECT_EQ(a.Frames[2].Duree, 200);
  EXPECT_EQ(a.Frames[3].Duree, 100);
  w.model.MoveItem(0, 3, 0, 0);  // and back across it
  EXPECT_EQ(a.NumFrameSon, 3);
  EXPECT_EQ(a.Frames[3].Duree, 200);
  // A destination of 4 in a four-frame animation is treated as the last place, giving 300, 400,
  // 200, 100 again.
  w.model.MoveItem(0, 0, 4, 0);  // past the end means the end
  EXPECT_EQ(a.Frames[3].Duree, 100);
  EXPECT_EQ(a.NumFrameSon, 2);

  // To another animation, with the sound; the target's own sound stays on its frame.
  w.model.AddAnimation("B");
  w.CaptureFrame(1, 900);
  w.CaptureFrame(1, 950);
  w.model.Animations[1].SetSound(test::MakeWav(4, 'b'), 1);
  // B holds 900, 950 with its sound on 950. Inserting 300 at index 0 pushes the sound to 2. A
  // becomes 400, 200, 100, with its sound on 200 at index 1.
  w.model.MoveItem(0, 0, 0, 1);  // before the target's sound frame
  TObjAnimation& b = w.model.Animations[1];
  ASSERT_EQ(b.Frames.size(), 3u);
  EXPECT_EQ(b.NumFrameSon, 2);
  EXPECT_EQ(b.Frames[2].Duree, 950);
  EXPECT_EQ(w.model.Animations[0].NumFrameSon, 1);  // the source's shifts down with its frame
  // The moved frame brings A's sound, which replaces B's file and index in B. A is left with two
  // frames and no sound.
  w.model.MoveItem(0, 1, 3, 1);                     // the sound frame, to the end
  ASSERT_EQ(b.Frames.size(), 4u);
  EXPECT_EQ(b.Frames[3].Duree, 200);
  EXPECT_EQ(b.NumFrameSon, 3);
  EXPECT_EQ(b.FichierSon, test::MakeWav());
  EXPECT_EQ(w.model.Animations[0].NumFrameSon, -1);
  EXPECT_EQ(w.model.Animations[0].Frames.size(), 2u);

  // A whole animation: every Suivante and Current follow the animations they named.
  w.model.Animations[0].Suivante = 1;
  w.model.Animations[1].Suivante = 1;
  ASSERT_EQ(w.model.Current, 1);
  // Moving animation 0 past B puts B first, so every Suivante and Current that named index 1 now
  // reads 0.
  w.model.MoveItem(1, 0, -1, 0);
  EXPECT_EQ(w.model.Animations[0].Nom, "B");
  EXPECT_EQ(w.model.Animations[0].Suivante, 0);
  EXPECT_EQ(w.model.Animations[1].Suivante, 0);
  EXPECT_EQ(w.model.Current, 0);
}

// Copies of each frame's full states are taken before compaction, so that Expand can be checked
// against the originals.
TEST(AnimationModel, CompactionKeepsOnlyDifferencesAndExpansionRestoresEveryFrame) {
  FourFrames w;
  std::vector<std::vector<TObjSimple>> full;
  for (const auto& f : w.model.Animations[0].Frames) full.push_back(f.Components);
  w.model.Compact();
  const auto& frames = w.model.Animations[0].Frames;
  EXPECT_EQ(frames[0].Components.size(), 3u);
  for (int k : {1, 2}) {
    ASSERT_EQ(frames[k].Components.size(), 1u);
    EXPECT_EQ(frames[k].Components[0].SceneObject, &w.cube);
  }
  // Equal Groupe kept for its differing child, with only that child.
  ASSERT_EQ(frames[3].Components.size(), 1u);
  EXPECT_EQ(frames[3].Components[0].SceneObject, &w.group);
  ASSERT_EQ(frames[3].Components[0].Children.size(), 1u);
  EXPECT_EQ(frames[3].Components[0].Children[0].SceneObject, &w.sphere);
  w.model.Compact();  // twice changes nothing
  EXPECT_EQ(frames[1].Components.size(), 1u);

  w.model.Expand();
  EXPECT_FALSE(w.model.Compacted);
  for (std::size_t k = 0; k < full.size(); ++k) ExpectSameStates(frames[k].Components, full[k]);
}

// Base also holds the cube, so forgetting must clear it there too. The frames stay compacted while
// states are removed from them.
TEST(AnimationModel, ForgettingAnObjectRemovesItsStatesAndKeepsFramesCompacted) {
  FourFrames w;
  w.model.Base.AddObject(w.cube);
  w.model.Compact();
  w.model.ForgetObject(w.cube);
  EXPECT_TRUE(w.model.Compacted);
  const auto& frames = w.model.Animations[0].Frames;
  // Frame 0 loses only the cube (3 to 2). Frames 1 and 2 held nothing else, so they become empty.
  EXPECT_EQ(frames[0].Components.size(), 2u);
  EXPECT_TRUE(frames[1].Components.empty());
  EXPECT_TRUE(frames[2].Components.empty());
  EXPECT_EQ(frames[3].Components.size(), 1u);
  EXPECT_TRUE(w.model.Base.Components.empty());
  // The cube is removed from the scene only after the model has forgotten it.
  w.scene.World().DeleteChild(w.cube);

  // Frame 3 held Groupe only for Sphere1, so removing Sphere1 leaves that frame with no state.
  w.model.ForgetObject(w.sphere);  // a sub-object, found depth first
  EXPECT_TRUE(frames[3].Components.empty());
  w.model.Expand();
  for (const auto& f : frames) {
    ASSERT_EQ(f.Components.size(), 2u);
    EXPECT_EQ(f.Components[0].SceneObject, &w.group);
    EXPECT_TRUE(f.Components[0].Children.empty());
  }
}

// Rebind pairs states with world children by position. The surplus fourth state and Groupe's two
// surplus children are dropped, because Groupe has only Sphere1.
TEST(AnimationModel, RebindBindsByPlaceAndDropsStatesWithoutAnObject) {
  FourFrames w;
  TObjFrame& f = w.model.Animations[0].Frames[0];
  f.Components.emplace_back();  // a fourth state: the world has three objects
  for (auto& s : f.Components) s.SceneObject = nullptr;
  f.Components[1].Children.resize(3);
  w.model.Rebind();
  ASSERT_EQ(f.Components.size(), 3u);
  EXPECT_EQ(f.Components[0].SceneObject, &w.cube);
  ASSERT_EQ(f.Components[1].Children.size(), 1u);
  EXPECT_EQ(f.Components[1].Children[0].SceneObject, &w.sphere);
}

// Clear resets the speed to 1 and the compacted flag. The fixture's stop counter shows that sound
// was stopped at least once.
TEST(AnimationModel, ClearEmptiesEverythingAndStopsSounds) {
  FourFrames w;
  w.model.SetSpeed(4);
  w.model.Compact();
  w.model.Clear();
  EXPECT_EQ(w.model.Count(), 0);
  EXPECT_EQ(w.model.Current, -1);
  EXPECT_EQ(w.model.Vitesse, 1.0f);
  EXPECT_FALSE(w.model.Compacted);
  EXPECT_FALSE(w.model.Busy);
  EXPECT_GE(w.sound.stops, 1);
  // Seeking and advancing on an emptied model must not produce a valid current state.
  w.model.GoToFrame(0, 0);
  w.model.Advance(1.0);
  EXPECT_FALSE(w.model.GetActuel().Valid);
}

}  // namespace
}  // namespace zelmor
