/*
 * Tests for the copy, paste, group, ungroup, join and separate commands, run on the fixture's
 * editor session with scripted dialogs and a temporary folder. Each test builds objects with
 * NouvelObjet, sets the selection through Select, runs commands, and then checks child names and
 * order, the selection, the clipboard state, the undo count and the animation frames. Snapshots
 * from WorldBytes taken before a command are compared afterwards or handed to ExpectUndoRedo.
 * AddFrame writes frames straight into the animation model, so it adds no undo step, and the tests
 * count steps with that in mind.
 */
#include <gtest/gtest.h>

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
#include "world/my_free_form.h"

namespace zelmor::test {
namespace {

class ClipboardGroupsTest : public SessionTest {
 protected:
  // Returns the names in child order, so the assertions also check where each new object was
  // placed, not only that it exists.
  std::vector<std::string> Names(const TGLBaseSceneObject& parent) {
    std::vector<std::string> names;
    for (const auto& child : parent.Children()) names.push_back(child->Name);
    return names;
  }
  // Clears the selection first so the list becomes the whole selection. The order of the list
  // matters to the tests, because the main object and the member order after grouping both depend
  // on it.
  void Select(std::vector<TGLBaseSceneObject*> objects) {
    Write(session).Selected().Clear();
    Write(session).Selected().SelectMany(objects);
  }
  // A frame of every object of the world, as the animation window adds one.
  void AddFrame() {
    // Creates "walk" only when there are no animations, so every frame lands in animation 0.
    TObjAnimations& animations = Write(session).Animations();
    if (animations.Count() == 0) animations.AddAnimation("walk");
    TObjFrame frame;
    // Only the world's direct children are added; members of a group are recorded under the
    // group's own state.
    for (const auto& child : Write(session).World().Children()) frame.AddObject(*child);
    animations.Animations[0].Frames.push_back(frame);
  }
};

TEST_F(ClipboardGroupsTest, PasteGivesFreshNamesEachTimeAndSelectsThePasted) {
  TGLBaseSceneObject& cube = NouvelObjet(session, "mo_Cube");
  // Nothing has been copied yet, so Paste adds no step: the single step counted is the cube's
  // creation.
  Paste(session, dialogs);  // empty clipboard: nothing
  EXPECT_EQ(session.Undo().UndoCount(), 1u);
  cube.Position.SetVector({1, 2, 3, 1});
  CopySelection(session);
  // The new cube is still selected and shows its axes. After the pastes, the selection moves to
  // the last copy and the axes go off.
  EXPECT_TRUE(cube.ShowAxes);
  const std::string before = WorldBytes(session);
  Paste(session, dialogs);
  Paste(session, dialogs);
  // Each paste takes the next free suffix, and the copies are appended after the original.
  EXPECT_EQ(Names(Write(session).World()), (std::vector<std::string>{"Cube", "Cube1", "Cube2"}));
  EXPECT_EQ(Write(session).Selected().Objects(),
            std::vector<TGLBaseSceneObject*>{&Write(session).World().Child(2)});
  EXPECT_EQ(Write(session).World().Child(2).Position.AsAffine(), glm::vec3(1, 2, 3));
  EXPECT_FALSE(cube.ShowAxes);
  // Three steps: one creation and two pastes. The empty paste added none.
  EXPECT_EQ(session.Undo().UndoCount(), 3u);
  session.Undo().Undo();
  ExpectUndoRedo(before);
}

TEST_F(ClipboardGroupsTest, ClipboardRoundTripAcrossGroupLevels) {
  TGLBaseSceneObject& group = NouvelObjet(session, "mo_Cube");
  TGLBaseSceneObject& inner = NouvelObjet(session, "mo_Sphere");
  // Makes the cube a group that holds the sphere; it still keeps the name "Cube".
  Reparent(session, {&inner}, group);
  TGLBaseSceneObject& other = NouvelObjet(session, "mo_Tore");
  // A group with its member, pasted in the world: every name new, the originals kept.
  Select({&group});
  CopySelection(session);
  Paste(session, dialogs);
  // The pasted group goes to the end of the world, and its member gets a fresh name too.
  EXPECT_EQ(Names(Write(session).World()), (std::vector<std::string>{"Cube", "Tore", "Cube1"}));
  EXPECT_EQ(Names(Write(session).World().Child(2)), std::vector<std::string>{"Sphere1"});
  EXPECT_EQ(Names(group), std::vector<std::string>{"Sphere"});
  // Two objects pasted inside a joined group: both land there, the first one the main object.
  Select({&other, &group});
  CopySelection(session);
  // Makes the pasted group the current group, so the next paste lands inside it.
  session.SetGroupeCourant(Write(session).World().Child(2));
  Paste(session, dialogs);
  // The copies follow the existing member in selection order: Tore1 first, then the group Cube2,
  // whose member becomes Sphere2.
  EXPECT_EQ(Names(Write(session).World().Child(2)),
            (std::vector<std::string>{"Sphere1", "Tore1", "Cube2"}));
  EXPECT_EQ(Names(Write(session).World().Child(2).Child(2)), std::vector<std::string>{"Sphere2"});
  ASSERT_EQ(Write(session).Selected().Size(), 2u);
  EXPECT_EQ(Write(session).Selected().Main()->Name, "Tore1");
  // And copied from inside the group back out to the world.
  CopySelection(session);
  // Makes the world the current group again, as the last test shows, so this paste lands back in
  // the world.
  SeparateFromGroup(session);
  Paste(session, dialogs);
  EXPECT_EQ(Names(Write(session).World()),
            (std::vector<std::string>{"Cube", "Tore", "Cube1", "Tore2", "Cube3"}));
}

TEST_F(ClipboardGroupsTest, CopyAloneOffersPasteInTheSceneMenu) {
  // The scene menu as the shell keeps it: brought up to date when it hears of a change.
  struct SceneMenu : ChangeListener {
    explicit SceneMenu(EditorSession& s) : session(s) {}
    void Update() { paste = VisibleSceneItems(session).paste; }
    void ClipboardChanged() override { Update(); }
    void SelectionChanged() override { Update(); }
    void HistoryChanged() override { Update(); }
    void ObjectsAdded(ObjectSpan) override { Update(); }
    EditorSession& session;
    bool paste = false;
  };
  TGLBaseSceneObject& box = NouvelObjet(session, "mo_Cube");
  Select({&box});
  SceneMenu menu(session);
  session.Events().Subscribe(menu);
  menu.Update();
  EXPECT_FALSE(menu.paste);
  CopySelection(session);
  EXPECT_TRUE(menu.paste);
  // The menu is destroyed at the end of the test while the fixture's session lives on, so it is
  // unsubscribed first.
  session.Events().Unsubscribe(menu);
}

TEST_F(ClipboardGroupsTest, APastedModelLoadsItsMeshOnceTheOriginalIsGone) {
  std::filesystem::create_directory(dir / "models");
  std::filesystem::create_directory(dir / "worlds");
  const std::filesystem::path stl = dir / "models" / "tetra_ascii.stl";
  std::filesystem::copy_file(std::filesystem::path(ZELMOR_TEST_DATA) / "models/tetra_ascii.stl",
                             stl);
  session.Options.FilesFolder = dir / "worlds";
  // The same path runs twice: once with the model alone and once inside a group, where the mesh is
  // nested one level down.
  for (const bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "in a group" : "alone");
    // This answers the file dialog that ImporterFichier opens.
    dialogs.Queue(stl);
    ImporterFichier(session, dialogs, "Import");
    ASSERT_EQ(dialogs.Messages().size(), 0u);
    TGLBaseSceneObject* original = Write(session).Selected().Main();
    ASSERT_NE(original, nullptr);
    if (grouped) {
      TGLBaseSceneObject& box = NouvelObjet(session, "mo_Cube");
      Select({original, &box});
      GroupSelection(session);
      original = Write(session).Selected().Main();
    }
    CopySelection(session);
    // This answers the delete confirmation. Once the original is gone, the pasted model has to
    // load its mesh from the file path.
    dialogs.Queue(true);
    DeleteSelection(session, dialogs);  // with Copy before it: a cut
    Paste(session, dialogs);
    EXPECT_TRUE(dialogs.Messages().empty());
    TGLBaseSceneObject* pasted = Write(session).Selected().Main();
    ASSERT_NE(pasted, nullptr);
    // The group was made from {original, box}, and grouping reverses that order, so the model is
    // child 1 and the box is child 0.
    const auto* model = As<TMyFreeForm>(grouped ? &pasted->Child(1) : pasted);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->LastPath(), stl);
    // A width above 0.1 shows that real geometry was loaded, not an empty mesh.
    EXPECT_GT(model->MaxExtent().x - model->MinExtent().x, 0.1f);
    // Removes the pasted copy before the next round.
    dialogs.Queue(true);
    DeleteSelection(session, dialogs);
  }
  // Every queued answer was used, so no dialog was skipped or asked more often than expected.
  EXPECT_TRUE(dialogs.AllAnswered());
}

TEST_F(ClipboardGroupsTest, GroupKeepsPlacesAndReversesTheSelectionOrder) {
  TGLBaseSceneObject& a = NouvelObjet(session, "mo_Cube");
  TGLBaseSceneObject& b = NouvelObjet(session, "mo_Sphere");
  TGLBaseSceneObject& c = NouvelObjet(session, "mo_Tore");
  NouvelObjet(session, "mo_Cone");
  // The sphere stands at (2,0,-1) in frame 0 and at (2,5,-1) in frame 1.
  SetPlacement(session, b, MovedBy(b, {2, 0, -1}));
  AddFrame();
  SetPlacement(session, b, MovedBy(b, {0, 5, 0}));
  AddFrame();
  Select({&a, &b, &c});
  const std::string before = WorldBytes(session);
  GroupSelection(session);
  // Two children remain: the cone at index 0 and the new group appended at index 1.
  ASSERT_EQ(Write(session).World().Count(), 2);
  TGLBaseSceneObject& group = Write(session).World().Child(1);
  EXPECT_EQ(group.Name, "Groupe");
  // The selection was {a, b, c}, so the members come in reverse order, which puts b in the middle
  // at index 1.
  EXPECT_EQ(Names(group), (std::vector<std::string>{"Tore", "Sphere", "Cube"}));
  EXPECT_EQ(Write(session).Selected().Objects(), std::vector<TGLBaseSceneObject*>{&group});
  // Grouping keeps each member where it stood in the world.
  EXPECT_EQ(b.AbsolutePosition(), glm::vec3(2, 5, -1));
  // The frames follow: the members' states under a state of the group, played as before.
  for (const TObjFrame& frame : Write(session).Animations().Animations[0].Frames) {
    ASSERT_EQ(frame.Components.size(), 2u);
    EXPECT_EQ(frame.Components[1].SceneObject, &group);
    ASSERT_EQ(frame.Components[1].Children.size(), 3u);
    EXPECT_EQ(frame.Components[1].Children[1].SceneObject, &b);
  }
  Write(session).Animations().GoToFrame(0, 0);
  EXPECT_EQ(b.AbsolutePosition(), glm::vec3(2, 0, -1));
  Write(session).Animations().GoToFrame(0, 1);
  // Seven steps: four creations, two placements and the grouping. AddFrame counts for none.
  EXPECT_EQ(session.Undo().UndoCount(), 7u);
  ExpectUndoRedo(before);
}

TEST_F(ClipboardGroupsTest, UngroupPutsNewObjectsWhereTheMembersStood) {
  TGLBaseSceneObject& box = NouvelObjet(session, "mo_Cube");
  TGLBaseSceneObject& ball = NouvelObjet(session, "mo_Sphere");
  SetPlacement(session, box, MovedBy(box, {1, 0, 0}));
  Select({&box, &ball});
  GroupSelection(session);
  TGLBaseSceneObject& group = *Write(session).Selected().Main();
  Placement p = Placement::Of(group);
  // Scales the group by 2 and moves it to (0,3,0). The turn below is applied directly, so the
  // member's absolute place comes from the whole chain.
  p.scale = {2, 2, 2, 0};
  p.position = {0, 3, 0, 1};
  SetPlacement(session, group, p);
  group.SetTurnAngle(90);
  AddFrame();
  const glm::vec3 boxAt = box.AbsolutePosition();
  const glm::vec3 boxLooks = box.AbsoluteDirection();
  const std::string before = WorldBytes(session);
  Ungroup(session, dialogs);
  // Ungrouping replaces the members with new objects under fresh names, in member order.
  EXPECT_EQ(Names(Write(session).World()), (std::vector<std::string>{"Cube1", "Sphere1"}));
  const TGLBaseSceneObject& copy = Write(session).World().Child(0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(copy.Position.AsAffine()[i], boxAt[i], 1e-5);
    EXPECT_NEAR(copy.Direction.AsAffine()[i], boxLooks[i], 1e-5);
  }
  // The member's scale of 1 times the group's scale of 2.
  EXPECT_EQ(glm::vec3(copy.Scale.AsVector()), glm::vec3(2));
  EXPECT_TRUE(Write(session).Selected().Empty());
  // The group's state left the frames, its members' states went to the copies; the clipboard
  // holds the group's first child.
  const auto& states = Write(session).Animations().Animations[0].Frames[0].Components;
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].SceneObject, &Write(session).World().Child(0));
  EXPECT_EQ(states[1].SceneObject, &Write(session).World().Child(1));
  EXPECT_TRUE(Write(session).State().PressePapiers.full);
  // The clipboard holds one record. The members were grouped from {box, ball}, which reverses to
  // Sphere first, so pasting gives a sphere.
  EXPECT_EQ(Write(session).State().PressePapiers.recordCount, 1);
  Paste(session, dialogs);
  EXPECT_EQ(Write(session).Selected().Main()->ClassName(), "TGLSphere");
  session.Undo().Undo();
  ExpectUndoRedo(before);
}

// The corners of the object's unit box in world space, each corner in its own place.
std::vector<glm::vec3> WorldCorners(const TGLBaseSceneObject& o) {
  std::vector<glm::vec3> corners;
  const glm::mat4 m = o.AbsoluteMatrix();
  for (int i = 0; i < 8; ++i)
    corners.emplace_back(
        m * glm::vec4(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f, 1.0f));
  return corners;
}

// ASSERT on the sizes stops the comparison before indexing a shorter list.
void ExpectSameCorners(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[i][k], b[i][k], 1e-4) << "corner " << i;
}

// Ungrouping gives the objects new names, so they are found by class. Throwing makes the test fail
// when no such child exists.
const TGLBaseSceneObject& OfClass(const TGLBaseSceneObject& parent, std::string_view name) {
  for (const auto& child : parent.Children())
    if (child->ClassName() == name) return *child;
  throw std::logic_error("no child of that class");
}

TEST_F(ClipboardGroupsTest, UngroupKeepsTheMembersMovingInEveryFrame) {
  TGLBaseSceneObject& box = NouvelObjet(session, "mo_Cube");
  TGLBaseSceneObject& ball = NouvelObjet(session, "mo_Sphere");
  SetPlacement(session, box, MovedBy(box, {1, 0, 0}));
  // Frame 0 holds the box at (1,0,0). Frame 1 adds a move of (0,2,0) and turns the sphere by 30.
  AddFrame();
  SetPlacement(session, box, MovedBy(box, {0, 2, 0}));
  ball.SetTurnAngle(30);
  AddFrame();
  Select({&box, &ball});
  GroupSelection(session);
  TGLBaseSceneObject& group = *Write(session).Selected().Main();
  Placement p = Placement::Of(group);
  p.scale = {2, 2, 2, 0};
  p.position = {0, 3, -1, 1};
  SetPlacement(session, group, p);
  group.SetTurnAngle(90);
  AddFrame();  // a frame where the group itself moved
  const int frames = 3;
  std::vector<std::vector<glm::vec3>> boxAt, ballAt;
  // Records where each box stands in every frame before ungrouping, to compare with the new
  // objects frame by frame.
  for (int f = 0; f < frames; ++f) {
    Write(session).Animations().GoToFrame(0, f);
    boxAt.push_back(WorldCorners(box));
    ballAt.push_back(WorldCorners(ball));
  }
  const std::string before = WorldBytes(session);
  Ungroup(session, dialogs);
  ASSERT_EQ(Write(session).World().Count(), 2);
  for (int f = 0; f < frames; ++f) {
    SCOPED_TRACE(f);
    Write(session).Animations().GoToFrame(0, f);
    ExpectSameCorners(WorldCorners(OfClass(Write(session).World(), "TGLCube")), boxAt[f]);
    ExpectSameCorners(WorldCorners(OfClass(Write(session).World(), "TGLSphere")), ballAt[f]);
  }
  ExpectUndoRedo(before);
  // After undo, the original box must again follow its recorded frames.
  session.Undo().Undo();
  Write(session).Animations().GoToFrame(0, 1);
  ExpectSameCorners(WorldCorners(box), boxAt[1]);
}

TEST_F(ClipboardGroupsTest, UngroupNeverDistortsAMemberOfAnUnevenlyStretchedGroup) {
  // The member is stretched to (1,3,0.5) and then turned, inside a group stretched along x only.
  // At 90, -90 and 180 the member's axes line up with the group's axes, so the result is still a
  // scale and a turn. At 45 it would shear, so the ungroup must refuse: no change, no step and one
  // message.
  struct Case {
    float turn;
    bool dissolved;
  } cases[] = {{90, true}, {-90, true}, {180, true}, {45, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turn);
    // Starts each case with a fresh world, so child 0 is the only object.
    NouveauMonde(session, false);
    TGLBaseSceneObject& box = NouvelObjet(session, "mo_Cube");
    Placement member = Placement::Of(box);
    member.scale = {1, 3, 0.5f, 0};
    SetPlacement(session, box, member);
    box.SetTurnAngle(c.turn);
    Select({&box});
    GroupSelection(session);
    TGLBaseSceneObject& group = *Write(session).Selected().Main();
    Placement p = Placement::Of(group);
    p.scale = {2, 1, 1, 0};
    SetPlacement(session, group, p);
    const std::vector<glm::vec3> corners = WorldCorners(box);
    const std::string before = WorldBytes(session);
    const std::size_t steps = session.Undo().UndoCount();
    const std::size_t messages = dialogs.Messages().size();
    Ungroup(session, dialogs);
    if (c.dissolved) {
      // Child 0 is the cube itself, no longer a group.
      ASSERT_FALSE(Is<TGLDummyCube>(Write(session).World().Child(0)));
      ExpectSameCorners(WorldCorners(Write(session).World().Child(0)), corners);
      EXPECT_EQ(dialogs.Messages().size(), messages);
    } else {
      EXPECT_EQ(WorldBytes(session), before);
      EXPECT_EQ(session.Undo().UndoCount(), steps);
      EXPECT_EQ(dialogs.Messages().size(), messages + 1);
      // UngroupAll meets the same group and refuses again, with one more message.
      UngroupAll(session, dialogs);  // the same group stays, told once more
      EXPECT_EQ(WorldBytes(session), before);
      EXPECT_EQ(dialogs.Messages().size(), messages + 2);
    }
  }
}

TEST_F(ClipboardGroupsTest, UngroupAllFromInsideADissolvedGroupLeavesNoGroup) {
  TGLBaseSceneObject& a = NouvelObjet(session, "mo_Cube");
  TGLBaseSceneObject& b = NouvelObjet(session, "mo_Sphere");
  TGLBaseSceneObject& c = NouvelObjet(session, "mo_Tore");
  Select({&a, &b});
  GroupSelection(session);
  TGLBaseSceneObject& inner = *Write(session).Selected().Main();
  Select({&inner, &c});
  GroupSelection(session);
  TGLBaseSceneObject& outer = *Write(session).Selected().Main();
  NouvelObjet(session, "mo_Cone");
  AddFrame();
  // A cone is no group, so the current group stays the world.
  JoinGroup(session);  // nothing: the cone is no group
  EXPECT_EQ(Write(session).State().GroupeCourant(), &Write(session).World());
  // Joins the outer group and then the inner one, which leaves the current group two levels down.
  Select({&outer});
  JoinGroup(session);
  Select({&inner});
  JoinGroup(session);
  EXPECT_EQ(Write(session).State().GroupeCourant(), &inner);
  EXPECT_TRUE(Write(session).Selected().Empty());
  Select({&b});
  const std::string before = WorldBytes(session);
  // Ungrouping everything from inside the inner group dissolves both levels and makes the world
  // current again.
  UngroupAll(session, dialogs);
  EXPECT_EQ(Write(session).State().GroupeCourant(), &Write(session).World());
  // Four objects remain: a, b, c and the cone, with no groups and no children.
  EXPECT_EQ(Write(session).World().Count(), 4);
  for (const auto& child : Write(session).World().Children()) {
    EXPECT_FALSE(Is<TGLDummyCube>(*child)) << child->Name;
    EXPECT_EQ(child->Count(), 0);
  }
  const std::size_t steps = session.Undo().UndoCount();
  session.Undo().Undo();
  // A single undo brings the whole world back, so UngroupAll counts as one step.
  EXPECT_EQ(session.Undo().UndoCount(), steps - 1);
  EXPECT_EQ(WorldBytes(session), before);
  session.Undo().Redo();
  EXPECT_EQ(Write(session).World().Count(), 4);
}

TEST_F(ClipboardGroupsTest, SeparateFromANestedGroupReturnsToTheWorld) {
  TGLBaseSceneObject& a = NouvelObjet(session, "mo_Cube");
  Select({&a});
  // The cube becomes the only member of the inner group. Grouping the selected inner group again
  // wraps it in the outer group.
  GroupSelection(session);
  TGLBaseSceneObject& inner = *Write(session).Selected().Main();
  GroupSelection(session);
  TGLBaseSceneObject& outer = *Write(session).Selected().Main();
  JoinGroup(session);
  Select({&inner});
  JoinGroup(session);
  Write(session).Selected().Select(&a, true);
  SeparateFromGroup(session);
  EXPECT_EQ(Write(session).State().GroupeCourant(), &Write(session).World());
  EXPECT_TRUE(Write(session).Selected().Empty());
  EXPECT_EQ(outer.Parent(), &Write(session).World());
}

}  // namespace
}  // namespace zelmor::test
