/*
 * Tests how clicks build the selection, how a click inside a group is mapped to the editing
 * context, and how removal and joining a group trim the selection. The fixture makes a cube a, a
 * sphere b and a cube c at world level and then clears the selection. Axes lists the top-level
 * objects whose axes are shown, so each test can check that the axes follow the selection: on for
 * selected objects and off otherwise.
 */
#include <gtest/gtest.h>

#include "editing/editor_session.h"
#include "editing/object_commands.h"
#include "editing/selection_commands.h"
#include "editing/session_fixture.h"
#include "editing/session_writes.h"
#include "editing/world_edits.h"
#include "scene/primitives.h"

namespace zelmor::test {
namespace {

class SelectionTest : public ::testing::Test {
 protected:
  SelectionTest() {
    session.SetTexts(&CommandTexts());
    a = &NouvelObjet(session, "mo_Cube");
    b = &NouvelObjet(session, "mo_Sphere");
    c = &NouvelObjet(session, "mo_Cube");
    Write(session).Selected().Clear();
  }
  // Only direct children of the world are scanned. Objects moved into a group are not counted.
  std::vector<TGLBaseSceneObject*> Axes() {
    std::vector<TGLBaseSceneObject*> shown;
    for (const auto& child : Write(session).World().Children())
      if (child->ShowAxes) shown.push_back(child.get());
    return shown;
  }
  EditorSession session;
  TGLBaseSceneObject *a, *b, *c;
};

TEST_F(SelectionTest, ClicksAndShiftClicksKeepMainFirstAndAxesInStep) {
  Selection& sel = Write(session).Selected();
  // A plain click selects b alone. The shift-clicks after it append a and c, and b stays the main
  // object.
  SelectionneClic(session, b, false);
  SelectionneClic(session, a, true);
  SelectionneClic(session, c, true);
  EXPECT_EQ(sel.Objects(), (std::vector<TGLBaseSceneObject*>{b, a, c}));
  EXPECT_EQ(sel.Main(), b);
  EXPECT_EQ(Axes().size(), 3u);
  // Shift-click on the main object: it leaves and the next one becomes the main object.
  SelectionneClic(session, b, true);
  EXPECT_EQ(sel.Main(), a);
  EXPECT_FALSE(b->ShowAxes);
  // A shift-click on empty space clears the selection, just as a plain click on empty space does.
  SelectionneClic(session, nullptr, true);  // empty space with Shift empties too
  EXPECT_TRUE(sel.Empty());
  EXPECT_TRUE(Axes().empty());
  SelectionneClic(session, a, true);  // on an empty selection: the main object
  EXPECT_EQ(sel.Main(), a);
  SelectionneClic(session, a, true);  // the only selected object: nothing left
  EXPECT_TRUE(sel.Empty());
  SelectionneClic(session, c, false);
  SelectionneClic(session, nullptr, false);
  EXPECT_TRUE(sel.Empty());
}

TEST_F(SelectionTest, ClickOnAGroupMemberClimbsToTheEditingContext) {
  auto group = std::make_unique<TGLDummyCube>();
  TGLBaseSceneObject& g =
      AddObject(session, Write(session).World(), std::move(group), -1, "Groupe");
  Reparent(session, {a, b}, g);
  // With no group joined, a click on a member climbs to its top-level group. Once the group is
  // joined, the member itself is returned.
  EXPECT_EQ(ClimbToContext(session, a), &g);
  session.SetGroupeCourant(g);
  EXPECT_EQ(ClimbToContext(session, a), a);
  EXPECT_EQ(ClimbToContext(session, c), nullptr);   // outside the joined group
  EXPECT_EQ(ClimbToContext(session, &g), nullptr);  // the context itself
  EXPECT_EQ(ClimbToContext(session, &Write(session).Scene().XYZGrid1()), nullptr);
}

TEST_F(SelectionTest, RemovedObjectsAndAContextChangeLeaveTheSelection) {
  Write(session).Selected().Select(a, true);
  Write(session).Selected().Select(b, false);
  Write(session).Selected().Select(c, false);
  // The listener counts selection notifications. Removing a selected object must send exactly one.
  int changes = 0;
  struct Counter : ChangeListener {
    int* n;
    void SelectionChanged() override { ++*n; }
  } counter;
  counter.n = &changes;
  session.Events().Subscribe(counter);
  RemoveObjects(session, {a});
  EXPECT_EQ(Write(session).Selected().Main(), b);
  EXPECT_EQ(changes, 1);
  // Undo brings a back into the world at index 0 but not into the selection, and its axes stay
  // off.
  session.Undo().Undo();  // back in the world, not in the selection
  EXPECT_EQ(Write(session).World().Child(0).Name, a->Name);
  EXPECT_FALSE(Write(session).Selected().Contains(*a));
  EXPECT_FALSE(a->ShowAxes);
  auto group = std::make_unique<TGLDummyCube>();
  TGLBaseSceneObject& g =
      AddObject(session, Write(session).World(), std::move(group), -1, "Groupe");
  Reparent(session, {b}, g);
  // Joining the group drops c, which lies outside it, and from then on selecting c is refused.
  session.SetGroupeCourant(g);
  EXPECT_TRUE(Write(session).Selected().Empty());  // c is outside the joined group
  Write(session).Selected().Select(c, true);       // and cannot be selected
  EXPECT_TRUE(Write(session).Selected().Empty());
  session.Events().Unsubscribe(counter);
}

}  // namespace
}  // namespace zelmor::test
