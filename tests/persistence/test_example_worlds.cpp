// The example worlds shipped in data/Fichiers and the files of the shipped tutorials: they are
// what the project's generator makes, they open, dump, render and survive a save, and a first run
// in a files folder of the user's own gets a copy of them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "json_check.h"
#include "settings/example_worlds.h"
#include "support/run_zelmor.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunZelmor;
using test::TempDir;

// The grandparent of ZELMOR_TEST_DATA holds the data folder with the shipped files.
fs::path Shipped() {
  return fs::path(ZELMOR_TEST_DATA).parent_path().parent_path() / "data";
}

const std::vector<std::string> kWorlds = {"Maison.bjt", "Theieres.bjt", "SystemeSolaire.anm"};

// Gives the top-level object names, in order, from the dump's JSON array.
std::vector<std::string> Names(const test::Json& objects) {
  std::vector<std::string> names;
  for (const test::Json& object : objects.items) names.push_back(object["name"].text);
  return names;
}

// The textures of the subtree.
void Textures(const test::Json& objects, std::vector<std::string>& out) {
  // Recurses through children depth-first, skipping objects whose texture key is missing or null.
  for (const test::Json& object : objects.items) {
    if (object.Has("texture") && !object["texture"].IsNull()) out.push_back(object["texture"].text);
    Textures(object["children"], out);
  }
}

// Runs make_examples, found beside the zelmor executable, into a temporary folder. Each file it
// makes is compared byte for byte with the shipped copy, both in the examples folder and in the
// tutorial's Animation folder.
TEST(ExampleWorlds, AreWhatTheGeneratorMakes) {
  TempDir dir;
  const fs::path generator = test::ZelmorExecutable().parent_path() / "make_examples";
  const std::string command = "'" + generator.string() + "' '" + (dir / "Fichiers").string() +
                              "' '" + (dir / "Didacticiel").string() + "' > /dev/null";
  // std::system returns 0 only when the quoted command succeeded; its standard output is
  // discarded.
  ASSERT_EQ(std::system(command.c_str()), 0);
  int compared = 0;
  for (const auto& [made, shipped] :
       {std::pair{dir / "Fichiers", Shipped() / "Fichiers"},
        std::pair{dir / "Didacticiel" / "Animation", Shipped() / "Didacticiel" / "Animation"}}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(made)) {
      const fs::path twin = shipped / entry.path().filename();
      ASSERT_TRUE(fs::exists(twin)) << twin << " is not shipped: run scripts/make_examples.sh";
      EXPECT_TRUE(ReadFile(entry.path()) == ReadFile(twin))
          << twin << " differs from what the generator makes: run scripts/make_examples.sh";
      ++compared;
    }
  }
  // The count catches a generator that makes fewer files: 13 across both folders.
  EXPECT_EQ(compared, 13);
}

class ExampleWorld : public ::testing::TestWithParam<std::string> {};

TEST_P(ExampleWorld, OpensDumpsRendersAndSurvivesASave) {
  TempDir dir;
  const fs::path file = Shipped() / "Fichiers" / GetParam();
  // --dump prints the world as JSON on standard output; standard error is kept for messages.
  const test::RunResult dump = RunZelmor({"--dump", file.string()}, dir.path());
  ASSERT_EQ(dump.status, 0) << dump.err;
  // Every picture and model was found: nothing to say.
  EXPECT_EQ(dump.err, "");
  const test::Json world = test::ParseJson(dump.out);
  std::vector<std::string> textures;
  Textures(world["objects"], textures);

  const std::string picture = (dir / "monde.png").string();
  const test::RunResult render =
      RunZelmor({"--render", file.string(), picture, "--size", "160x120"}, dir.path());
  ASSERT_EQ(render.status, 0) << render.err;
  EXPECT_EQ(render.err, "");
  // Something is drawn: the picture is not that of an empty world.
  test::WriteFile(dir / "vide.bjt",
                  "<?xml version=\"1.0\"?>\r\n<FichierZelmor>\r\n<NbObjets>0</NbObjets>\r\n"
                  "<Objets>\r\n</Objets>\r\n</FichierZelmor>\r\n");
  const std::string empty = (dir / "vide.png").string();
  ASSERT_EQ(
      RunZelmor({"--render", (dir / "vide.bjt").string(), empty, "--size", "160x120"}, dir.path())
          .status,
      0);
  EXPECT_NE(ReadFile(picture), ReadFile(empty));

  // Saved elsewhere as the save command saves, it reads back the same, its pictures beside it.
  fs::create_directories(dir / "copie");
  const fs::path saved = dir / "copie" / GetParam();
  const test::RunResult convert =
      RunZelmor({"--convert", file.string(), saved.string()}, dir.path());
  ASSERT_EQ(convert.status, 0) << convert.err;
  // Texture paths from the dump are joined to the copy's folder, so the save must have put each
  // picture there.
  for (const std::string& texture : textures)
    EXPECT_TRUE(fs::exists(dir / "copie" / texture)) << texture;
  const test::RunResult again = RunZelmor({"--dump", saved.string()}, dir.path());
  ASSERT_EQ(again.status, 0) << again.err;
  // The saved copy must dump to the same JSON, texture paths included.
  EXPECT_EQ(again.out, dump.out);
}

// Each test is named after the file's stem, such as Maison.
INSTANTIATE_TEST_SUITE_P(Shipped, ExampleWorld, ::testing::ValuesIn(kWorlds),
                         [](const auto& param) { return fs::path(param.param).stem().string(); });

TEST(ExampleWorlds, HoldWhatTheirNamesPromise) {
  TempDir dir;
  auto dump = [&](const std::string& name) {
    const test::RunResult run =
        RunZelmor({"--dump", (Shipped() / "Fichiers" / name).string()}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    return test::ParseJson(run.out);
  };
  const test::Json house = dump("Maison.bjt");
  std::vector<std::string> textures;
  Textures(house["objects"], textures);
  EXPECT_GE(textures.size(), 5u);
  EXPECT_EQ(Names(house["objects"]), (std::vector<std::string>{"Pelouse", "Maison", "Arbre"}));

  const test::Json teapots = dump("Theieres.bjt");
  const test::Json& table = teapots["objects"][0];
  EXPECT_EQ(table["name"].text, "Table");
  // Groups inside groups: the table holds the service, which holds the places.
  const test::Json& service = table["children"][5];
  EXPECT_EQ(service["name"].text, "Service");
  EXPECT_EQ(service["children"].items.size(), 4u);
  EXPECT_EQ(service["children"][1]["class"].text, "TGLDummyCube");

  const test::Json solar = dump("SystemeSolaire.anm");
  ASSERT_EQ(solar["animations"].items.size(), 1u);
  const test::Json& orbits = solar["animations"][0];
  EXPECT_TRUE(orbits["loop"].boolean);
  // The solar system has one looping animation of 8 frames, with a sound that starts at frame 0
  // and is over 10000 bytes.
  EXPECT_EQ(orbits["frames"].items.size(), 8u);
  EXPECT_EQ(orbits["soundFrame"].number, 0);
  EXPECT_GT(orbits["soundBytes"].number, 10000);
}

TEST(ExampleWorlds, AFirstRunInTheUsersOwnFilesFolderGetsACopy) {
  TempDir dir;
  const fs::path program = dir / "Fichiers";
  fs::create_directories(program);
  test::WriteFile(program / "Maison.bjt", "house");
  test::WriteFile(program / "brique.bmp", "bricks");
  const fs::path documents = dir / "Documents";
  // The user's folder already holds a Maison.bjt, so the copy must skip that file while still
  // adding brique.bmp.
  fs::create_directories(documents / kExampleWorldsFolder);
  test::WriteFile(documents / kExampleWorldsFolder / "Maison.bjt", "the user's own");

  // Returns the folder copied into. An empty path means nothing was copied, both when source and
  // target are the same folder and when the source does not exist.
  EXPECT_EQ(CopyExampleWorlds(program, documents), documents / kExampleWorldsFolder);
  EXPECT_EQ(ReadFile(documents / kExampleWorldsFolder / "brique.bmp"), "bricks");
  // A file of the user's is never replaced.
  EXPECT_EQ(ReadFile(documents / kExampleWorldsFolder / "Maison.bjt"), "the user's own");
  // The program's own folder needs no copy.
  EXPECT_EQ(CopyExampleWorlds(program, program), fs::path());
  EXPECT_FALSE(fs::exists(program / kExampleWorldsFolder));
  EXPECT_EQ(CopyExampleWorlds(dir / "nowhere", documents), fs::path());
}

}  // namespace
}  // namespace zelmor
