// `zelmor --record` on the real executable, without any display; the files it writes are read
// back with FFmpeg's decoders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "animation/obj_animations.h"
#include "animation/world_file_animations.h"
#include "media/video_reader.h"
#include "media/wav_fixture.h"
#include "persistence/world_files.h"
#include "scene/primitives.h"
#include "support/run_zelmor.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "world/editor_classes.h"
#include "world/main_scene.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using test::Distance;
using test::MeanAround;
using test::RunZelmor;
using test::TempDir;

// A red cube on the default blue background and two animations: "Vol", three frames of 400 ms
// moving the cube, its sound (a 1 s tone) at frame 1; "Boucle", two frames of 200 ms, looping.
void WriteFilmWorld(const fs::path& file) {
  MainScene scene;
  auto& cube = scene.World().AddNewChild<TGLCube>();
  cube.Name = "Cube";
  cube.Material.FrontProperties.Diffuse = {1, 0, 0, 1};
  TObjAnimations model{scene.World()};
  auto capture = [&](int animation, int duree) {
    TObjFrame& frame = model.Animations[static_cast<std::size_t>(animation)].Frames.emplace_back();
    frame.Duree = duree;
    for (const auto& child : scene.World().Children()) frame.AddObject(*child);
  };
  model.AddAnimation("Vol");
  capture(0, 400);
  cube.Position.SetPoint(0.3f, 0, 0);
  capture(0, 400);
  cube.Position.SetPoint(0.6f, 0, 0);
  capture(0, 400);
  model.Animations[0].SetSound(test::ToneWav(8000, 1, 16, 0.0, 1.0), 1);
  model.AddAnimation("Boucle");
  model.Animations[1].Loop = true;
  cube.Position.SetPoint(0, 0, 0);
  capture(1, 200);
  cube.Position.SetPoint(0, 0.3f, 0);
  capture(1, 200);
  cube.Position.SetPoint(0, 0, 0);

  const ClassRegistry classes = EditorClasses();
  test::ScriptedDialogs dialogs;
  MapTexts texts;
  WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1, nullptr, "0.9 - test"};
  WorldFileAnimations animations(model, classes, file.string());
  EnregistreFichier(scene.World(), &animations, file, context);
}

struct BatchRecord : ::testing::Test {
  TempDir dir;
  fs::path world = dir / "film.anm";

  void SetUp() override {
    if (!fs::exists(test::ZelmorExecutable())) GTEST_SKIP() << "editor not built";
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    WriteFilmWorld(world);
  }

  test::RunResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), "--record");
    return RunZelmor(args, dir.path());
  }

  // What --render draws of the world at frame 0 of "Vol".
  Picture Rendered(int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    auto run = RunZelmor({"--render", world.string(), (dir / "frame.png").string(), "--size", size,
                          "--animation", "Vol", "--frame", "0"},
                         dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    Picture picture = test::ReadPicture(dir / "frame.png");
    fs::remove(dir / "frame.png");
    return picture;
  }

  std::set<std::string> Files() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      names.insert(entry.path().filename().string());
    return names;
  }
};

void ExpectSameView(const Picture& video, const Picture& rendered, int tolerance) {
  ASSERT_EQ(video.width, rendered.width);
  ASSERT_EQ(video.height, rendered.height);
  const int w = video.width, h = video.height;
  const int points[][2] = {{w / 2, h / 2}, {3, 3}, {w - 4, h - 4}};
  for (const auto& p : points)
    EXPECT_LE(Distance(MeanAround(video, p[0], p[1]), MeanAround(rendered, p[0], p[1])), tolerance)
        << p[0] << "," << p[1];
  // The scene itself: a red cube in the middle of a blue background.
  const auto centre = MeanAround(video, w / 2, h / 2);
  EXPECT_GT(centre[0], 2 * centre[2]);
  const auto corner = MeanAround(video, 3, 3);
  EXPECT_GT(corner[2], 2 * corner[0]);
}

// The default animation into AVI: Motion JPEG at 25 frames per second, from frame 0 to the last
// frame (0.8 s: 21 pictures), with the sound starting at frame 1 (0.4 s) in a PCM track as long
// as the video.
TEST_F(BatchRecord, AnAnimationWithItsSoundIntoAvi) {
  auto run = Run({world.string(), (dir / "vol.avi").string(), "--size", "164x123"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const test::DecodedVideo video = test::ReadVideo(dir / "vol.avi", true);
  EXPECT_EQ(video.container, "avi");
  EXPECT_EQ(video.codec, "mjpeg");
  EXPECT_EQ(video.width, 160);  // rounded down to multiples of 8
  EXPECT_EQ(video.height, 120);
  EXPECT_EQ(video.frames, 21);
  EXPECT_NEAR(video.fps, 25.0, 0.01);
  EXPECT_NEAR(video.duration, 0.84, 1e-3);
  ASSERT_TRUE(video.audio.present);
  EXPECT_EQ(video.audio.codec, "pcm_s16le");
  EXPECT_EQ(video.audio.rate, 8000);
  EXPECT_EQ(video.audio.samples, 6720);
  EXPECT_NEAR(video.audio.firstSound, 0.4, 0.001);
  ExpectSameView(video.pictures.front(), Rendered(160, 120), 14);
  // The cube moves: the last picture differs from the first along the cube's edges.
  const Picture& first = video.pictures.front();
  const Picture& last = video.pictures.back();
  int changed = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      changed += Distance(test::At(first, x, y), test::At(last, x, y)) > 60;
  EXPECT_GT(changed, 100);
  EXPECT_EQ(Files(), (std::set<std::string>{"film.anm", "vol.avi"}));
}

// A looping animation gives one loop; --fps and --codec are obeyed.
TEST_F(BatchRecord, OneLoopAtTheAskedRateAndCodec) {
  auto run = Run({world.string(), (dir / "boucle.mkv").string(), "--size", "96x64", "--fps", "10",
                  "--animation", "Boucle", "--codec", "mpeg4"});
  ASSERT_EQ(run.status, 0) << run.err;
  const test::DecodedVideo video = test::ReadVideo(dir / "boucle.mkv");
  EXPECT_EQ(video.container.find("matroska"), 0u) << video.container;
  EXPECT_EQ(video.codec, "mpeg4");
  EXPECT_EQ(video.frames, 4);  // 0.4 s at 10 per second
  EXPECT_NEAR(video.fps, 10.0, 0.01);
  EXPECT_NEAR(video.duration, 0.4, 1e-3);
  EXPECT_FALSE(video.audio.present);
}

// Numbered images: PNG at the exact size asked, BMP with the five-digit names.
TEST_F(BatchRecord, ImageSequences) {
  auto run = Run({world.string(), (dir / "shot%03d.png").string(), "--size", "100x75",
                  "--animation", "Boucle", "--fps", "10"});
  ASSERT_EQ(run.status, 0) << run.err;
  run = Run({world.string(), (dir / "walk%05d.bmp").string(), "--size", "160x120"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::set<std::string> expected{"film.anm"};
  for (int k = 1; k <= 4; ++k) expected.insert("shot00" + std::to_string(k) + ".png");
  for (int k = 1; k <= 21; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "walk%05d.bmp", k);
    expected.insert(name);
  }
  EXPECT_EQ(Files(), expected);
  const Picture png = test::ReadPicture(dir / "shot001.png");
  EXPECT_EQ(png.width, 100);
  EXPECT_EQ(png.height, 75);
  ExpectSameView(test::ReadPicture(dir / "walk00001.bmp"), Rendered(160, 120), 0);
}

TEST_F(BatchRecord, BadCallsAreRefusedAndLeaveNothing) {
  const std::string in = world.string(), out = (dir / "out.avi").string();
  test::WriteFile(dir / "plain.bjt",
                  "<?xml version=\"1.0\"?>\r\n<FichierZelmor><NbObjets>0</NbObjets>"
                  "<Objets></Objets></FichierZelmor>\r\n");
  // root writes through folder permissions; /sys refuses new files to everyone.
  fs::create_directory(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const std::string locked =
      geteuid() == 0 ? "/sys/zelmor-test.avi" : (dir / "locked" / "out.avi").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{in, out, "--codec", "nosuch"}, 2, "no encoder \"nosuch\" for AVI; available: mjpeg, "},
      {{in, (dir / "out.mov").string()}, 2, ".avi, .mp4 or .mkv"},
      {{in, (dir / "s%05d.png").string(), "--codec", "mjpeg"}, 2, "takes no --codec"},
      {{in, out, "--fps", "0"}, 2, "usage:"},
      {{in, out, "--size", "10"}, 2, "usage:"},
      {{in, out, "--fps"}, 2, "usage:"},
      {{in, out, "--fps", "10", "--fps", "12"}, 2, "usage:"},
      {{(dir / "absent.anm").string(), out}, 1, "absent.anm"},
      {{in, out, "--animation", "Rien"}, 1, "has no animation named \"Rien\""},
      {{(dir / "plain.bjt").string(), out}, 1, "has no animation"},
      {{in, locked}, 1, locked + ": cannot be created"},
      // MPEG-4 takes no frame 8192 pixels wide: an encoder that does not open.
      {{in, out, "--codec", "mpeg4", "--size", "8192x64"},
       1,
       out + ": the encoder mpeg4 cannot be opened"},
  };
  for (const auto& c : cases) {
    auto run = Run(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[1] << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_EQ(Files(), (std::set<std::string>{"film.anm", "locked", "plain.bjt"}));
}

}  // namespace
}  // namespace zelmor
