#include <gtest/gtest.h>

#include "editing/editor_session.h"
#include "editing/object_commands.h"
#include "editing/properties_commands.h"
#include "editing/session_fixture.h"
#include "scene/primitives.h"

namespace zelmor::test {
namespace {

void ExpectNear(const glm::vec4& a, const glm::vec4& b) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-5) << "component " << i;
}

// Reset rotations keeps the three angles and drops what relative turns (a drag) added beyond
// them: the orientation is rebuilt pitch first, then turn, then roll.
TEST(PropertiesCommands, ResetRotationsRebuildsTheOrientationFromTheAngles) {
  EditorSession session;
  session.SetTexts(&CommandTexts());
  TGLBaseSceneObject& box = NouvelObjet(session, "mo_Cube");
  box.Position.SetPoint(1, 2, 3);
  box.Scale.SetVector(glm::vec4(2, 1, 0.5f, 0));
  session.Undo().MarkClean();
  {
    PropertiesSession dialog(session);
    dialog.SetAngle(1, 40);  // turn before pitch: not the order the reset rebuilds in
    dialog.SetAngle(0, 30);
    dialog.SetAngle(2, 15);
    dialog.Ok();
  }
  box.Pitch(25);  // a relative turn, as dragging adds, that leaves the angles as they were
  const std::string before = WorldBytes(session);
  TGLCube expected;
  expected.SetPitchAngle(30);
  expected.SetTurnAngle(40);
  expected.SetRollAngle(15);
  ASSERT_GT(glm::length(glm::vec3(box.Direction.AsVector() - expected.Direction.AsVector())),
            0.01f);

  struct Case {
    bool ok;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ok ? "Ok" : "Cancel");
    const std::size_t steps = session.Undo().UndoCount();
    PropertiesSession dialog(session);
    dialog.ResetRotations();
    ExpectNear(box.Direction.AsVector(), expected.Direction.AsVector());
    ExpectNear(box.Up.AsVector(), expected.Up.AsVector());
    EXPECT_FLOAT_EQ(box.PitchAngle(), 30);
    EXPECT_FLOAT_EQ(box.TurnAngle(), 40);
    EXPECT_FLOAT_EQ(box.RollAngle(), 15);
    ExpectNear(box.Position.AsVector(), {1, 2, 3, 1});
    ExpectNear(box.Scale.AsVector(), {2, 1, 0.5f, 0});
    if (c.ok) {
      dialog.Ok();
      EXPECT_EQ(session.Undo().UndoCount(), steps + 1);
    } else {
      dialog.Cancel();
      EXPECT_EQ(WorldBytes(session), before);
      EXPECT_EQ(session.Undo().UndoCount(), steps);
    }
  }
  session.Undo().Undo();
  EXPECT_EQ(WorldBytes(session), before);
}

}  // namespace
}  // namespace zelmor::test
