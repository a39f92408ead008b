// The real executable: --help and --version, and the language of the batch calls' messages
// as a user's environment gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "persistence/world_files.h"
#include "scene/primitives.h"
#include "support/run_zelmor.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "user_options.h"
#include "world/editor_classes.h"
#include "world/main_scene.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using test::RunResult;
using test::RunZelmor;
using test::TempDir;

struct BatchProcessTest : ::testing::Test {
  void SetUp() override {
    if (!fs::exists(test::ZelmorExecutable()))
      GTEST_SKIP() << "the zelmor executable is not built at " << test::ZelmorExecutable();
    fs::create_directory(scratch);
  }

  // A fresh user: an empty options folder, and no locale but the one given.
  RunResult Run(const std::vector<std::string>& args, std::vector<std::string> environment = {}) {
    environment.insert(environment.end(), {"XDG_CONFIG_HOME=" + (dir / "config").string(), "LC_ALL",
                                           "LC_MESSAGES", "LANGUAGE"});
    if (std::none_of(environment.begin(), environment.end(),
                     [](const std::string& e) { return e.starts_with("LANG="); }))
      environment.push_back("LANG");
    return RunZelmor(args, scratch, {{}, environment});
  }

  TempDir dir;
  fs::path scratch = dir / "scratch";
};

TEST_F(BatchProcessTest, HelpAndVersionAnswerOnStandardOutput) {
  const RunResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("usage: zelmor --dump FILE\n")) << help.out;
  EXPECT_NE(help.out.find("zelmor --help | --version\n"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("zelmor --record IN OUT"), std::string::npos) << help.out;

  const RunResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  // The project's version, and the commit when the build comes from a git tree.
  const std::regex line("zelmor " +
                        std::regex_replace(ZELMOR_PROJECT_VERSION, std::regex(R"(\.)"), R"(\.)") +
                        R"((\+[0-9a-f]{4,40}(-dirty)?)?\n)");
  EXPECT_TRUE(std::regex_match(version.out, line)) << version.out;

  // Anything more is wrong usage, told as any other.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help", "monde.bjt"}, {"--version", "--help"}, {"--version", ""}}) {
    const RunResult wrong = Run(args);
    EXPECT_EQ(wrong.status, 2) << args[0] << " " << args[1];
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, help.out);
  }
}

// A world whose cube's picture is missing: reading it tells "I cannot find the file" in the
// user's language.
TEST_F(BatchProcessTest, MessagesSpeakTheOptionsLanguageElseTheLocales) {
  const fs::path world = dir / "monde.bjt";
  {
    MainScene scene;
    auto& cube = scene.World().AddNewChild<TGLCube>();
    cube.Material.Texture.PictureFileName = "bois.jpg";
    cube.Material.Texture.Disabled = false;
    const ClassRegistry classes = EditorClasses();
    test::ScriptedDialogs dialogs;
    MapTexts texts;
    WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1};
    EnregistreFichier(scene.World(), nullptr, world, context);
  }
  const std::string french = "zelmor: Je ne trouve pas le fichier bois.jpg\n";
  const std::string english = "zelmor: I cannot find the file bois.jpg\n";
  struct Case {
    const char* options;  // the options file's language; none for a fresh user
    std::vector<std::string> environment;
    const std::string& expected;
  } cases[] = {
      {nullptr, {"LANG=en_US.UTF-8"}, english},
      {nullptr, {"LANG=fr_FR.UTF-8"}, french},
      {nullptr, {}, english},
      {nullptr, {"LANG=en_US.UTF-8", "LC_MESSAGES=fr_FR.UTF-8"}, french},
      {nullptr, {"LANG=fr_FR.UTF-8", "LC_ALL=C.UTF-8"}, english},
      {"English.xml", {"LANG=fr_FR.UTF-8"}, english},
      {"Français.xml", {"LANG=en_US.UTF-8"}, french},
  };
  for (const Case& c : cases) {
    std::string trace = c.options ? c.options : "no options";
    for (const std::string& e : c.environment) trace += " " + e;
    SCOPED_TRACE(trace);
    test::ResetUserOptions(dir / "config", c.options);
    const RunResult run = Run({"--dump", world.string()}, c.environment);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.expected);
    // A batch call writes no options: a fresh user stays fresh for the editor's first start.
    EXPECT_EQ(fs::exists(dir / "config" / "zelmor" / "ConfigZelmor.xml"), c.options != nullptr);
  }
}

}  // namespace
}  // namespace zelmor
