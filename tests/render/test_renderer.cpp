#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "render_fixture.h"
#include "scene/primitives.h"
#include "world/main_scene.h"

namespace zelmor::test {
namespace {

constexpr int kCx = RenderTest::kWidth / 2;
constexpr int kCy = RenderTest::kHeight / 2;

bool Near(const Pixel& p, int r, int g, int b, int tolerance = 3) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
         std::abs(p.b - b) <= tolerance;
}

class SceneRender : public RenderTest {
 protected:
  MainScene scene;

  // The perspective view as the editor shows it: fog on, the camera's light.
  RenderOptions Perspective() {
    RenderOptions o;
    o.fog = true;
    o.showGrid = false;
    o.lights = CollectLights(scene.Root());
    return o;
  }
  TGLCube& AddCube(const glm::vec4& diffuse) {
    auto& cube = scene.World().AddNewChild<TGLCube>();
    cube.Material.FrontProperties.Diffuse = diffuse;
    return cube;
  }
  // kWallCubes touching cubes in a kWallColumns-wide rectangle facing the perspective camera,
  // 260 away: more vertices than one merged chunk holds. Cube i glows emission(i).
  static constexpr int kWallColumns = 120, kWallCubes = 12000;
  template <class Emission>
  std::vector<TGLCube*> AddCubeWall(Emission emission) {
    std::vector<TGLCube*> cubes;
    for (int i = 0; i < kWallCubes; ++i) {
      auto& cube = AddCube({0, 0, 0, 1});
      cube.Position.SetPoint(static_cast<float>(i % kWallColumns) - 59.5f,
                             static_cast<float>(i / kWallColumns) - 49.5f, 0);
      cube.Material.FrontProperties.Emission = emission(i);
      cubes.push_back(&cube);
    }
    scene.GLCamera_Perspective().Position.SetPoint(0, 0, 260);
    return cubes;
  }
  // The pixel in front of a cube's face towards the camera.
  Pixel FrontOf(const TGLCube& cube) const {
    return AtWorld(scene.GLCamera_Perspective(),
                   glm::vec3(cube.Position.AsAffine()) + glm::vec3(0, 0, 0.5f));
  }
  // A see-through plane facing the camera, unlit so its colour is exact.
  TGLPlane& AddGlass(const glm::vec4& color, float z) {
    auto& plane = scene.World().AddNewChild<TGLPlane>();
    plane.Position.SetPoint(0, 0, z);
    plane.Material.BlendingMode = TBlendingMode::bmTransparency;
    plane.Material.FrontProperties.Diffuse = {0, 0, 0, color.a};
    plane.Material.FrontProperties.Emission = color;
    return plane;
  }
  // Unlit: only emission counts.
  RenderOptions Flat() {
    RenderOptions o = Perspective();
    o.lights.clear();
    o.sceneAmbient = {0, 0, 0, 1};
    return o;
  }
  // Whether a pixel next to the one of a world point has the colour (lines are one pixel wide).
  bool NearWorld(const glm::vec3& p, int r, int g, int b) {
    const auto& camera = scene.GLCamera_Perspective();
    glm::vec4 clip =
        camera.ProjectionMatrix(kWidth, kHeight) * camera.ViewMatrix() * glm::vec4(p, 1.0f);
    const int x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * kWidth);
    const int y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * kHeight);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (Near(At(x + dx, y + dy), r, g, b)) return true;
    return false;
  }
  void DrawPerspective(const RenderOptions& o) {
    Draw(scene.Root(), scene.GLCamera_Perspective(), o);
  }
};

TEST_F(SceneRender, RedCubeOnTheDefaultBackgroundIsLitRed) {
  AddCube({1, 0, 0, 1});
  RenderOptions options = Perspective();
  ASSERT_EQ(options.lights.size(), 1u);
  EXPECT_NEAR(options.lights[0].position.z, 15.0f, 1e-4f);  // rides on the camera
  DrawPerspective(options);

  EXPECT_TRUE(Near(At(0, 0), 0, 0, 255, 0)) << At(0, 0);
  EXPECT_TRUE(Near(At(kWidth - 1, kHeight - 1), 0, 0, 255, 0));
  EXPECT_EQ(At(0, 0).a, 255);
  const Pixel lit = At(kCx, kCy);
  EXPECT_GT(lit.r, 200) << lit;
  EXPECT_LT(lit.g, 30) << lit;
  EXPECT_LT(lit.b, 30) << lit;

  // Without the light only the ambient part is left: the red comes from the light.
  options.lights.clear();
  DrawPerspective(options);
  const Pixel unlit = At(kCx, kCy);
  EXPECT_LT(unlit.r, 30) << unlit;
  EXPECT_LT(unlit.b, 30) << unlit;
}

TEST_F(SceneRender, ShadingFollowsTheLightAndEmissionAndAmbientAdd) {
  auto& cube = AddCube({0, 0, 0, 1});
  cube.Material.FrontProperties.Emission = {0, 0.5f, 0, 1};
  cube.Material.FrontProperties.Ambient = {0, 0, 1, 1};
  RenderOptions options = Perspective();
  options.lights.clear();
  DrawPerspective(options);
  // Emission plus material ambient times the scene's ambient (0.2).
  EXPECT_TRUE(Near(At(kCx, kCy), 0, 128, 51, 3)) << At(kCx, kCy);
}

TEST_F(SceneRender, HiddenObjectsAndTheirSubtreesDoNotDraw) {
  struct Case {
    bool hideGroup, hideCube;
  };
  for (Case c : {Case{false, true}, Case{true, false}}) {
    MainScene fresh;
    auto& group = fresh.World().AddNewChild<TGLDummyCube>();
    auto& cube = group.AddNewChild<TGLCube>();
    cube.Material.FrontProperties.Diffuse = {1, 0, 0, 1};
    group.Visible = !c.hideGroup;
    cube.Visible = !c.hideCube;
    RenderOptions options;
    options.showGrid = false;
    options.lights = CollectLights(fresh.Root());
    Draw(fresh.Root(), fresh.GLCamera_Perspective(), options);
    EXPECT_TRUE(Near(At(kCx, kCy), 0, 0, 255, 0)) << c.hideGroup << c.hideCube;
    EXPECT_EQ(renderer_->Stats().instances, 0u);
  }
}

TEST_F(SceneRender, TransparentObjectBlendsOverWhatIsBehindIt) {
  // The glass comes first in the tree and in front: it must still show the green plane behind
  // it, so it is drawn after the opaque objects.
  AddGlass({1, 0, 0, 0.5f}, 0);
  auto& behind = AddGlass({0, 1, 0, 1}, -3);
  behind.Material.BlendingMode = TBlendingMode::bmOpaque;
  behind.Scale.SetVector({4, 4, 1, 0});
  DrawPerspective(Flat());
  EXPECT_TRUE(Near(At(kCx, kCy), 128, 128, 0)) << At(kCx, kCy);

  // Over the background alone the glass mixes with the blue.
  behind.Visible = false;
  DrawPerspective(Flat());
  EXPECT_TRUE(Near(At(kCx, kCy), 128, 0, 128)) << At(kCx, kCy);
  EXPECT_EQ(At(kCx, kCy).a, 255);

  // Without face culling a see-through cube shows its front and its back: two layers.
  auto& cube = AddCube({0, 0, 0, 0.5f});
  cube.Material.FrontProperties.Emission = {1, 0, 0, 1};
  cube.Material.BlendingMode = TBlendingMode::bmTransparency;
  cube.Position.SetPoint(0, 0, -1.5f);
  scene.World().Child(0).Visible = false;
  DrawPerspective(Flat());
  EXPECT_TRUE(Near(At(kCx, kCy), 191, 0, 64)) << At(kCx, kCy);
}

TEST_F(SceneRender, TransparentObjectsAreDrawnBackToFront) {
  // The far glass is listed last, yet the near one's colour must end on top.
  AddGlass({1, 0, 0, 0.5f}, 0);
  AddGlass({0, 1, 0, 0.5f}, -3).Scale.SetVector({4, 4, 1, 0});
  DrawPerspective(Flat());
  // Blue, then green at half, then red at half over that.
  EXPECT_TRUE(Near(At(kCx, kCy), 128, 64, 64)) << At(kCx, kCy);
}

TEST_F(SceneRender, GridDrawsGreyLinesWhenShown) {
  auto greyPixels = [this] {
    int count = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (Near(At(x, y), 128, 128, 128, 2)) ++count;
    return count;
  };
  RenderOptions options = Perspective();
  options.showGrid = true;
  DrawPerspective(options);
  const int shown = greyPixels();
  EXPECT_GT(shown, 300);
  // The grid's line through the target, along X, crosses the middle of the picture.
  EXPECT_TRUE(Near(AtWorld(scene.GLCamera_Perspective(), {2.0f, 0, 0}), 128, 128, 128, 2));
  EXPECT_EQ(renderer_->Stats().lineVertices, 2u * 14u);

  options.showGrid = false;
  DrawPerspective(options);
  EXPECT_EQ(greyPixels(), 0);
  options.showGrid = true;
  scene.XYZGrid1().Visible = false;
  DrawPerspective(options);
  EXPECT_EQ(greyPixels(), 0);
}

TEST_F(SceneRender, SelectionAxesShowRedGreenBlueAlongTheObjectsAxes) {
  auto& cube = AddCube({0.5f, 0.5f, 0.5f, 1});
  cube.ShowAxes = true;
  cube.Turn(30);
  RenderOptions options = Perspective();
  options.backgroundColor = 0x000000;
  options.lights.clear();
  DrawPerspective(options);
  const glm::mat4 m = cube.AbsoluteMatrix();
  auto along = [&m](float x, float y, float z) { return glm::vec3(m * glm::vec4(x, y, z, 1)); };
  EXPECT_TRUE(NearWorld(along(0.8f, 0, 0), 255, 0, 0));
  EXPECT_TRUE(NearWorld(along(0, 0.8f, 0), 0, 255, 0));
  EXPECT_TRUE(NearWorld(along(0, 0, 0.8f), 0, 0, 255));

  cube.ShowAxes = false;
  DrawPerspective(options);
  EXPECT_FALSE(NearWorld(along(0.8f, 0, 0), 255, 0, 0));
}

TEST_F(SceneRender, TexturedPlaneWithTopLeftTransparencyShowsTheBackground) {
  // Left half magenta (the top-left colour), right half green.
  RgbaImage picture{4, 4, {}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      if (x < 2)
        picture.pixels.insert(picture.pixels.end(), {255, 0, 255, 255});
      else
        picture.pixels.insert(picture.pixels.end(), {0, 255, 0, 255});
    }
  loader_->images["/pictures/halves.bmp"] = picture;

  auto& plane = scene.World().AddNewChild<TGLPlane>();
  plane.Params.width = 4;
  plane.Params.height = 4;
  auto& texture = plane.Material.Texture;
  texture.Disabled = false;
  texture.PictureFileName = "/pictures/halves.bmp";
  plane.Material.BlendingMode = TBlendingMode::bmTransparency;
  texture.TextureMode = TTextureMode::tmReplace;
  texture.ImageAlpha = TTextureImageAlpha::tiaTopLeftPointColorTransparent;

  const auto& camera = scene.GLCamera_Perspective();
  DrawPerspective(Perspective());
  EXPECT_TRUE(Near(AtWorld(camera, {-1, 0.5f, 0}), 0, 0, 255, 1)) << AtWorld(camera, {-1, 0.5f, 0});
  EXPECT_TRUE(Near(AtWorld(camera, {1, 0.5f, 0}), 0, 255, 0, 1)) << AtWorld(camera, {1, 0.5f, 0});

  // Drawn opaque, the transparent colour shows as it is.
  plane.Material.BlendingMode = TBlendingMode::bmOpaque;
  DrawPerspective(Perspective());
  EXPECT_TRUE(Near(AtWorld(camera, {-1, 0.5f, 0}), 255, 0, 255, 1));

  // A picture that cannot be read leaves the plane untextured, and is asked for once.
  const int loadsBefore = loader_->loads;
  texture.PictureFileName = "/pictures/missing.bmp";
  plane.Material.FrontProperties.Emission = {1, 1, 0, 1};
  DrawPerspective(Flat());
  DrawPerspective(Flat());
  EXPECT_EQ(loader_->loads, loadsBefore + 1);
  EXPECT_TRUE(Near(AtWorld(camera, {-1, 0.5f, 0}), 255, 255, 0, 1))
      << AtWorld(camera, {-1, 0.5f, 0});
}

TEST_F(SceneRender, ModulatedTextureTakesTheLitColourTimesThePicture) {
  RgbaImage white{1, 1, {255, 128, 255, 255}};
  loader_->images["/pictures/pink.bmp"] = white;
  auto& cube = AddCube({1, 1, 1, 1});
  cube.Material.FrontProperties.Ambient = {0, 0, 0, 1};
  cube.Material.FrontProperties.Emission = {1, 1, 0, 1};
  cube.Material.Texture = {false, "/pictures/pink.bmp", TTextureMode::tmModulate,
                           TTextureImageAlpha::tiaDefault};
  RenderOptions options = Perspective();
  options.lights.clear();
  DrawPerspective(options);
  EXPECT_TRUE(Near(At(kCx, kCy), 255, 128, 0, 2)) << At(kCx, kCy);
}

TEST_F(SceneRender, EqualShapesShareOneBufferAndOneDrawCall) {
  // Start from an empty cache: shapes of earlier tests are released.
  DrawPerspective(Perspective());
  renderer_->ReleaseUnused();
  ASSERT_EQ(renderer_->Stats().shapeBuffers, 0u);
  const auto uploadsBefore = renderer_->Stats().shapeUploads;
  auto& a = AddCube({1, 0, 0, 1});
  auto& b = AddCube({0, 1, 0, 1});
  b.Position.SetPoint(2, 0, 0);
  DrawPerspective(Perspective());
  auto stats = renderer_->Stats();
  EXPECT_EQ(stats.shapeUploads, uploadsBefore + 1);
  EXPECT_EQ(stats.drawCalls, 1u);
  EXPECT_EQ(stats.instances, 2u);
  // Both colours travel per instance.
  EXPECT_GT(At(kCx, kCy).r, 200);
  EXPECT_GT(AtWorld(scene.GLCamera_Perspective(), {2, 0, 0.5f}).g, 150);

  auto& sphere = scene.World().AddNewChild<TGLSphere>();
  sphere.Position.SetPoint(-2, 0, 0);
  DrawPerspective(Perspective());
  stats = renderer_->Stats();
  EXPECT_EQ(stats.shapeUploads, uploadsBefore + 2);
  EXPECT_EQ(stats.drawCalls, 2u);
  EXPECT_EQ(stats.shapeBuffers, 2u);
  DrawPerspective(Perspective());
  EXPECT_EQ(renderer_->Stats().shapeUploads, uploadsBefore + 2);  // kept between frames

  // Once no object uses the cube's shape, its buffers go.
  scene.World().DeleteChild(a);
  scene.World().DeleteChild(b);
  DrawPerspective(Perspective());
  renderer_->ReleaseUnused();
  EXPECT_EQ(renderer_->Stats().shapeBuffers, 1u);
}

TEST_F(SceneRender, ManyEqualShapesDrawAsOneMergedMeshThatFollowsChanges) {
  // 48 cubes in a row, each glowing its own colour: enough to be merged into one mesh.
  std::vector<TGLCube*> cubes;
  for (int i = 0; i < 48; ++i) {
    auto& cube = AddCube({0, 0, 0, 1});
    cube.Position.SetPoint(static_cast<float>(i - 24) * 1.5f, 0, 0);
    cube.Material.FrontProperties.Emission = {static_cast<float>(i) / 47.0f, 1, 0, 1};
    cubes.push_back(&cube);
  }
  auto& camera = scene.GLCamera_Perspective();
  camera.Position.SetPoint(0, 0, 150);
  RenderOptions options = Flat();
  options.fog = false;
  DrawPerspective(options);
  auto stats = renderer_->Stats();
  EXPECT_EQ(stats.drawCalls, 1u);
  const auto rebuilds = stats.mergedRebuilds;
  auto front = [&](int i) {
    return AtWorld(camera, glm::vec3(cubes[static_cast<std::size_t>(i)]->Position.AsAffine()) +
                               glm::vec3(0, 0, 0.5f));
  };
  EXPECT_TRUE(Near(front(0), 0, 255, 0, 2)) << front(0);
  EXPECT_TRUE(Near(front(47), 255, 255, 0, 2)) << front(47);

  // A still world is not merged again.
  DrawPerspective(options);
  EXPECT_EQ(renderer_->Stats().mergedRebuilds, rebuilds);

  // Moving one cube, recolouring another: the next frame shows both changes.
  const glm::vec3 oldPlace = cubes[10]->Position.AsAffine();
  cubes[10]->Position.Translate({0, 3, 0});
  cubes[20]->Material.FrontProperties.Emission = {0, 0, 1, 1};
  cubes[20]->Material.FrontProperties.Diffuse = {0, 0, 0, 1};
  DrawPerspective(options);
  EXPECT_EQ(renderer_->Stats().mergedRebuilds, rebuilds + 1);
  EXPECT_TRUE(Near(AtWorld(camera, oldPlace + glm::vec3(0, 0, 0.5f)), 0, 0, 255, 0));
  EXPECT_TRUE(Near(front(10), static_cast<int>(10 / 47.0f * 255 + 0.5f), 255, 0, 2)) << front(10);
  EXPECT_TRUE(Near(front(20), 0, 0, 255, 2)) << front(20);
}

TEST_F(SceneRender, FogFadesFarObjectsToTheBackground) {
  auto& cube = AddCube({0, 0, 0, 1});
  cube.Material.FrontProperties.Emission = {1, 0, 0, 1};
  cube.Scale.SetVector({40, 40, 40, 0});
  auto& camera = scene.GLCamera_Perspective();
  camera.Position.SetPoint(0, 0, 570);  // the near face 550 away: halfway into the fog
  RenderOptions options = Flat();
  DrawPerspective(options);
  EXPECT_TRUE(Near(At(kCx, kCy), 128, 0, 128, 3)) << At(kCx, kCy);
  options.fog = false;
  DrawPerspective(options);
  EXPECT_TRUE(Near(At(kCx, kCy), 255, 0, 0, 3)) << At(kCx, kCy);
}

TEST_F(SceneRender, OrthographicViewsDrawTheirCamerasPicture) {
  AddCube({1, 0, 0, 1});
  RenderOptions options;
  options.showGrid = false;
  options.lights = CollectLights(scene.Root());
  Draw(scene.Root(), scene.GLCamera_VueFace(), options);
  EXPECT_GT(At(kCx, kCy).r, 200) << At(kCx, kCy);
  // The default cube is 1 unit wide; the front view shows 100 / (50 * 0.3) units of height.
  const int halfCubePixels = static_cast<int>(0.5f / (100.0f / 15.0f) * kHeight);
  EXPECT_GT(At(kCx + halfCubePixels - 2, kCy).r, 200);
  EXPECT_TRUE(Near(At(kCx + halfCubePixels + 2, kCy), 0, 0, 255, 0));
  // The top view looks down: the same cube, lit from the perspective camera's light above.
  Draw(scene.Root(), scene.GLCamera_VueDessus(), options);
  EXPECT_GT(At(kCx, kCy).r, 25) << At(kCx, kCy);
  EXPECT_GT(At(kCx, kCy).r, At(kCx, kCy).g + 15);
}

// Every kind of material the renderer draws differently: plain, many of one small shape,
// see-through, additive, textured (box and spherical mapping, a picture of power-of-two size and
// one of another) in each blending, the grid and an object's axes.
void AddEveryMaterialKind(MainScene& scene, MapImageLoader& loader) {
  const auto picture = [](int width, int height) {
    RgbaImage image{width, height, {}};
    image.pixels.assign(static_cast<std::size_t>(width * height * 4), 200);
    return image;
  };
  loader.images["/pictures/square.bmp"] = picture(8, 8);
  loader.images["/pictures/odd.bmp"] = picture(5, 3);
  scene.World().AddNewChild<TGLSphere>().ShowAxes = true;
  for (int i = 0; i < 40; ++i)
    scene.World().AddNewChild<TGLCube>().Position.SetPoint(static_cast<float>(i) * 0.1f, 1, 0);
  const struct {
    TBlendingMode blending;
    const char* picture;
    TTextureMode mode;
  } kinds[] = {
      {TBlendingMode::bmTransparency, nullptr, TTextureMode::tmDecal},
      {TBlendingMode::bmAdditive, nullptr, TTextureMode::tmDecal},
      {TBlendingMode::bmOpaque, "/pictures/square.bmp", TTextureMode::tmDecal},
      {TBlendingMode::bmOpaque, "/pictures/odd.bmp", TTextureMode::tmModulate},
      {TBlendingMode::bmTransparency, "/pictures/square.bmp", TTextureMode::tmBlend},
      {TBlendingMode::bmAdditive, "/pictures/odd.bmp", TTextureMode::tmReplace},
  };
  float x = -3;
  for (const auto& kind : kinds) {
    for (bool sphere : {false, true}) {
      TGLSceneObject& object =
          sphere ? static_cast<TGLSceneObject&>(scene.World().AddNewChild<TGLSphere>())
                 : scene.World().AddNewChild<TGLCube>();
      object.Position.SetPoint(x, -1, 0);
      x += 0.6f;
      object.Material.BlendingMode = kind.blending;
      object.Material.FrontProperties.Diffuse.a = 0.5f;
      if (kind.picture) object.Material.Texture = {false, kind.picture, kind.mode, {}};
    }
  }
}

TEST_F(SceneRender, ALargeBatchIsMergedInChunksAndAMoveMakesOnlyItsChunkAgain) {
  constexpr int kColumns = kWallColumns, kCount = kWallCubes;
  const std::vector<TGLCube*> cubes = AddCubeWall([](int) { return glm::vec4(0, 1, 0, 1); });
  auto& camera = scene.GLCamera_Perspective();
  RenderOptions options = Flat();
  options.fog = false;
  auto front = [&](int i) { return FrontOf(*cubes[static_cast<std::size_t>(i)]); };
  const auto rebuildsBefore = renderer_->Stats().mergedRebuilds;
  DrawPerspective(options);
  const auto stats = renderer_->Stats();
  EXPECT_GT(stats.drawCalls, 1u);
  EXPECT_LT(stats.drawCalls, 10u);
  EXPECT_EQ(stats.mergedRebuilds - rebuildsBefore, stats.drawCalls);
  for (int i : {0, kColumns - 1, kCount / 2, kCount - kColumns, kCount - 1})
    EXPECT_TRUE(Near(front(i), 0, 255, 0, 2)) << "cube " << i << ": " << front(i);

  // The last cube goes away: only its chunk is made again, and its place is empty.
  const glm::vec3 place = cubes.back()->Position.AsAffine();
  cubes.back()->Position.Translate({0, 0, 500});
  DrawPerspective(options);
  EXPECT_EQ(renderer_->Stats().mergedRebuilds, stats.mergedRebuilds + 1);
  EXPECT_TRUE(Near(AtWorld(camera, place + glm::vec3(0, 0, 0.5f)), 0, 0, 255, 0));
  EXPECT_TRUE(Near(front(0), 0, 255, 0, 2)) << front(0);
}

TEST_F(SceneRender, ObjectsWhollyOutsideTheViewAreLeftOutAndThoseReachingIntoItAreDrawn) {
  auto& camera = scene.GLCamera_Perspective();
  camera.Position.SetPoint(0, 0, 20);
  RenderOptions options = Flat();
  options.fog = false;
  auto glowing = [&](float x, float y, float z) -> TGLCube& {
    auto& cube = AddCube({0, 0, 0, 1});
    cube.Position.SetPoint(x, y, z);
    cube.Material.FrontProperties.Emission = {1, 1, 0, 1};
    return cube;
  };
  for (int i = 0; i < 5; ++i) glowing(static_cast<float>(i - 2) * 2, 0, 0);
  for (int i = 0; i < 10; ++i) glowing(static_cast<float>(i), 0, 40);  // behind the camera
  glowing(0, 500, 0);                                                  // far above the view
  // Centred far right of the view, long enough to reach into it; turned, so only its matrix
  // tells how far it reaches.
  auto& beam = glowing(55, -4, 0);
  beam.Scale.SetVector({1, 1, 100, 0});
  beam.SetTurnAngle(90);
  // Around the camera: the camera is inside it, every plane cuts it.
  auto& room = glowing(0, 0, 20);
  room.Scale.SetVector({200, 200, 200, 0});
  room.Material.FrontProperties.Emission = {0, 0, 1, 1};
  room.Material.FrontProperties.Diffuse = {0, 0, 1, 1};

  DrawPerspective(options);
  EXPECT_EQ(renderer_->Stats().instancesLeftOut, 11u);
  for (int i = 0; i < 5; ++i) {
    const glm::vec3 front(static_cast<float>(i - 2) * 2, 0, 0.5f);
    EXPECT_TRUE(Near(AtWorld(camera, front), 255, 255, 0, 2))
        << i << ": " << AtWorld(camera, front);
  }
  // The beam's part inside the view, near its left end.
  EXPECT_TRUE(Near(AtWorld(camera, {6, -4, 0.5f}), 255, 255, 0, 2))
      << AtWorld(camera, {6, -4, 0.5f});
  // Between the cubes, the inside of the room.
  EXPECT_TRUE(Near(AtWorld(camera, {1, 2, 0}), 0, 0, 255, 2)) << AtWorld(camera, {1, 2, 0});
}

TEST_F(SceneRender, MergedLaterTheFirstPictureDrawsFromInstancesAndTheMergesKeepIt) {
  // Two chunks' worth, each half its own colour.
  constexpr int kColumns = kWallColumns, kCount = kWallCubes;
  const std::vector<TGLCube*> cubes = AddCubeWall(
      [](int i) { return i < kCount / 2 ? glm::vec4(0, 1, 0, 1) : glm::vec4(1, 0, 1, 1); });
  RenderOptions options = Flat();
  options.fog = false;
  auto front = [&](int i) { return FrontOf(*cubes[static_cast<std::size_t>(i)]); };
  const int samples[] = {0,          kColumns - 1,      kCount / 2 - 1,
                         kCount / 2, kCount - kColumns, kCount - 1};
  auto expectColours = [&](const char* when) {
    for (int i : samples) {
      const bool green = i < kCount / 2;
      EXPECT_TRUE(Near(front(i), green ? 0 : 255, green ? 255 : 0, green ? 0 : 255, 2))
          << when << ", cube " << i << ": " << front(i);
    }
  };

  renderer_->SetMergeLater(true);
  const auto before = renderer_->Stats().mergedRebuilds;
  DrawPerspective(options);
  const auto first = renderer_->Stats();
  EXPECT_EQ(first.mergedRebuilds, before) << "the first picture waited for a merge";
  EXPECT_GT(first.drawCalls, 1u);
  EXPECT_TRUE(renderer_->MergesWaiting());
  expectColours("from instances");

  std::size_t merges = 0;
  while (renderer_->MergeNext()) ++merges;
  EXPECT_EQ(merges, first.drawCalls);
  EXPECT_FALSE(renderer_->MergesWaiting());
  DrawPerspective(options);
  EXPECT_EQ(renderer_->Stats().mergedRebuilds, before + merges) << "merged again at the picture";
  EXPECT_EQ(renderer_->Stats().drawCalls, first.drawCalls);
  expectColours("merged");

  // Objects that moved are merged at once, as before; an added object waits again.
  cubes.front()->Position.Translate({0, 0, 500});
  DrawPerspective(options);
  EXPECT_EQ(renderer_->Stats().mergedRebuilds, before + merges + 1);
  EXPECT_FALSE(renderer_->MergesWaiting());
  EXPECT_TRUE(Near(front(0), 0, 0, 255, 0)) << front(0);
  AddCube({0, 0, 0, 1}).Position.SetPoint(0, 80, 0);
  DrawPerspective(options);
  EXPECT_TRUE(renderer_->MergesWaiting());
  EXPECT_TRUE(Near(front(kCount - 1), 255, 0, 255, 2)) << front(kCount - 1);
  while (renderer_->MergeNext()) {
  }
  renderer_->SetMergeLater(false);
}

TEST_F(SceneRender, AfterTheWarmUpTheFirstPictureOfEveryMaterialKindBuildsNothing) {
  AddEveryMaterialKind(scene, *loader_);
  RenderOptions options = Perspective();
  options.showGrid = true;

  // Without the warm-up, the first picture builds the ways it draws.
  Renderer cold(loader_.get());
  context_->RenderToImage(cold, scene.Root(), scene.GLCamera_Perspective(), options);
  const auto drawnCold = cold.Stats();
  EXPECT_EQ(drawnCold.variantsBuilt, 8u);

  Renderer warm(loader_.get());
  GLint framebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  warm.WarmUp();
  GLint after = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &after);
  EXPECT_EQ(after, framebuffer);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const auto warmedUp = warm.Stats();
  EXPECT_EQ(warmedUp.programCompiles, 3u);
  EXPECT_GE(warmedUp.variantsBuilt, drawnCold.variantsBuilt);
  // The warm-up leaves nothing behind that the statistics would show.
  EXPECT_EQ(warmedUp.shapeBuffers, 0u);
  EXPECT_EQ(warmedUp.shapeUploads, 0u);
  EXPECT_EQ(warmedUp.textures, 0u);
  EXPECT_EQ(warmedUp.mergedRebuilds, 0u);

  for (int frame = 0; frame < 2; ++frame) {
    pixels_ = context_->RenderToImage(warm, scene.Root(), scene.GLCamera_Perspective(), options);
    const auto drawn = warm.Stats();
    EXPECT_EQ(drawn.programCompiles, 3u);
    EXPECT_EQ(drawn.variantsBuilt, warmedUp.variantsBuilt);
    EXPECT_EQ(drawn.drawCalls, drawnCold.drawCalls);
    EXPECT_EQ(drawn.textures, 2u);
    EXPECT_GT(drawn.lineVertices, 0u);
  }
  // The warmed-up renderer draws the same picture as the other.
  EXPECT_EQ(pixels_,
            context_->RenderToImage(cold, scene.Root(), scene.GLCamera_Perspective(), options));
}

}  // namespace
}  // namespace zelmor::test
