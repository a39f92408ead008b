/*
 * Checks the main scene as built: the names and order of its top-level children, the grid and
 * light settings, the fixed objects list, and every camera's settings at start and after
 * ResetCameras. The camera test walks a table of member-function pointers, so one check lambda
 * covers all five cameras in both phases.
 */
#include "world/main_scene.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zelmor {
namespace {

TEST(MainSceneTest, TopLevelInOrder) {
  MainScene scene;
  std::vector<std::string> names;
  for (const auto& child : scene.Root().Children()) names.push_back(child->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"World", "XYZGrid1", "Target", "GLCamera_Perspective",
                                             "GLCamera_VueFace", "GLCamera_VueDroite",
                                             "GLCamera_VueGauche", "GLCamera_VueDessus"}));
  EXPECT_EQ(scene.World().CubeSize, 1);
  EXPECT_EQ(scene.World().Count(), 0);
  EXPECT_EQ(scene.Target().CubeSize, 1);
  EXPECT_EQ(scene.GLMaterialLibrary1.Name, "GLMaterialLibrary1");

  const TGLXYZGrid& grid = scene.XYZGrid1();
  EXPECT_EQ(grid.XSamplingScale, (TGLSamplingScale{-3, 3, 1}));
  EXPECT_EQ(grid.ZSamplingScale, (TGLSamplingScale{-3, 3, 1}));
  EXPECT_EQ(grid.YSamplingScale.Step, 1);
  EXPECT_EQ(grid.Parts, gpX | gpZ);

  // The light hangs under the perspective camera, not the root, and FixedObjects lists the grid,
  // then the target.
  TGLLightSource& light = scene.GLLightSource1();
  EXPECT_EQ(light.Parent(), &scene.GLCamera_Perspective());
  EXPECT_EQ(light.Name, "GLLightSource1");
  EXPECT_EQ(light.LightStyle, TLightStyle::lsOmni);
  EXPECT_EQ(scene.FixedObjects(),
            (std::vector<TGLBaseSceneObject*>{&scene.XYZGrid1(), &scene.Target()}));
}

// One camera's expected state; camera points at the MainScene accessor that returns it, called as
// (scene.*camera)().
struct Expected {
  TGLCamera& (MainScene::*camera)();
  TGLCameraStyle style;
  glm::vec4 position, direction, up;
  float sceneScale;
};

TEST(MainSceneTest, CamerasAsAtStartAndAfterReset) {
  using enum TGLCameraStyle;
  // Perspective looks from (1, 2, 15) with scale 1; each orthogonal view sits 100 units out on one
  // axis, looks back toward the origin with scale 0.3, and the top view, looking down Y, takes (0,
  // 0, -1) as up.
  const Expected expected[] = {
      {&MainScene::GLCamera_Perspective,
       csPerspective,
       {1, 2, 15, 1},
       {0, 0, 1, 0},
       {0, 1, 0, 0},
       1.0f},
      {&MainScene::GLCamera_VueFace,
       csOrthogonal,
       {0, 0, 100, 1},
       {0, 0, -1, 0},
       {0, 1, 0, 0},
       0.3f},
      {&MainScene::GLCamera_VueDroite,
       csOrthogonal,
       {-100, 0, 0, 1},
       {1, 0, 0, 0},
       {0, 1, 0, 0},
       0.3f},
      {&MainScene::GLCamera_VueGauche,
       csOrthogonal,
       {100, 0, 0, 1},
       {-1, 0, 0, 0},
       {0, 1, 0, 0},
       0.3f},
      {&MainScene::GLCamera_VueDessus,
       csOrthogonal,
       {0, 100, 0, 1},
       {0, -1, 0, 0},
       {0, 0, -1, 0},
       0.3f},
  };
  MainScene scene;
  // check names each failing camera and the phase; DepthOfView must be 1000 in both phases.
  auto check = [&](const char* when) {
    for (const Expected& e : expected) {
      const TGLCamera& c = (scene.*e.camera)();
      EXPECT_EQ(c.CameraStyle, e.style) << c.Name << " " << when;
      EXPECT_EQ(c.Position.AsVector(), e.position) << c.Name << " " << when;
      EXPECT_EQ(c.Direction.AsVector(), e.direction) << c.Name << " " << when;
      EXPECT_EQ(c.Up.AsVector(), e.up) << c.Name << " " << when;
      EXPECT_FLOAT_EQ(c.SceneScale, e.sceneScale) << c.Name << " " << when;
      EXPECT_EQ(c.DepthOfView, 1000) << c.Name;
    }
  };
  check("at start");
  for (const Expected& e : expected) EXPECT_EQ((scene.*e.camera)().FocalLength, 50);
  // Only the perspective camera targets the Target object; the face view has none.
  EXPECT_EQ(scene.GLCamera_Perspective().TargetObject, &scene.Target());
  EXPECT_EQ(scene.GLCamera_VueFace().TargetObject, nullptr);

  // Orbit, pan and zoom every camera, then reset: positions and scales return, zooms stay.
  for (const Expected& e : expected) {
    // Every camera is moved to (5, 6, 7) with scale 2 and focal length 80, so the reset's effect
    // shows on each.
    TGLCamera& c = (scene.*e.camera)();
    c.Position.SetPoint(5, 6, 7);
    c.SceneScale = 2;
    c.FocalLength = 80;
  }
  // ResetCameras restores style, position, direction, up and scene scale, while FocalLength keeps
  // 80, as the loop after check confirms.
  scene.ResetCameras();
  check("after reset");
  for (const Expected& e : expected) EXPECT_EQ((scene.*e.camera)().FocalLength, 80);
}

}  // namespace
}  // namespace zelmor
