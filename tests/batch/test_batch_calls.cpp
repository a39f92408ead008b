// The batch calls run in this process through the library, on real files: they write what the
// editor's own commands write, tell their messages in the user's language and use the picture
// readers they are given.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "animation/obj_animations.h"
#include "animation/world_file_animations.h"
#include "base/safe_file.h"
#include "batch/batch.h"
#include "batch/batch_language.h"
#include "editing/editor_session.h"
#include "editing/export_commands.h"
#include "editing/file_commands.h"
#include "persistence/world_files.h"
#include "render/image.h"
#include "scene/primitives.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "user_options.h"
#include "world/editor_classes.h"
#include "world/main_scene.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScriptedDialogs;
using test::TempDir;
using test::WriteFile;

// The program folder of the source tree: the language files the build copies next to the
// executable.
const fs::path kProgram = fs::path(ZELMOR_SOURCE_DIR).parent_path() / "data";

struct Result {
  int status = -1;
  std::string out, err;
};

// Hands out a small solid picture for any file and notes what it was asked for.
class CountingLoader final : public ImageLoader {
 public:
  std::optional<RgbaImage> Load(const fs::path& path) override {
    asked.push_back(path.filename().string());
    RgbaImage image;
    image.width = image.height = 2;
    image.pixels.assign(16, 0xFF);
    return image;
  }
  std::vector<std::string> asked;
};

struct BatchCallsTest : ::testing::Test {
  TempDir dir;
  BatchEnvironment environment{{}, kProgram, dir / "config" / "zelmor", "en", nullptr, {}};

  Result Run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    Result result;
    result.status = RunBatch(args, out, err, environment);
    result.out = out.str();
    result.err = err.str();
    return result;
  }

  // A cube textured with a picture beside the world (missing unless `withPicture`), a sphere,
  // and an animation "Roule" of two frames that moves the sphere.
  fs::path WriteWorld(const std::string& name, bool withPicture) {
    const fs::path file = dir / name;
    if (withPicture) WriteFile(dir / "bois.bmp", "BM not read by the world file");
    MainScene scene;
    auto& cube = scene.World().AddNewChild<TGLCube>();
    cube.Name = "Caisse";
    cube.Material.Texture.PictureFileName = (dir / "bois.bmp").string();
    cube.Material.Texture.Disabled = false;
    auto& sphere = scene.World().AddNewChild<TGLSphere>();
    sphere.Name = "Boule";
    sphere.Position.SetPoint(2, 0, 0);
    TObjAnimations model{scene.World()};
    model.AddAnimation("Roule");
    const auto capture = [&] {
      TObjFrame& frame = model.Animations[0].Frames.emplace_back();
      frame.Duree = 400;
      for (const auto& child : scene.World().Children()) frame.AddObject(*child);
    };
    capture();
    sphere.Position.SetPoint(-2, 1, 0);
    capture();
    const ClassRegistry classes = EditorClasses();
    ScriptedDialogs dialogs;
    MapTexts texts;
    WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1, nullptr, "0.9"};
    WorldFileAnimations animations(model, classes, file.string());
    EnregistreFichier(scene.World(), &animations, file, context);
    return file;
  }
};

// The batch calls and the editor's commands open, save and export one way: a world opened in
// an editor session and saved or exported from its menus gives the very bytes of the call.
TEST_F(BatchCallsTest, TheCallsWriteWhatTheEditorsCommandsWrite) {
  const fs::path world = WriteWorld("monde.anm", true);
  fs::create_directories(dir / "batch");
  fs::create_directories(dir / "editor");

  EditorSession session;
  ScriptedDialogs dialogs;
  OuvreMonde(session, world, dialogs, nullptr, false);
  ASSERT_EQ(session.World().Count(), 2u);

  struct Case {
    std::string file;
    std::vector<std::string> options;
    std::vector<ScriptedDialogs::Answer> answers;  // before the file's own name
    void (*command)(EditorSession&, Dialogs&);
    std::vector<std::string> beside;  // other files the call writes
  } cases[] = {
      {"monde.anm",
       {"--convert"},
       {},
       [](EditorSession& s, Dialogs& d) { EnregistreSous(s, d); },
       {"bois.bmp"}},
      {"scene.pov",
       {"--export-pov"},
       {0},
       [](EditorSession& s, Dialogs& d) { ExportPovCommand(s, d); },
       {}},
      {"roule.pov",
       {"--export-pov", "--animation", "Roule"},
       {1},
       [](EditorSession& s, Dialogs& d) { ExportPovCommand(s, d); },
       {"roule.ini"}},
      {"scene.glsm",
       {"--export-mesh"},
       {},
       [](EditorSession& s, Dialogs& d) { ExportMeshCommand(s, d); },
       {"scene.gll"}},
      {"scene.glb",
       {"--export-gltf"},
       {},
       [](EditorSession& s, Dialogs& d) { ExportGltfCommand(s, d, nullptr); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args{c.options[0], world.string(), (dir / "batch" / c.file).string()};
    args.insert(args.end(), c.options.begin() + 1, c.options.end());
    const Result run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");

    for (const auto& answer : c.answers) dialogs.Queue(answer);
    dialogs.Queue(dir / "editor" / c.file);
    c.command(session, dialogs);
    ASSERT_TRUE(dialogs.AllAnswered());

    for (const std::string& name : [&] {
           std::vector<std::string> all = c.beside;
           all.push_back(c.file);
           return all;
         }()) {
      const std::string written = ReadFile(dir / "batch" / name);
      EXPECT_FALSE(written.empty()) << name;
      // The .ini names its scene by its own name, the same in both folders.
      EXPECT_EQ(written, ReadFile(dir / "editor" / name)) << name;
    }
  }
}

// A call that fails says one line naming the file and leaves no file behind, and an older file
// of the output's name stays as it was.
TEST_F(BatchCallsTest, AFailedCallSaysOneLineAndWritesNothing) {
  const fs::path world = WriteWorld("monde.bjt", true);
  WriteFile(dir / "abime.bjt", "<?xml version=\"1.0\"?>\r\n<FichierZelmor><Objets><TGLCube");
  WriteFile(dir / "old.bjt", "kept");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {"damaged input",
       {"--convert", (dir / "abime.bjt").string(), (dir / "old.bjt").string()},
       "abime.bjt"},
      {"missing input", {"--dump", (dir / "absent.bjt").string()}, "absent.bjt"},
      {"output in a missing folder",
       {"--convert", world.string(), (dir / "absent" / "out.bjt").string()},
       "out.bjt"},
      {"a folder in the output's place",
       {"--export-mesh", world.string(), dir.path().string()},
       dir.path().filename().string()},
      {"no such animation",
       {"--export-pov", world.string(), (dir / "old.pov").string(), "--animation", "Vole"},
       "monde.bjt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result run = Run(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.err.starts_with("zelmor: ")) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadFile(dir / "old.bjt"), "kept");
  EXPECT_FALSE(fs::exists(dir / "absent"));
  EXPECT_FALSE(fs::exists(dir / "old.pov"));
}

// --export-html that fails, wherever it fails (reading the world, choosing the animation,
// writing the page), exits 1 with one line naming the file, keeps an older page of that name as
// it was and leaves nothing beside it.
TEST_F(BatchCallsTest, AFailedPageExportKeepsTheOldPageAndLeavesNothing) {
  const fs::path world = WriteWorld("monde.anm", true);
  const fs::path old = dir / "page.html";
  WriteFile(old, "the older page");
  fs::create_directories(dir / "occupied.html");
  // root writes through a folder's permissions; /sys takes no new file from anyone.
  const bool root = geteuid() == 0;
  fs::create_directories(dir / "locked");
  WriteFile(dir / "locked" / "page.html", "the older page");
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const fs::path locked =
      root ? fs::path("/sys/zelmor-test-page.html") : dir / "locked" / "page.html";
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
      names.push_back(fs::relative(entry.path(), dir.path()).string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing();

  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string named;
    SaveFaultHook fault = nullptr;
  } cases[] = {
      {"missing input", {(dir / "absent.anm").string(), old.string()}, "absent.anm"},
      {"no such animation", {world.string(), old.string(), "--animation", "Vole"}, "monde.anm"},
      {"output in a missing folder",
       {world.string(), (dir / "absent" / "page.html").string()},
       "page.html"},
      {"output in a folder that takes no file", {world.string(), locked.string()}, "page.html"},
      {"a folder in the output's place",
       {world.string(), (dir / "occupied.html").string()},
       "occupied.html"},
      {"the disk fails while writing",
       {world.string(), old.string()},
       "page.html",
       [](SaveStep step) { return step == SaveStep::Write; }},
      {"the disk fails while putting the page in place",
       {world.string(), old.string()},
       "page.html",
       [](SaveStep step) { return step == SaveStep::Rename; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"--export-html"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SetSaveFaultHook(c.fault);
    const Result run = Run(args);
    SetSaveFaultHook(nullptr);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.err.starts_with("zelmor: ")) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(old), "the older page");
    EXPECT_EQ(ReadFile(dir / "locked" / "page.html"), "the older page");
    EXPECT_EQ(listing(), before);
  }
  fs::permissions(dir / "locked", fs::perms::owner_all);
  // The same call without a fault writes the page.
  const Result run = Run({"--export-html", world.string(), old.string(), "--animation", "Roule"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(ReadFile(old).find("<!DOCTYPE html>"), std::string::npos);
}

// Without an options file the messages follow the locale; an options file's language wins over
// it; a program folder without its language files still speaks the chosen language.
TEST_F(BatchCallsTest, MessagesFollowTheOptionsLanguageElseTheLocale) {
  const fs::path world = WriteWorld("monde.bjt", false);
  const std::string french = "Je ne trouve pas le fichier";
  const std::string english = "I cannot find the file";
  struct Case {
    const char* options;  // the options file's language; none without a file
    const char* locale;
    bool languageFiles;
    const std::string& expected;
  } cases[] = {
      {nullptr, "en", true, english},       {nullptr, "fr", true, french},
      {nullptr, "", true, english},         {"English.xml", "fr", true, english},
      {"Français.xml", "en", true, french}, {nullptr, "fr", false, french},
      {nullptr, "", false, english},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options ? c.options : "no options") + ", " + c.locale +
                 (c.languageFiles ? "" : ", no language files"));
    test::ResetUserOptions(dir / "config", c.options);
    environment.LanguageCode = c.locale;
    environment.Program = c.languageFiles ? kProgram : dir / "bare";
    const Result run = Run({"--dump", world.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.starts_with("zelmor: " + c.expected + " bois.bmp")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// The window toolkit's picture readers come from the caller: --render draws the textures with
// the loader it is given, --export-gltf converts pictures with the converter it is given.
TEST_F(BatchCallsTest, PicturesAreReadByTheLoadersPassedIn) {
  const fs::path world = WriteWorld("monde.bjt", true);
  CountingLoader loader;
  std::vector<std::string> converted;
  environment.Pictures = &loader;
  environment.ToPng = [&](const fs::path& file, TTextureImageAlpha) -> std::optional<std::string> {
    converted.push_back(file.filename().string());
    return std::nullopt;
  };
  const Result render =
      Run({"--render", world.string(), (dir / "vue.png").string(), "--size", "64x48"});
  ASSERT_EQ(render.status, 0) << render.err;
  EXPECT_EQ(loader.asked, std::vector<std::string>{"bois.bmp"});
  EXPECT_TRUE(fs::exists(dir / "vue.png"));

  const Result gltf = Run({"--export-gltf", world.string(), (dir / "monde.glb").string()});
  ASSERT_EQ(gltf.status, 0) << gltf.err;
  EXPECT_EQ(converted, std::vector<std::string>{"bois.bmp"});
}

}  // namespace
}  // namespace zelmor
