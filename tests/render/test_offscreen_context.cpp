#include <gtest/gtest.h>

#include "render/offscreen_context.h"
#include "render/render_error.h"
#include "render/renderer.h"
#include "scene/primitives.h"
#include "world/main_scene.h"

namespace zelmor::test {
namespace {

TEST(OffscreenContext, PicturesComeTopRowFirstAtTheRequestedSize) {
  OffscreenContext context(64, 48);
  EXPECT_NE(context.Version().find("Core"), std::string::npos) << context.Version();
  MainScene scene;
  // A glowing plane in the upper part of the front view (which shows 6.7 units of height).
  auto& plane = scene.World().AddNewChild<TGLPlane>();
  plane.Position.SetPoint(0, 2.5f, 0);
  plane.Params.width = 10;
  plane.Material.FrontProperties.Emission = {1, 0, 0, 1};
  RenderOptions options;
  options.showGrid = false;
  {
    Renderer renderer;
    auto pixels = context.RenderToImage(renderer, scene.Root(), scene.GLCamera_VueFace(), options);
    ASSERT_EQ(pixels.size(), 64u * 48u * 4u);
    auto pixel = [&pixels](int x, int y) { return &pixels[(y * 64u + x) * 4u]; };
    EXPECT_GT(pixel(32, 6)[0], 200);   // near the top: the plane
    EXPECT_EQ(pixel(32, 40)[2], 255);  // near the bottom: the blue background
    EXPECT_EQ(pixel(32, 40)[0], 0);

    context.Resize(20, 10);
    pixels = context.RenderToImage(renderer, scene.Root(), scene.GLCamera_VueFace(), options);
    EXPECT_EQ(pixels.size(), 20u * 10u * 4u);
    context.MakeCurrent();
  }
  EXPECT_THROW(context.Resize(0, 10), RenderError);
  EXPECT_THROW(context.Resize(10, 100000), RenderError);
}

TEST(OffscreenContext, SeveralContextsLiveSideBySide) {
  OffscreenContext first(8, 8);
  { OffscreenContext second(4, 4); }  // the shared display stays up for the first
  first.MakeCurrent();
  MainScene scene;
  Renderer renderer;
  RenderOptions options;
  options.backgroundColor = 0x0000FF;  // red
  auto pixels = first.RenderToImage(renderer, scene.Root(), scene.GLCamera_Perspective(), options);
  EXPECT_EQ(pixels[0], 255);
  EXPECT_EQ(pixels[2], 0);
}

}  // namespace
}  // namespace zelmor::test
