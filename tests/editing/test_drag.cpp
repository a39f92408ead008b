/*
 * Tests the mouse side of dragging: how buttons, modifier keys, the C key and whether anything is
 * selected choose a drag mode; how pixel motion becomes steps; and the placements that scaling,
 * rotating and moving produce. Most tests use bare scene objects and call the pure functions
 * directly. One runs MoveSelection on a session to check that the relative placement of selected
 * objects is kept.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "editing/drag.h"
#include "editing/editor_session.h"
#include "editing/object_commands.h"
#include "editing/session_fixture.h"
#include "editing/session_writes.h"
#include "scene/primitives.h"

namespace zelmor::test {
namespace {

// Capital letters stand for buttons and lower-case letters for modifier keys. Any other character
// is ignored, so "" means no button and no key.
MouseState Mouse(const char* spec) {
  MouseState m;
  for (const char* p = spec; *p; ++p) switch (*p) {
      case 'L':
        m.left = true;
        break;
      case 'R':
        m.right = true;
        break;
      case 'M':
        m.middle = true;
        break;
      case 's':
        m.shift = true;
        break;
      case 'c':
        m.ctrl = true;
        break;
      case 'a':
        m.alt = true;
        break;
    }
  return m;
}

TEST(DragModes, PrecedenceOfTheStep) {
  struct Case {
    const char* mouse;
    bool keyC, selected;
    DragMode mode;
  } cases[] = {
      {"", false, true, DragMode::None},     {"R", false, false, DragMode::Zoom},
      {"R", true, true, DragMode::Zoom},     {"Rc", false, true, DragMode::Rotate},
      {"Rs", false, true, DragMode::Scale},  {"L", true, false, DragMode::Pan},
      {"L", false, false, DragMode::None},   {"Lcs", false, true, DragMode::Rotate},
      {"Lsa", false, true, DragMode::Scale}, {"L", false, true, DragMode::Move},
      {"M", false, true, DragMode::None},    {"LR", false, true, DragMode::Move},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyDrag(Mouse(c.mouse), c.keyC, c.selected), c.mode) << c.mouse;
}

TEST(DragArithmetic, StepsZoomAndScale) {
  // 10 px gives 2 and 15 px gives 3, so 5 px make one step. Downward screen motion is negative.
  const DragDelta d = StepDelta(100, 100, 90, 115);  // 10 px right, 15 px down
  EXPECT_FLOAT_EQ(d.dx, 2.0f);
  EXPECT_FLOAT_EQ(d.dy, -3.0f);
  EXPECT_FLOAT_EQ(ZoomFactor(d), std::pow(1.1f, -0.5f));
  TGLCube cube;
  cube.Scale.SetVector({1, 2, 3, 0});
  // Shift+Alt: uniform by the vertical motion only.
  Placement p = ScaledByDrag(cube, {5, 1}, true, true);
  EXPECT_FLOAT_EQ(p.scale.x, 1.1f);
  EXPECT_FLOAT_EQ(p.scale.y, 2.2f);
  EXPECT_FLOAT_EQ(p.scale.z, 3.3f);
  // Shift with the left button: x is divided by 1.1, y is multiplied by 1.1 and z stays the same.
  p = ScaledByDrag(cube, {1, 1}, true, false);
  EXPECT_FLOAT_EQ(p.scale.x, 1.0f / 1.1f);
  EXPECT_FLOAT_EQ(p.scale.y, 2.2f);
  EXPECT_FLOAT_EQ(p.scale.z, 3.0f);
  p = ScaledByDrag(cube, {7, 1}, false, false);  // right button: along Z
  EXPECT_FLOAT_EQ(p.scale.x, 1.0f);
  EXPECT_FLOAT_EQ(p.scale.z, 3.3f);
}

TEST(DragArithmetic, RotationsFollowTheAxisBoxes) {
  TGLCube cube;
  // Only Y checked: the vertical motion turns, the horizontal one is ignored.
  Placement p = RotatedByDrag(cube, {30, 90}, true, {false, true, false});
  EXPECT_NEAR(p.direction.x, 1.0f, 1e-5);  // turned 90 degrees about Y: +Z goes to +X
  EXPECT_NEAR(p.direction.z, 0.0f, 1e-5);
  EXPECT_NEAR(p.up.y, 1.0f, 1e-5);
  // X only: pitch by dx.
  p = RotatedByDrag(cube, {90, 30}, true, {true, false, false});
  EXPECT_NEAR(p.direction.y, -1.0f, 1e-5);
  // Right button: roll by dx + dy, only with Z.
  p = RotatedByDrag(cube, {45, 45}, false, {true, true, true});
  EXPECT_NEAR(p.up.x, -1.0f, 1e-5);
  p = RotatedByDrag(cube, {45, 45}, false, {true, true, false});
  EXPECT_NEAR(p.up.y, 1.0f, 1e-5);
}

TEST(DragArithmetic, MovesKeepRelativePlacementAndFollowAParentsTransform) {
  EditorSession session;
  session.SetTexts(&CommandTexts());
  auto& a = NouvelObjet(session, "mo_Cube");
  auto& b = NouvelObjet(session, "mo_Cube");
  b.Position.SetPoint({2, 0, 0});
  Write(session).Selected().Select(&a, true);
  Write(session).Selected().Select(&b, false);
  // Twenty moves of (0.1,0.2,0) add up to (2,4,0). Both cubes move by that amount, so b stays 2 to
  // the right of a.
  for (int i = 0; i < 20; ++i) MoveSelection(session, {0.1f, 0.2f, 0});
  EXPECT_NEAR(glm::distance(a.AbsolutePosition(), glm::vec3(2, 4, 0)), 0, 1e-4);
  EXPECT_NEAR(glm::distance(b.AbsolutePosition(), glm::vec3(4, 4, 0)), 0, 1e-4);
  // Inside a scaled, turned group the absolute motion is what the mouse did.
  TGLDummyCube group;
  group.Scale.SetVector({2, 2, 2, 0});
  group.Turn(90);
  auto& child = group.AddNewChild<TGLCube>();
  const glm::vec3 start = child.AbsolutePosition();
  // The group scales by 2 and turns by 90. MovedBy undoes that transform, so the child moves by
  // exactly (1,0,0) in world space.
  const Placement moved = MovedBy(child, {1, 0, 0});
  moved.ApplyTo(child);
  EXPECT_NEAR(glm::distance(child.AbsolutePosition(), start + glm::vec3(1, 0, 0)), 0, 1e-5);
}

}  // namespace
}  // namespace zelmor::test
