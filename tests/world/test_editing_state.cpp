#include "world/editing_state.h"

#include <gtest/gtest.h>

#include "scene/primitives.h"
#include "world/main_scene.h"

namespace zelmor {
namespace {

TEST(EditingStateTest, StartsOnTheWorldWithTheFixedObjects) {
  MainScene scene;
  EditingState state(scene.World(), scene.FixedObjects());
  EXPECT_EQ(state.World(), &scene.World());
  EXPECT_EQ(state.GroupeCourant(), &scene.World());
  EXPECT_TRUE(state.IsFixed(scene.XYZGrid1()));
  EXPECT_TRUE(state.IsFixed(scene.Target()));
  EXPECT_FALSE(state.IsFixed(scene.World()));
  EXPECT_FALSE(state.PressePapiers.full);
}

TEST(ChangeEchelleMondeTest, ScalesDirectChildrenAboutTheOrigin) {
  TGLDummyCube world;
  auto& a = world.AddNewChild<TGLCube>();
  a.Position.SetPoint(1, -2, 3);
  a.Scale.SetPoint(1, 2, 0.5f);
  auto& inner = a.AddNewChild<TGLCube>();
  inner.Position.SetPoint(1, 1, 1);
  ChangeEchelleMonde(world, 2);
  EXPECT_EQ(a.Position.AsVector(), glm::vec4(2, -4, 6, 1));
  EXPECT_EQ(a.Scale.AsVector(), glm::vec4(2, 4, 1, 0));
  // Children follow through their parent's scale; their own values stay.
  EXPECT_EQ(inner.Position.AsVector(), glm::vec4(1, 1, 1, 1));
  EXPECT_EQ(inner.Scale.AsVector(), glm::vec4(1, 1, 1, 0));
  EXPECT_EQ(world.Scale.AsVector(), glm::vec4(1, 1, 1, 0));
  ChangeEchelleMonde(world, 0.5f);
  EXPECT_EQ(a.Position.AsVector(), glm::vec4(1, -2, 3, 1));
}

}  // namespace
}  // namespace zelmor
