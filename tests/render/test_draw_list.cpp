/*
 * Checks how DrawList sorts a scene into opaque and blended batches and line vertices, how grid
 * lines are laid out, and how the texture pixel helpers change alpha and size, all without
 * drawing.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "render/draw_list.h"
#include "render/texture_pixels.h"
#include "scene/primitives.h"
#include "scene/scene_helpers.h"
#include "world/main_scene.h"

namespace zelmor::test {
namespace {

TEST(DrawList, GroupsOpaqueObjectsByShapeAndLook) {
  MainScene scene;
  auto& world = scene.World();
  // Three equal cubes at x = 0, 1, 2 form one batch; the sphere, the wider cube and the pair
  // sharing a texture make the other three, for four in all.
  for (int i = 0; i < 3; ++i) world.AddNewChild<TGLCube>().Position.SetPoint(i, 0, 0);
  world.AddNewChild<TGLSphere>();
  auto& wide = world.AddNewChild<TGLCube>();
  wide.Params.width = 2;  // another shape
  auto& textured = world.AddNewChild<TGLCube>();
  textured.Material.Texture.Disabled = false;
  textured.Material.Texture.PictureFileName = "/p/a.bmp";
  auto& sameTexture = world.AddNewChild<TGLCube>();
  sameTexture.Material.Texture = textured.Material.Texture;

  DrawList list;
  list.Collect(scene.Root(), scene.GLCamera_Perspective().ViewMatrix(), false);
  ASSERT_EQ(list.opaque.size(), 4u);
  EXPECT_EQ(list.opaque[0].instances.size(), 3u);
  // model[3] is the translation column: the third instance is the cube at x = 2.
  EXPECT_EQ(list.opaque[0].instances[2].model[3], glm::vec4(2, 0, 0, 1));
  EXPECT_EQ(list.opaque[3].instances.size(), 2u);
  EXPECT_EQ(list.textures.size(), 1u);
  EXPECT_TRUE(list.blended.empty());
  EXPECT_TRUE(list.lines.empty());

  // Collected again, emptied batches are dropped.
  world.DeleteChild(wide);
  list.Collect(scene.Root(), scene.GLCamera_Perspective().ViewMatrix(), false);
  EXPECT_EQ(list.opaque.size(), 3u);
  // The 3 plain cubes, the sphere and the textured pair.
  EXPECT_EQ(list.InstanceCount(), 6u);
}

TEST(DrawList, BlendedObjectsComeFarthestFirstAndChildrenCarryTheirParentsPlace) {
  MainScene scene;  // the perspective camera looks from z = 15 towards the origin
  auto& group = scene.World().AddNewChild<TGLDummyCube>();
  // Children at group-relative z 0, 5 and -5 end at world z -10, -5 and -15; seen from z = 15 the
  // farthest, -15, must come first.
  group.Position.SetPoint(0, 0, -10);
  for (float z : {0.0f, 5.0f, -5.0f}) {
    auto& cube = group.AddNewChild<TGLCube>();
    cube.Position.SetPoint(0, 0, z);
    cube.Material.BlendingMode = TBlendingMode::bmTransparency;
  }
  DrawList list;
  list.Collect(scene.Root(), scene.GLCamera_Perspective().ViewMatrix(), false);
  ASSERT_EQ(list.blended.size(), 1u);  // equal neighbours share a draw
  const auto& items = list.blended[0].instances;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_FLOAT_EQ(items[0].model[3].z, -15);
  EXPECT_FLOAT_EQ(items[1].model[3].z, -10);
  EXPECT_FLOAT_EQ(items[2].model[3].z, -5);
}

TEST(DrawList, GridLinesSpanTheSamplingScalesOfTheDrawnParts) {
  TGLXYZGrid grid;
  // -3 to 3 in steps of 1 gives the seven X samples and -1 to 1 the three Z samples; each line has
  // two vertices.
  grid.XSamplingScale = {-3, 3, 1};
  grid.ZSamplingScale = {-1, 1, 1};
  grid.Parts = gpX | gpZ;
  std::vector<LineVertex> lines;
  AppendGridLines(grid, glm::mat4(1.0f), lines);
  // Along X at three Z samples, along Z at seven X samples; all in the plane y = 0.
  ASSERT_EQ(lines.size(), 2u * (3 + 7));
  // Lines along X come first, the first at z = -1 spanning the whole X range.
  EXPECT_EQ(lines[0].position, glm::vec3(-3, 0, -1));
  EXPECT_EQ(lines[1].position, glm::vec3(3, 0, -1));
  EXPECT_TRUE(std::all_of(lines.begin(), lines.end(),
                          [](const LineVertex& v) { return v.position.y == 0; }));

  // Hostile scales neither hang nor flood.
  grid.XSamplingScale = {-1e30f, 1e30f, 1e-30f};
  grid.ZSamplingScale = {0, 1, -1};
  lines.clear();
  AppendGridLines(grid, glm::mat4(1.0f), lines);
  // The bound allows 2001 lines of two vertices.
  EXPECT_LE(lines.size(), 2u * 2001u);
}

TEST(TexturePixels, ImageAlphaModes) {
  auto picture = [] {
    // top-left magenta, then black, magenta again, white (alpha 200)
    return RgbaImage{2, 2, {255, 0, 255, 255, 0, 0, 0, 255, 255, 0, 255, 255, 255, 255, 255, 200}};
  };
  auto alphas = [](const RgbaImage& image) {
    return std::vector<int>{image.pixels[3], image.pixels[7], image.pixels[11], image.pixels[15]};
  };
  struct Case {
    TTextureImageAlpha mode;
    std::vector<int> expected;
  };
  // The two magenta pixels clear when the top-left colour is transparent, the black one when black
  // is, and for intensity magenta gives (255 + 0 + 255) / 3 = 170.
  for (const Case& c : {
           Case{TTextureImageAlpha::tiaDefault, {255, 255, 255, 200}},
           Case{TTextureImageAlpha::tiaTopLeftPointColorTransparent, {0, 255, 0, 200}},
           Case{TTextureImageAlpha::tiaSuperBlackTransparent, {255, 0, 255, 200}},
           Case{TTextureImageAlpha::tiaOpaque, {255, 255, 255, 255}},
           Case{TTextureImageAlpha::tiaAlphaFromIntensity, {170, 0, 170, 255}},
       }) {
    // A fresh picture per case, as ApplyImageAlpha changes it in place.
    RgbaImage image = picture();
    ApplyImageAlpha(image, c.mode);
    EXPECT_EQ(alphas(image), c.expected) << static_cast<int>(c.mode);
  }
}

TEST(TexturePixels, OversizedPicturesShrinkKeepingProportions) {
  RgbaImage image{8, 4, std::vector<std::uint8_t>(8 * 4 * 4, 7)};
  LimitImageSize(image, 4);
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.height, 2);
  EXPECT_TRUE(image.Valid());
}

}  // namespace
}  // namespace zelmor::test
