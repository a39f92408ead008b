/*
 * Checks that an EditingState built from the main scene's world and fixed objects starts with the
 * world as both World() and GroupeCourant(), treats the grid and target as fixed but not the
 * world, and has PressePapiers not full.
 */
#include "world/editing_state.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zelmor
