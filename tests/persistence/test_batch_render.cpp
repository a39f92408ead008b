// `zelmor --render` on the real executable, without any display.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "persistence/world_files.h"
#include "scene/primitives.h"
#include "support/gltf_fixture.h"
#include "support/run_zelmor.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "world/editor_classes.h"
#include "world/main_scene.h"
#include "world/my_free_form.h"

namespace zelmor {
namespace {

using test::ReadFile;
using test::RunZelmor;
using test::TempDir;
using test::WriteFile;

struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::array<int, 3> At(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
  }
};

std::uint32_t BigEndian(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// Reads the 8-bit RGBA PNG files the editor writes: unfiltered rows in stored deflate blocks.
Picture ReadStoredPng(const std::string& png) {
  Picture picture;
  std::string data;
  for (std::size_t at = 8; at + 8 <= png.size();) {
    std::uint32_t length = BigEndian(png, at);
    std::string type = png.substr(at + 4, 4);
    if (type == "IHDR") {
      picture.width = BigEndian(png, at + 8);
      picture.height = BigEndian(png, at + 12);
    } else if (type == "IDAT") {
      data += png.substr(at + 8, length);
    }
    at += 12 + length;
  }
  std::string raw;
  for (std::size_t at = 2; at + 5 <= data.size();) {  // past the zlib header
    bool last = data[at] & 1;
    std::size_t len = static_cast<unsigned char>(data[at + 1]) |
                      static_cast<std::size_t>(static_cast<unsigned char>(data[at + 2])) << 8;
    raw += data.substr(at + 5, len);
    at += 5 + len;
    if (last) break;
  }
  const std::size_t stride = picture.width * 4 + 1;
  for (std::uint32_t y = 0; y < picture.height && (y + 1) * stride <= raw.size(); ++y)
    for (std::size_t i = 1; i < stride; ++i)
      picture.rgba.push_back(static_cast<std::uint8_t>(raw[y * stride + i]));
  return picture;
}

const char kRedCube[] =
    "<?xml version=\"1.0\"?>\r\n<FichierZelmor>\r\n  <NbObjets>1</NbObjets>\r\n  <Objets>\r\n"
    "    <TGLCube name=\"Cube\" type=\"object\">\r\n"
    "      <Material.FrontProperties.Diffuse.Color type=\"binary\">"
    "0000803F00000000000000000000803F</Material.FrontProperties.Diffuse.Color>\r\n"
    "    </TGLCube>\r\n  </Objets>\r\n</FichierZelmor>\r\n";

TEST(BatchRender, RedCubeOnTheDefaultBlueBackground) {
  TempDir dir;
  if (!std::filesystem::exists(test::ZelmorExecutable())) GTEST_SKIP() << "editor not built";
  WriteFile(dir / "rouge.bjt", kRedCube);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  auto run = RunZelmor(
      {"--render", (dir / "rouge.bjt").string(), (dir / "vue.png").string(), "--size", "160x120"},
      dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  Picture picture = ReadStoredPng(ReadFile(dir / "vue.png"));
  ASSERT_EQ(picture.width, 160u);
  ASSERT_EQ(picture.height, 120u);
  ASSERT_EQ(picture.rgba.size(), 160u * 120u * 4u);
  EXPECT_EQ(picture.At(0, 0), (std::array<int, 3>{0, 0, 255}));
  auto centre = picture.At(80, 60);
  EXPECT_GT(centre[0], 60);
  EXPECT_GT(centre[0], 2 * centre[1]);
  EXPECT_GT(centre[0], 2 * centre[2]);
}

TEST(BatchRender, BadCallsAreRefused) {
  TempDir dir;
  if (!std::filesystem::exists(test::ZelmorExecutable())) GTEST_SKIP() << "editor not built";
  WriteFile(dir / "rouge.bjt", kRedCube);
  const std::string in = (dir / "rouge.bjt").string(), out = (dir / "vue.png").string();
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"--render", in, out, "--size", "0x10"}, 2},
      {{"--render", in, out, "--frame", "2"}, 2},
      {{"--render", in, out, "--animation", "Vol", "--frame", "0"}, 1},
      {{"--render", (dir / "absent.bjt").string(), out}, 1},
  };
  for (const auto& c : cases) {
    auto run = RunZelmor(c.args, dir.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "vue.png"));
  }
}

// A picture embedded in a glTF model is drawn on it: a white model with a red picture shows red.
TEST(BatchRender, PictureEmbeddedInAGltfModelIsDrawn) {
  TempDir dir;
  if (!std::filesystem::exists(test::ZelmorExecutable())) GTEST_SKIP() << "editor not built";
  test::GltfModel quad = test::GltfModel::Quad();
  quad.Edit("\"scene\":0}", "\"scene\":0,\"images\":[{\"uri\":\"data:image/png;base64," +
                                test::Base64(test::RedPng()) +
                                "\"}],\"textures\":[{\"source\":0}]}")
      .Edit("\"baseColorFactor\":[0.8,0.2,0.1,1]",
            "\"baseColorFactor\":[1,1,1,1],\"baseColorTexture\":{\"index\":0}");
  WriteFile(dir / "quad.glb", quad.Glb());
  {
    MainScene scene;
    const ClassRegistry classes = EditorClasses();
    test::ScriptedDialogs dialogs;
    MapTexts texts;
    auto& model = scene.World().AddNewChild<TMyFreeForm>();
    model.Name = "Modele";
    model.MaterialLibrary = &scene.GLMaterialLibrary1;
    ASSERT_TRUE(model.Load(dir / "quad.glb", dialogs, texts));
    WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1};
    EnregistreFichier(scene.World(), nullptr, dir / "monde.bjt", context);
  }
  // Read again by the render, from the world's folder alone.
  std::filesystem::remove(dir / "quad.glb.0.png");
  auto run = RunZelmor(
      {"--render", (dir / "monde.bjt").string(), (dir / "vue.png").string(), "--size", "160x120"},
      dir.path(), {{}, {"XDG_CONFIG_HOME=" + (dir / "config").string()}});
  ASSERT_EQ(run.status, 0) << run.err;
  const Picture picture = ReadStoredPng(ReadFile(dir / "vue.png"));
  // Nothing else is red: without its picture the model is white.
  int red = 0;
  for (std::uint32_t y = 0; y < picture.height; ++y)
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const auto p = picture.At(x, y);
      red += p[0] > 100 && p[1] < 40 && p[2] < 40;
    }
  EXPECT_GT(red, 150) << "the model is drawn without its picture";
}

// A PPM picture as POV-Ray writes it (+FP): "P6", comments, width, height, 255, one blank,
// then RGB bytes.
Picture ReadPpm(const std::string& ppm) {
  Picture picture;
  std::size_t at = 0;
  auto number = [&] {
    // Blanks, and comments from '#' to the end of their line, come between the numbers.
    while (at < ppm.size() && (std::isspace(static_cast<unsigned char>(ppm[at])) || ppm[at] == '#'))
      at = ppm[at] == '#' ? ppm.find('\n', at) : at + 1;
    std::uint32_t value = 0;
    while (at < ppm.size() && ppm[at] >= '0' && ppm[at] <= '9')
      value = value * 10 + static_cast<std::uint32_t>(ppm[at++] - '0');
    return value;
  };
  if (!ppm.starts_with("P6")) return picture;
  at = 2;
  picture.width = number();
  picture.height = number();
  if (number() != 255) return {};
  ++at;
  for (std::size_t i = at; i + 2 < ppm.size(); i += 3) {
    for (int k = 0; k < 3; ++k) picture.rgba.push_back(static_cast<std::uint8_t>(ppm[i + k]));
    picture.rgba.push_back(255);
  }
  return picture;
}

// Where a colour of the given main channel (0 red, 1 green) was drawn: the render's grid, grey,
// and the background, blue, are left out.
std::vector<bool> Silhouette(const Picture& picture, int channel) {
  std::vector<bool> mask;
  for (std::uint32_t y = 0; y < picture.height; ++y)
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const auto p = picture.At(x, y);
      const int main = p[static_cast<std::size_t>(channel)];
      mask.push_back(main > 40 && main > 2 * p[static_cast<std::size_t>(1 - channel)] &&
                     main > 2 * p[2]);
    }
  return mask;
}

// The scene export and the render of one world must show the same shapes in the same places
// and orientations: a long box turned past 90 degrees and an upside-down cone.
TEST(BatchRender, PovRayDrawsTheSameSilhouettesAsTheRender) {
  if (!std::filesystem::exists("/usr/bin/povray")) GTEST_SKIP() << "povray is not installed";
  TempDir dir;
  if (!std::filesystem::exists(test::ZelmorExecutable())) GTEST_SKIP() << "editor not built";
  {
    MainScene scene;
    auto& box = scene.World().AddNewChild<TGLCube>();
    box.Name = "Boite";
    box.Position.SetPoint(-2, 0.5f, 4);
    box.Scale.SetVector({3, 0.8f, 1.2f, 0});
    box.SetPitchAngle(25);
    box.SetTurnAngle(135);
    box.Material.FrontProperties.Diffuse = {1, 0, 0, 1};
    auto& cone = scene.World().AddNewChild<TGLCone>();
    cone.Name = "Cone";
    cone.Position.SetPoint(2, 0, 4);
    cone.Scale.SetVector({2, 3, 2, 0});
    cone.SetPitchAngle(180);
    cone.Material.FrontProperties.Diffuse = {0, 1, 0, 1};
    const ClassRegistry classes = EditorClasses();
    test::ScriptedDialogs dialogs;
    MapTexts texts;
    WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1};
    EnregistreFichier(scene.World(), nullptr, dir / "monde.bjt", context);
  }
  const test::RunOptions config{{}, {"XDG_CONFIG_HOME=" + (dir / "config").string()}};
  const std::string world = (dir / "monde.bjt").string();
  auto run = RunZelmor({"--render", world, (dir / "vue.png").string(), "--size", "160x120"},
                       dir.path(), config);
  ASSERT_EQ(run.status, 0) << run.err;
  run = RunZelmor({"--export-pov", world, (dir / "scene.pov").string()}, dir.path(), config);
  ASSERT_EQ(run.status, 0) << run.err;

  // The export's camera looks along its direction with POV-Ray's own field of view; the
  // render's looks at the target through a 0.24 half-height at unit distance. Put the render's
  // camera in, so that only the objects are compared.
  std::string pov = ReadFile(dir / "scene.pov");
  const auto camera = pov.find("camera {");
  ASSERT_NE(camera, std::string::npos);
  const auto cameraEnd = pov.find('}', camera);
  pov.replace(camera, cameraEnd + 1 - camera,
              "camera { perspective location <1, 2, -15> look_at <0, 0, 0> right x*160/120 "
              "angle 35.4893 }");
  WriteFile(dir / "scene.pov", pov);
  const std::string command = "cd '" + dir.path().string() +
                              "' && /usr/bin/povray +W160 +H120 -D -GA +FP +Oscene.ppm "
                              "+Iscene.pov +L/usr/share/povray-3.7/include > povray.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(dir / "povray.log");

  const Picture rendered = ReadStoredPng(ReadFile(dir / "vue.png"));
  const Picture traced = ReadPpm(ReadFile(dir / "scene.ppm"));
  ASSERT_EQ(traced.width, 160u);
  ASSERT_EQ(traced.height, 120u);
  ASSERT_EQ(traced.rgba.size(), rendered.rgba.size());
  EXPECT_EQ(traced.At(0, 0), (std::array<int, 3>{0, 0, 255}));
  for (int channel : {0, 1}) {
    SCOPED_TRACE(channel == 0 ? "the red box" : "the green cone");
    const std::vector<bool> a = Silhouette(rendered, channel), b = Silhouette(traced, channel);
    int both = 0, either = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      both += a[i] && b[i];
      either += a[i] || b[i];
    }
    ASSERT_GT(either, 300) << "not in sight";
    // Edges and dark faces may differ by a pixel or two (the shapes stand before the render's
    // grid); a wrong orientation changes whole faces.
    EXPECT_GT(static_cast<double>(both) / either, 0.9) << both << " of " << either;
  }
}

// A 32-bit BMP picture as the recorder writes it: bottom-up rows of blue, green, red, alpha.
Picture ReadBmp32(const std::string& bmp) {
  auto u32 = [&bmp](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bmp[at + i]);
    return v;
  };
  Picture picture;
  if (bmp.size() < 54 || bmp.substr(0, 2) != "BM") return picture;
  const std::uint32_t offset = u32(10);
  picture.width = u32(18);
  picture.height = u32(22);
  if (bmp.size() < offset + std::size_t{picture.width} * picture.height * 4) return {};
  for (std::uint32_t y = 0; y < picture.height; ++y)
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::size_t at =
          offset + ((picture.height - 1 - y) * std::size_t{picture.width} + x) * 4;
      for (int k : {2, 1, 0}) picture.rgba.push_back(static_cast<std::uint8_t>(bmp[at + k]));
      picture.rgba.push_back(255);
    }
  return picture;
}

// Where something else than the blue background was drawn, without the thin lines of the
// render's grid: a 3x3 opening (erosion, then dilation) keeps only shapes wider than a line.
std::vector<bool> Shapes(const Picture& picture) {
  const int w = static_cast<int>(picture.width), h = static_cast<int>(picture.height);
  std::vector<bool> drawn(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto p = picture.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      drawn[static_cast<std::size_t>(y * w + x)] = !(p[0] < 60 && p[1] < 60 && p[2] > 180);
    }
  auto pass = [&](const std::vector<bool>& in, bool all) {
    std::vector<bool> out(in.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        bool value = all;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = std::clamp(x + dx, 0, w - 1), ny = std::clamp(y + dy, 0, h - 1);
            const bool v = in[static_cast<std::size_t>(ny * w + nx)];
            value = all ? value && v : value || v;
          }
        out[static_cast<std::size_t>(y * w + x)] = value;
      }
    return out;
  };
  return pass(pass(drawn, true), false);
}

double Overlap(const std::vector<bool>& a, const std::vector<bool>& b, int& either) {
  int both = 0;
  either = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    both += a[i] && b[i];
    either += a[i] || b[i];
  }
  return either ? static_cast<double>(both) / either : 0;
}

// The animated scene rendered by POV-Ray from its .ini shows at each picture what the player
// shows at that time: at two keyframes (the render of --frame) and between two keyframes (the
// recording's picture of that time), where the groups turn by the blend of their axes.
TEST(BatchRender, PovRayAnimationShowsWhatThePlayerShows) {
  if (!std::filesystem::exists("/usr/bin/povray")) GTEST_SKIP() << "povray is not installed";
  TempDir dir;
  if (!std::filesystem::exists(test::ZelmorExecutable())) GTEST_SKIP() << "editor not built";
  const std::filesystem::path examples =
      std::filesystem::path(ZELMOR_TEST_DATA).parent_path().parent_path() / "data" / "Fichiers";
  for (const auto& entry : std::filesystem::directory_iterator(examples))
    std::filesystem::copy_file(entry.path(), dir / entry.path().filename().string());
  const test::RunOptions config{{}, {"XDG_CONFIG_HOME=" + (dir / "config").string()}};
  const std::string world = (dir / "SystemeSolaire.anm").string();
  auto run =
      RunZelmor({"--export-pov", world, (dir / "orbites.pov").string(), "--animation", "Orbites"},
                dir.path(), config);
  ASSERT_EQ(run.status, 0) << run.err;
  // Eight keyframes of half a second, looping: 4 s, 100 pictures at 25 per second.
  const std::string ini = ReadFile(dir / "orbites.ini");
  for (const char* line : {"Input_File_Name=\"orbites.pov\"\r\n", "Initial_Frame=0\r\n",
                           "Final_Frame=99\r\n", "Initial_Clock=0\r\n", "Final_Clock=3.96\r\n"})
    EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
  run = RunZelmor({"--record", world, (dir / "film%05d.bmp").string(), "--size", "160x120"},
                  dir.path(), config);
  ASSERT_EQ(run.status, 0) << run.err;

  struct Moment {
    int picture;
    int keyframe;  // -1: between two keyframes, compared with the recording
  };
  for (const Moment m : {Moment{0, 0}, Moment{50, 4}, Moment{56, -1}}) {
    SCOPED_TRACE("picture " + std::to_string(m.picture));
    const std::string number = std::to_string(m.picture);
    const std::string command =
        "cd '" + dir.path().string() + "' && /usr/bin/povray orbites.ini +W160 +H120 +SF" + number +
        " +EF" + number +
        " -D -GA +FP +Otraced.ppm +L/usr/share/povray-3.7/include > povray.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(dir / "povray.log");
    // POV-Ray numbers the picture with as many digits as the last frame has.
    const std::string traced = (number.size() < 2 ? "traced0" : "traced") + number + ".ppm";
    const Picture pov = ReadPpm(ReadFile(dir / traced));
    Picture player;
    if (m.keyframe >= 0) {
      run = RunZelmor({"--render", world, (dir / "vue.png").string(), "--size", "160x120",
                       "--animation", "Orbites", "--frame", std::to_string(m.keyframe)},
                      dir.path(), config);
      ASSERT_EQ(run.status, 0) << run.err;
      player = ReadStoredPng(ReadFile(dir / "vue.png"));
    } else {
      // The recording numbers its pictures from 1.
      char name[32];
      std::snprintf(name, sizeof name, "film%05d.bmp", m.picture + 1);
      player = ReadBmp32(ReadFile(dir / name));
    }
    ASSERT_EQ(pov.width, 160u);
    ASSERT_EQ(player.width, 160u);
    ASSERT_EQ(player.rgba.size(), pov.rgba.size());
    int either = 0;
    const double overlap = Overlap(Shapes(pov), Shapes(player), either);
    ASSERT_GT(either, 500) << "nothing in sight";
    // The shapes overlap by about 0.95 (POV-Ray's spheres are round, the render's have facets);
    // one picture (1/25 s) off gives 0.90.
    EXPECT_GT(overlap, 0.93) << either << " pixels drawn in either";
  }
}

}  // namespace
}  // namespace zelmor
