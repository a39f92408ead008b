#include <gtest/gtest.h>

#include "editing/clipboard_commands.h"
#include "editing/drag.h"
#include "editing/editor_session.h"
#include "editing/group_commands.h"
#include "editing/object_commands.h"
#include "editing/session_fixture.h"
#include "editing/world_edits.h"
#include "scene/primitives.h"
#include "support/scripted_dialogs.h"

namespace zelmor::test {
namespace {

class ClipboardGroupsTest : public ::testing::Test {
 protected:
  ClipboardGroupsTest() { session.SetTexts(&CommandTexts()); }
  std::vector<std::string> Names(const TGLBaseSceneObject& parent) {
    std::vector<std::string> names;
    for (const auto& child : parent.Children()) names.push_back(child->Name);
    return names;
  }
  void Select(std::vector<TGLBaseSceneObject*> objects) {
    session.Selected().Clear();
    session.Selected().SelectMany(objects);
  }
  // A frame of every object of the world, as the animation window adds one.
  void AddFrame() {
    TObjAnimations& animations = session.Animations();
    if (animations.Count() == 0) animations.AddAnimation("walk");
    TObjFrame frame;
    for (const auto& child : session.World().Children()) frame.AddObject(*child);
    animations.Animations[0].Frames.push_back(frame);
  }
  void ExpectUndoRedo(const std::string& before) {
    const std::string after = WorldBytes(session);
    session.Undo().Undo();
    EXPECT_EQ(WorldBytes(session), before);
    session.Undo().Redo();
    EXPECT_EQ(WorldBytes(session), after);
  }
  ScriptedDialogs dialogs;
  EditorSession session;
};

TEST_F(ClipboardGroupsTest, PasteGivesFreshNamesEachTimeAndSelectsThePasted) {
  TGLBaseSceneObject& cube = NouvelObjet(session, "mo_Cube");
  Paste(session, dialogs);  // empty clipboard: nothing
  EXPECT_EQ(session.Undo().UndoCount(), 1u);
  cube.Position.SetVector({1, 2, 3, 1});
  CopySelection(session);
  EXPECT_TRUE(cube.ShowAxes);
  const std::string before = WorldBytes(session);
  Paste(session, dialogs);
  Paste(session, dialogs);
  EXPECT_EQ(Names(session.World()), (std::vector<std::string>{"Cube", "Cube1", "Cube2"}));
  EXPECT_EQ(session.Selected().Objects(),
            std::vector<TGLBaseSceneObject*>{&session.World().Child(2)});
  EXPECT_EQ(session.World().Child(2).Position.AsAffine(), glm::vec3(1, 2, 3));
  EXPECT_FALSE(cube.ShowAxes);
  EXPECT_EQ(session.Undo().UndoCount(), 3u);
  session.Undo().Undo();
  ExpectUndoRedo(before);
}

TEST_F(ClipboardGroupsTest, ClipboardRoundTripAcrossGroupLevels) {
  TGLBaseSceneObject& group = NouvelObjet(session, "mo_Cube");
  TGLBaseSceneObject& inner = NouvelObjet(session, "mo_Sphere");
  Reparent(session, {&inner}, group);
  TGLBaseSceneObject& other = NouvelObjet(session, "mo_Tore");
  // A group with its member, pasted in the world: every name new, the originals kept.
  Select({&group});
  CopySelection(session);
  Paste(session, dialogs);
  EXPECT_EQ(Names(session.World()), (std::vector<std::string>{"Cube", "Tore", "Cube1"}));
  EXPECT_EQ(Names(session.World().Child(2)), std::vector<std::string>{"Sphere1"});
  EXPECT_EQ(Names(group), std::vector<std::string>{"Sphere"});
  // Two objects pasted inside a joined group: both land there, the first one the main object.
  Select({&other, &group});
  CopySelection(session);
  session.SetGroupeCourant(session.World().Child(2));
  Paste(session, dialogs);
  EXPECT_EQ(Names(session.World().Child(2)),
            (std::vector<std::string>{"Sphere1", "Tore1", "Cube2"}));
  EXPECT_EQ(Names(session.World().Child(2).Child(2)), std::vector<std::string>{"Sphere2"});
  ASSERT_EQ(session.Selected().Size(), 2u);
  EXPECT_EQ(session.Selected().Main()->Name, "Tore1");
  // And copied from inside the group back out to the world.
  CopySelection(session);
  SeparateFromGroup(session);
  Paste(session, dialogs);
  EXPECT_EQ(Names(session.World()),
            (std::vector<std::string>{"Cube", "Tore", "Cube1", "Tore2", "Cube3"}));
}

TEST_F(ClipboardGroupsTest, GroupKeepsPlacesAndReversesTheSelectionOrder) {
  TGLBaseSceneObject& a = NouvelObjet(session, "mo_Cube");
  TGLBaseSceneObject& b = NouvelObjet(session, "mo_Sphere");
  TGLBaseSceneObject& c = NouvelObjet(session, "mo_Tore");
  NouvelObjet(session, "mo_Cone");
  SetPlacement(session, b, MovedBy(b, {2, 0, -1}));
  AddFrame();
  SetPlacement(session, b, MovedBy(b, {0, 5, 0}));
  AddFrame();
  Select({&a, &b, &c});
  const std::string before = WorldBytes(session);
  GroupSelection(session);
  ASSERT_EQ(session.World().Count(), 2);
  TGLBaseSceneObject& group = session.World().Child(1);
  EXPECT_EQ(group.Name, "Groupe");
  EXPECT_EQ(Names(group), (std::vector<std::string>{"Tore", "Sphere", "Cube"}));
  EXPECT_EQ(session.Selected().Objects(), std::vector<TGLBaseSceneObject*>{&group});
  EXPECT_EQ(b.AbsolutePosition(), glm::vec3(2, 5, -1));
  // The frames follow: the members' states under a state of the group, played as before.
  for (const TObjFrame& frame : session.Animations().Animations[0].Frames) {
    ASSERT_EQ(frame.Components.size(), 2u);
    EXPECT_EQ(frame.Components[1].SceneObject, &group);
    ASSERT_EQ(frame.Components[1].Children.size(), 3u);
    EXPECT_EQ(frame.Components[1].Children[1].SceneObject, &b);
  }
  session.Animations().GoToFrame(0, 0);
  EXPECT_EQ(b.AbsolutePosition(), glm::vec3(2, 0, -1));
  session.Animations().GoToFrame(0, 1);
  EXPECT_EQ(session.Undo().UndoCount(), 7u);
  ExpectUndoRedo(before);
}

TEST_F(ClipboardGroupsTest, UngroupPutsNewObjectsWhereTheMembersStood) {
  TGLBaseSceneObject& box = NouvelObjet(session, "mo_Cube");
  TGLBaseSceneObject& ball = NouvelObjet(session, "mo_Sphere");
  SetPlacement(session, box, MovedBy(box, {1, 0, 0}));
  Select({&box, &ball});
  GroupSelection(session);
  TGLBaseSceneObject& group = *session.Selected().Main();
  Placement p = Placement::Of(group);
  p.scale = {2, 2, 2, 0};
  p.position = {0, 3, 0, 1};
  SetPlacement(session, group, p);
  group.SetTurnAngle(90);
  AddFrame();
  const glm::vec3 boxAt = box.AbsolutePosition();
  const glm::vec3 boxLooks = box.AbsoluteDirection();
  const std::string before = WorldBytes(session);
  Ungroup(session, dialogs);
  EXPECT_EQ(Names(session.World()), (std::vector<std::string>{"Cube1", "Sphere1"}));
  const TGLBaseSceneObject& copy = session.World().Child(0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(copy.Position.AsAffine()[i], boxAt[i], 1e-5);
    EXPECT_NEAR(copy.Direction.AsAffine()[i], boxLooks[i], 1e-5);
  }
  EXPECT_EQ(glm::vec3(copy.Scale.AsVector()), glm::vec3(2));
  EXPECT_TRUE(session.Selected().Empty());
  // The group's state left the frames with it; the clipboard holds the group's first child.
  EXPECT_TRUE(session.Animations().Animations[0].Frames[0].Components.empty());
  EXPECT_TRUE(session.State().PressePapiers.full);
  EXPECT_EQ(session.State().PressePapiers.recordCount, 1);
  Paste(session, dialogs);
  EXPECT_EQ(session.Selected().Main()->ClassName(), "TGLSphere");
  session.Undo().Undo();
  ExpectUndoRedo(before);
}

TEST_F(ClipboardGroupsTest, UngroupAllFromInsideADissolvedGroupLeavesNoGroup) {
  TGLBaseSceneObject& a = NouvelObjet(session, "mo_Cube");
  TGLBaseSceneObject& b = NouvelObjet(session, "mo_Sphere");
  TGLBaseSceneObject& c = NouvelObjet(session, "mo_Tore");
  Select({&a, &b});
  GroupSelection(session);
  TGLBaseSceneObject& inner = *session.Selected().Main();
  Select({&inner, &c});
  GroupSelection(session);
  TGLBaseSceneObject& outer = *session.Selected().Main();
  NouvelObjet(session, "mo_Cone");
  AddFrame();
  JoinGroup(session);  // nothing: the cone is no group
  EXPECT_EQ(session.State().GroupeCourant, &session.World());
  Select({&outer});
  JoinGroup(session);
  Select({&inner});
  JoinGroup(session);
  EXPECT_EQ(session.State().GroupeCourant, &inner);
  EXPECT_TRUE(session.Selected().Empty());
  Select({&b});
  const std::string before = WorldBytes(session);
  UngroupAll(session, dialogs);
  EXPECT_EQ(session.State().GroupeCourant, &session.World());
  EXPECT_EQ(session.World().Count(), 4);
  for (const auto& child : session.World().Children()) {
    EXPECT_FALSE(Is<TGLDummyCube>(*child)) << child->Name;
    EXPECT_EQ(child->Count(), 0);
  }
  const std::size_t steps = session.Undo().UndoCount();
  session.Undo().Undo();
  EXPECT_EQ(session.Undo().UndoCount(), steps - 1);
  EXPECT_EQ(WorldBytes(session), before);
  session.Undo().Redo();
  EXPECT_EQ(session.World().Count(), 4);
}

TEST_F(ClipboardGroupsTest, SeparateFromANestedGroupReturnsToTheWorld) {
  TGLBaseSceneObject& a = NouvelObjet(session, "mo_Cube");
  Select({&a});
  GroupSelection(session);
  TGLBaseSceneObject& inner = *session.Selected().Main();
  GroupSelection(session);
  TGLBaseSceneObject& outer = *session.Selected().Main();
  JoinGroup(session);
  Select({&inner});
  JoinGroup(session);
  session.Selected().Select(&a, true);
  SeparateFromGroup(session);
  EXPECT_EQ(session.State().GroupeCourant, &session.World());
  EXPECT_TRUE(session.Selected().Empty());
  EXPECT_EQ(outer.Parent(), &session.World());
}

}  // namespace
}  // namespace zelmor::test
