#include <gtest/gtest.h>

#include "scene/camera.h"
#include "scene/picking.h"
#include "scene/primitives.h"

namespace zelmor {
namespace {

struct PickingFixture : ::testing::Test {
  TGLDummyCube scene;
  TGLDummyCube& world = scene.AddNewChild<TGLDummyCube>();
  TGLCamera& front = scene.AddNewChild<TGLCamera>();
  TGLCamera& perspective = scene.AddNewChild<TGLCamera>();
  TGLDummyCube& target = scene.AddNewChild<TGLDummyCube>();

  PickingFixture() {
    front.CameraStyle = TGLCameraStyle::csOrthogonal;
    front.Position.SetPoint(0, 0, 100);
    front.Direction.SetPoint(0, 0, -1);
    front.SceneScale = 0.3f;
    front.DepthOfView = 1000;
    perspective.Position.SetPoint(1, 2, 15);
    perspective.TargetObject = &target;
    perspective.DepthOfView = 1000;
  }
};

TEST_F(PickingFixture, NearestObjectUnderThePixelInBothProjections) {
  auto& back = world.AddNewChild<TGLCube>();
  back.Name = "Back";
  back.Position.SetPoint(0, 0, -3);
  auto& nearer = world.AddNewChild<TGLSphere>();
  nearer.Name = "Near";
  nearer.Position.SetPoint(0, 0, 0);
  // The centre pixel of the front view looks down -Z through the origin.
  EXPECT_EQ(PickAtPixel(world, front, 200, 150, 400, 300).object, &nearer);
  // The perspective camera looks at the target at the origin.
  EXPECT_EQ(PickAtPixel(world, perspective, 200, 150, 400, 300).object, &nearer);
  nearer.Visible = false;
  EXPECT_EQ(PickAtPixel(world, front, 200, 150, 400, 300).object, &back);
  // A corner pixel of the front view is far from both.
  EXPECT_EQ(PickAtPixel(world, front, 0, 0, 400, 300).object, nullptr);
}

TEST_F(PickingFixture, TrianglesDecideAfterTheBounds) {
  auto& torus = world.AddNewChild<TGLTorus>();
  torus.Scale.SetPoint(5, 5, 5);
  // The front view's centre ray passes through the torus hole: inside its bounds, no triangle.
  EXPECT_EQ(PickAtPixel(world, front, 200, 150, 400, 300).object, nullptr);
  auto& group = world.AddNewChild<TGLDummyCube>();
  group.Position.SetPoint(2, 0, 0);
  auto& child = group.AddNewChild<TGLCube>();
  child.Position.SetPoint(-2, 0, 0);
  PickHit hit = PickAtPixel(world, front, 200, 150, 400, 300);
  EXPECT_EQ(hit.object, &child);
  EXPECT_NEAR(hit.distance, 99.5f - front.NearPlane, 0.01f);  // from the near plane
  // Ignored objects and their subtrees are skipped.
  EXPECT_EQ(PickAtPixel(world, front, 200, 150, 400, 300, {&group}).object, nullptr);
}

}  // namespace
}  // namespace zelmor
