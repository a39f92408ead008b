// Runs the real `zelmor` executable in its batch modes, without a display.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "animation/obj_animations.h"
#include "animation/world_file_animations.h"
#include "persistence/json_check.h"
#include "persistence/open_world.h"
#include "persistence/world_files.h"
#include "persistence/world_json.h"
#include "scene/primitives.h"
#include "settings/options.h"
#include "support/run_zelmor.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "world/editor_classes.h"
#include "world/main_scene.h"
#include "world/markers.h"
#include "world/my_free_form.h"

extern char** environ;

namespace zelmor {
namespace {

using test::Json;
using test::ParseJson;
using test::ReadFile;
using test::RunResult;
using test::RunZelmor;
using test::TempDir;
using test::WriteFile;
namespace fs = std::filesystem;

// Collects the bare file names directly inside the folder, without recursing. A set makes
// comparisons ignore order, so tests can check that a run created, or left behind, no file beyond
// the expected ones. The iterator throws if the folder does not exist.
std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// True only for exactly one line that ends in '\n' and holds no '\r'. For example "a\n" passes,
// while "a", "a\nb\n" and "a\r\n" fail. An empty line "\n" also passes.
bool IsOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && std::count(text.begin(), text.end(), '\n') == 1 &&
         text.find('\r') == std::string::npos;
}

// Three vertices and one face. The mesh has one triangle, and its bounding box maximum is (2, 3,
// 1): the largest x of 0, 2, 0, the largest y of 0, 0, 3 and the largest z of 0, 0, 1.
const char kTriangleObj[] = "v 0 0 0\nv 2 0 0\nv 0 3 1\nf 1 2 3\n";

// A world file written by hand, as files of the older editor look.
const char kHandWrittenWorld[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<FichierZelmor>\r\n"
    "  <Version>0.9 - 14/03/2024</Version>\r\n"
    "  <NbObjets>3</NbObjets>\r\n"
    "  <Objets>\r\n"
    "    <TGLCube name=\"Cube\" type=\"object\">\r\n"
    "      <Position.Coordinates type=\"binary\">0000803F00000040000040400000803F"
    "</Position.Coordinates>\r\n"
    "      <Tag type=\"shortint\">12</Tag>\r\n"
    "      <CubeWidth type=\"float\">2.5</CubeWidth>\r\n"
    "      <Parts type=\"set\">[cpTop, cpBottom]</Parts>\r\n"
    "      <Material.BlendingMode type=\"identifier\">bmTransparency</Material.BlendingMode>\r\n"
    "    </TGLCube>\r\n"
    "    <TGLDummyCube name=\"Cube\" type=\"object\">\r\n"
    "      <CubeSize type=\"float\">3</CubeSize>\r\n"
    "      <TRepere name=\"Repere\" type=\"object\">\r\n"
    "        <Texte type=\"string\">Ici &amp; l&#224;</Texte>\r\n"
    "      </TRepere>\r\n"
    "    </TGLDummyCube>\r\n"
    "    <TGLTorus name=\"Tore\" type=\"object\">\r\n"
    "      <MinorRadius type=\"float\">0.25</MinorRadius>\r\n"
    "    </TGLTorus>\r\n"
    "  </Objets>\r\n"
    "</FichierZelmor>\r\n";

// Each test gets a fresh TempDir with a "scratch" folder inside it. SetUp skips the test rather
// than failing it when the executable has not been built.
struct BatchCliTest : ::testing::Test {
  void SetUp() override {
    if (!fs::exists(test::ZelmorExecutable()))
      GTEST_SKIP() << "the zelmor executable is not built at " << test::ZelmorExecutable();
    // scratch is built from dir in its initializer, so it must stay declared after dir. Every run
    // through Zelmor() is handed this folder.
    fs::create_directory(scratch);
  }

  // Shorthand for runs that need no extra run options; every one is handed the same scratch
  // folder.
  RunResult Zelmor(const std::vector<std::string>& args) { return RunZelmor(args, scratch); }

  // A world written by our own writer: primitives, a group and a model, in dir/source/.
  fs::path WriteWorld() {
    // The model file goes beside the world so the saved world can name it and a conversion can
    // carry it along.
    fs::create_directory(dir / "source");
    WriteFile(dir / "source" / "arbre.obj", kTriangleObj);
    MainScene scene;
    // Objects are added in a fixed order that the tests index into: the cube is top-level object
    // 0, and the group is object 1 with the sphere as child 0 and the model as child 1.
    auto& cube = scene.World().AddNewChild<TGLCube>();
    cube.Name = "Boite";
    cube.Position.SetPoint(1, 2, 3);
    // An alpha of 0.5 together with transparency blending; the dump is expected to report both
    // unchanged.
    cube.Material.FrontProperties.Diffuse = {1, 0, 0, 0.5f};
    cube.Material.BlendingMode = TBlendingMode::bmTransparency;
    auto& group = scene.World().AddNewChild<TGLDummyCube>();
    group.Name = "Groupe";
    group.SetTurnAngle(30);
    auto& sphere = group.AddNewChild<TGLSphere>();
    sphere.Name = "Boule";
    sphere.Params.slices = 8;
    auto& model = group.AddNewChild<TMyFreeForm>();
    model.Name = "Arbre";
    // The model uses the same material library that the WorldContext below passes to the writer.
    model.MaterialLibrary = &scene.GLMaterialLibrary1;
    // A failed load is recorded as a test failure, but the world is still written.
    EXPECT_TRUE(model.Load(dir / "source" / "arbre.obj", dialogs, texts));
    const ClassRegistry classes = EditorClasses();
    WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1};
    const fs::path file = dir / "source" / "monde.bjt";
    // Passing no animations writes a plain world; the dump then lists an empty "animations" array.
    EnregistreFichier(scene.World(), nullptr, file, context);
    return file;
  }

  // The JSON of a world opened in this process, as the executable should print it.
  std::string InProcessDump(const fs::path& file) {
    MainScene scene;
    const ClassRegistry classes = EditorClasses();
    WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1};
    OuvreMonde(scene.World(), file, context, nullptr);
    return WorldToJson(scene.World()) + "\n";
  }

  TempDir dir;
  fs::path scratch = dir / "scratch";
  test::ScriptedDialogs dialogs;
  MapTexts texts;
};

TEST_F(BatchCliTest, DumpOfOurOwnWorldMatchesTheWorldItOpens) {
  const fs::path file = WriteWorld();
  // Comparing the whole stdout with the in-process dump catches any difference. The spot checks
  // below then pin the values that WriteWorld set.
  const RunResult run = Zelmor({"--dump", file.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, InProcessDump(file));

  const Json json = ParseJson(run.out);
  ASSERT_EQ(json["objects"].items.size(), 2u);
  EXPECT_EQ(json["animations"].items.size(), 0u);
  const Json& cube = json["objects"][0];
  EXPECT_EQ(cube["class"].text, "TGLCube");
  EXPECT_EQ(cube["position"].Numbers(), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(cube["diffuse"].Numbers(), (std::vector<double>{1, 0, 0, 0.5}));
  EXPECT_EQ(cube["blending"].text, "bmTransparency");
  const Json& group = json["objects"][1];
  EXPECT_EQ(group["turn"].number, 30);
  // Child 1 is the model, because the sphere was added to the group first.
  const Json& model = group["children"][1];
  EXPECT_EQ(model["name"].text, "Arbre");
  EXPECT_EQ(model["mesh"]["triangles"].number, 1);
  // Matches the bounding box of kTriangleObj, so the mesh was loaded from the file the world
  // names.
  EXPECT_EQ(model["mesh"]["max"].Numbers(), (std::vector<double>{2, 3, 1}));
}

TEST_F(BatchCliTest, ConvertedFileDumpsTheSame) {
  const fs::path file = WriteWorld();
  fs::create_directory(dir / "copie");
  const fs::path copy = dir / "copie" / "monde.anm";
  // The destination has an ".anm" extension but the source has no animations; the copy's dump must
  // still match the original's.
  const RunResult convert = Zelmor({"--convert", file.string(), copy.string()});
  ASSERT_EQ(convert.status, 0) << convert.err;
  // A successful conversion prints nothing on either stream.
  EXPECT_EQ(convert.out + convert.err, "");
  // The model file travels with the world, so the copy loads its mesh too.
  EXPECT_EQ(Listing(dir / "copie"), (std::set<std::string>{"arbre.obj", "monde.anm"}));
  // The written file keeps the CRLF XML header regardless of the destination extension.
  EXPECT_TRUE(ReadFile(copy).starts_with("<?xml version=\"1.0\"?>\r\n<FichierZelmor>\r\n"));

  const RunResult original = Zelmor({"--dump", file.string()});
  const RunResult converted = Zelmor({"--dump", copy.string()});
  ASSERT_EQ(converted.status, 0) << converted.err;
  // The original's status is not asserted here; any failure there shows up as a mismatch of
  // stdout.
  EXPECT_EQ(converted.out, original.out);
}

TEST_F(BatchCliTest, AnimationFilesBringTheirAnimationsAndShowTheFirstFrame) {
  {
    // The scene is built inside a block so it is gone before the executable runs.
    MainScene scene;
    auto& cube = scene.World().AddNewChild<TGLCube>();
    cube.Name = "Cube";
    TObjAnimations model(scene.World());
    model.AddAnimation("Marche");
    // Two frames of 250 each: the cube is captured at x = 1, then at x = 5. The world itself is
    // saved while the cube stands at 5, which lets the dump show which of the two positions was
    // used.
    for (float x : {1.0f, 5.0f}) {
      cube.Position.SetPoint(x, 0, 0);
      TObjFrame frame;
      frame.AddObject(cube);
      frame.Duree = 250;
      model.Animations[0].Frames.push_back(std::move(frame));
    }
    const ClassRegistry classes = EditorClasses();
    WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1};
    WorldFileAnimations animations(model, classes);
    EnregistreFichier(scene.World(), &animations, dir / "anim.anm", context);
    // Identical bytes under ".bjt" and ".ANM" names show that the extension alone decides whether
    // animations are read.
    fs::copy_file(dir / "anim.anm", dir / "anim.bjt");
    fs::copy_file(dir / "anim.anm", dir / "anim.ANM");
  }
  const RunResult anm = Zelmor({"--dump", (dir / "anim.anm").string()});
  ASSERT_EQ(anm.status, 0) << anm.err;
  const Json json = ParseJson(anm.out);
  ASSERT_EQ(json["animations"].items.size(), 1u);
  EXPECT_EQ(json["animations"][0]["name"].text, "Marche");
  ASSERT_EQ(json["animations"][0]["frames"].items.size(), 2u);
  EXPECT_EQ(json["animations"][0]["frames"][1]["duration"].number, 250);
  // Frame 0 of animation 0 is shown; the world was saved at the last frame.
  EXPECT_EQ(json["objects"][0]["position"][0].number, 1);

  // Only the exact ".anm" extension reads animations.
  for (const char* name : {"anim.bjt", "anim.ANM"}) {
    const Json other = ParseJson(Zelmor({"--dump", (dir / name).string()}).out);
    EXPECT_TRUE(other["animations"].items.empty()) << name;
    // Without animations read, the cube keeps the position saved in the world (x = 5), not frame
    // 0's x = 1.
    EXPECT_EQ(other["objects"][0]["position"][0].number, 5) << name;
  }

  const RunResult convert =
      Zelmor({"--convert", (dir / "anim.anm").string(), (dir / "copie.anm").string()});
  ASSERT_EQ(convert.status, 0) << convert.err;
  // Converting ".anm" to ".anm" keeps the animations, so the dump is identical.
  EXPECT_EQ(Zelmor({"--dump", (dir / "copie.anm").string()}).out, anm.out);
}

TEST_F(BatchCliTest, HandWrittenWorld) {
  // The hand-written file uses CRLF line ends, a duplicate name and typed properties, as an older
  // editor's file would.
  WriteFile(dir / "main.bjt", kHandWrittenWorld);
  const RunResult run = Zelmor({"--dump", (dir / "main.bjt").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const Json json = ParseJson(run.out);
  const Json& objects = json["objects"];
  ASSERT_EQ(objects.items.size(), 3u);
  const Json& cube = objects[0];
  EXPECT_EQ(cube["name"].text, "Cube");
  EXPECT_EQ(cube["tag"].number, 12);
  EXPECT_EQ(cube["position"].Numbers(), (std::vector<double>{1, 2, 3}));
  // Scale is absent from the file, so the default of 1 on every axis is reported.
  EXPECT_EQ(cube["scale"].Numbers(), (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(cube["diffuse"].Numbers(), (std::vector<double>{0.8, 0.8, 0.8, 1}));
  // The diffuse values come from defaults, not the file. The number's text is checked too, so 0.8
  // must print as written rather than with float noise.
  EXPECT_EQ(cube["diffuse"][0].text, "0.8");
  EXPECT_EQ(cube["blending"].text, "bmTransparency");
  // Properties the dump has no dedicated field for are listed under "properties", keeping their
  // type: a float as a number and a set as an array of its identifiers.
  EXPECT_EQ(cube["properties"]["CubeWidth"].number, 2.5);
  ASSERT_EQ(cube["properties"]["Parts"].items.size(), 2u);
  EXPECT_EQ(cube["properties"]["Parts"][1].text, "cpBottom");
  // The second "Cube" is renamed on reading; its child comes along.
  const Json& group = objects[1];
  // Reading renames the second object called "Cube" to "Cube1" so names stay unique, and its
  // nested TRepere child is kept.
  EXPECT_EQ(group["name"].text, "Cube1");
  EXPECT_EQ(group["properties"]["CubeSize"].number, 3);
  EXPECT_EQ(group["children"][0]["class"].text, "TRepere");
  // Character and entity references in the XML text are decoded before the dump.
  EXPECT_EQ(group["children"][0]["properties"]["Texte"].text, "Ici & là");
  EXPECT_EQ(objects[2]["properties"]["MinorRadius"].number, 0.25);
  // MajorRadius is not in the file, so its default is reported, as the text "0.4".
  EXPECT_EQ(objects[2]["properties"]["MajorRadius"].text, "0.4");
}

TEST_F(BatchCliTest, ExportsWriteTheirFiles) {
  WriteFile(dir / "main.bjt", kHandWrittenWorld);
  const RunResult pov =
      Zelmor({"--export-pov", (dir / "main.bjt").string(), (dir / "s.pov").string()});
  ASSERT_EQ(pov.status, 0) << pov.err;
  EXPECT_EQ(pov.out + pov.err, "");
  const std::string text = ReadFile(dir / "s.pov");
  // The scene file begins with this header, written with CRLF line ends.
  EXPECT_TRUE(text.starts_with("// povray code generated by povexport.py\r\n")) << text;
  // The default background (blue) and the start position of the perspective camera.
  EXPECT_NE(text.find("background { color rgb <0.00, 0.00, 1.00> }\r\n"), std::string::npos);
  // Nothing in the hand-written world sets a camera, so the export uses the start position (1, 2,
  // -15).
  EXPECT_NE(text.find("camera { location <1.000, 2.000, -15.000>"), std::string::npos) << text;
  EXPECT_NE(text.find("#declare Cube =\r\nbox {"), std::string::npos);
  EXPECT_NE(text.find("#declare Tore =\r\ntorus {"), std::string::npos);

  const RunResult mesh =
      Zelmor({"--export-mesh", (dir / "main.bjt").string(), (dir / "s.glsm").string()});
  ASSERT_EQ(mesh.status, 0) << mesh.err;
  EXPECT_EQ(mesh.out + mesh.err, "");
  // The mesh export writes a second file beside the ".glsm": same stem, ".gll" extension. Both
  // must be non-empty.
  EXPECT_GT(fs::file_size(dir / "s.glsm"), 0u);
  EXPECT_GT(fs::file_size(dir / "s.gll"), 0u);
  // No temporary left beside them.
  EXPECT_EQ(Listing(dir.path()),
            (std::set<std::string>{"main.bjt", "s.pov", "s.glsm", "s.gll", "scratch"}));
}

// The animated scene samples the animation at --fps pictures per second: a cube going from x = 1
// to x = 5 in a quarter of a second stands at 1, 3 and 5 at 8 pictures per second.
TEST_F(BatchCliTest, AnimatedPovExportSamplesAtItsFpsAndRefusesBadCalls) {
  {
    MainScene scene;
    auto& cube = scene.World().AddNewChild<TGLCube>();
    cube.Name = "Cube";
    TObjAnimations model(scene.World());
    model.AddAnimation("Marche");
    for (float x : {1.0f, 5.0f}) {
      cube.Position.SetPoint(x, 0, 0);
      TObjFrame frame;
      frame.AddObject(cube);
      frame.Duree = 250;
      model.Animations[0].Frames.push_back(std::move(frame));
    }
    const ClassRegistry classes = EditorClasses();
    WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1};
    WorldFileAnimations animations(model, classes);
    EnregistreFichier(scene.World(), &animations, dir / "anim.anm", context);
  }
  const std::string in = (dir / "anim.anm").string(), out = (dir / "walk.pov").string();
  // 0.25 s at 8 pictures per second gives 0.25 × 8 = 2 intervals, so three pictures numbered 0 to
  // 2.
  const RunResult run = Zelmor({"--export-pov", in, out, "--animation", "Marche", "--fps", "8"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  const std::string ini = ReadFile(dir / "walk.ini");
  // Final_Clock is the animation's length in seconds. Initial_Frame and Final_Frame bound the
  // picture numbers that POV-Ray renders.
  for (const char* line : {"Input_File_Name=\"walk.pov\"\r\n", "Initial_Frame=0\r\n",
                           "Final_Frame=2\r\n", "Initial_Clock=0\r\n", "Final_Clock=0.25\r\n"})
    EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
  const std::string scene = ReadFile(dir / "walk.pov");
  // One row per picture: twelve numbers, the first nine in the identity pattern and the last three
  // the position. At 0.125 s the cube is halfway between x = 1 and x = 5, so at 3.
  EXPECT_NE(scene.find("#declare Cube_Placement = array[3][12] {\r\n"
                       "  {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0},\r\n"
                       "  {1, 0, 0, 0, 1, 0, 0, 0, 1, 3, 0, 0},\r\n"
                       "  {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 0, 0}\r\n}"),
            std::string::npos)
      << scene;
  // Maps POV-Ray's clock to a row, rounding to the nearest picture and clamping to 0..2. For
  // example, clock 0.125 gives floor(1.0 + 0.5) = 1.
  EXPECT_NE(scene.find("#declare Zelmor_Picture = min(max(floor(clock * 8 + 0.5), 0), 2);"),
            std::string::npos);

  // Status 2 marks a malformed call: --fps without --animation, a zero rate, a repeated or
  // valueless --animation. Status 1 marks a well-formed call that fails at run time: no animation
  // called "Course".
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"--export-pov", in, out, "--fps", "8"}, 2},
      {{"--export-pov", in, out, "--animation", "Marche", "--fps", "0"}, 2},
      {{"--export-pov", in, out, "--animation", "Marche", "--animation", "Marche"}, 2},
      {{"--export-pov", in, out, "--animation"}, 2},
      {{"--export-pov", in, out, "--animation", "Course"}, 1},
  };
  // The earlier outputs are removed so each refused call can be checked for writing nothing.
  fs::remove(dir / "walk.pov");
  fs::remove(dir / "walk.ini");
  for (const auto& c : cases) {
    const RunResult refused = Zelmor(c.args);
    EXPECT_EQ(refused.status, c.status) << refused.err;
    EXPECT_EQ(refused.out, "");
    // Only run-time failures must name the input file; usage errors are checked by status and
    // empty stdout alone.
    if (c.status == 1) {
      EXPECT_NE(refused.err.find(in), std::string::npos) << refused.err;
    }
    EXPECT_FALSE(fs::exists(dir / "walk.pov"));
  }
}

TEST_F(BatchCliTest, ErrorsNameTheFileOnOneLineAndWriteNothing) {
  // The object count is not a number.
  WriteFile(dir / "bad.bjt",
            "<?xml version=\"1.0\"?>\r\n<FichierZelmor>\r\n"
            "  <NbObjets>deux</NbObjets>\r\n</FichierZelmor>\r\n");
  // Two objects are announced but only one is present, and the text has no line breaks.
  WriteFile(dir / "short.bjt",
            "<?xml version=\"1.0\"?>\r\n<FichierZelmor><NbObjets>2"
            "</NbObjets><Objets><TGLCube name=\"A\" type=\"object\"/>"
            "</Objets></FichierZelmor>");
  WriteFile(dir / "ok.bjt", kHandWrittenWorld);
  const std::string missing = (dir / "absent.bjt").string();
  const std::string bad = (dir / "bad.bjt").string();
  const std::string shortFile = (dir / "short.bjt").string();
  // The output's folder does not exist, so only the write can fail.
  const std::string noFolder = (dir / "nowhere" / "out.bjt").string();
  struct Case {
    std::vector<std::string> args;
    std::string named;  // the file the message must name
  };
  const Case cases[] = {
      {{"--dump", missing}, missing},
      {{"--dump", bad}, bad},
      {{"--dump", shortFile}, shortFile},
      {{"--convert", missing, (dir / "out.bjt").string()}, missing},
      {{"--convert", bad, (dir / "out.bjt").string()}, bad},
      {{"--convert", (dir / "ok.bjt").string(), noFolder}, noFolder},
      {{"--export-pov", missing, (dir / "out.pov").string()}, missing},
      {{"--export-pov", shortFile, (dir / "out.pov").string()}, shortFile},
      {{"--export-mesh", bad, (dir / "out.glsm").string()}, bad},
      {{"--export-mesh", (dir / "ok.bjt").string(), (dir / "nowhere" / "m.glsm").string()},
       (dir / "nowhere").string()},
  };
  // Taken once before the loop. Every failing case must leave the folder exactly as it was: no
  // partial output and no temporary.
  const auto before = Listing(dir.path());
  for (const auto& c : cases) {
    const RunResult run = Zelmor(c.args);
    EXPECT_EQ(run.status, 1) << c.args[0] << " " << c.args[1];
    EXPECT_TRUE(IsOneLine(run.err)) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Listing(dir.path()), before) << run.err;
  }
}

TEST_F(BatchCliTest, WrongUsageShowsUsage) {
  const std::vector<std::string> cases[] = {
      {"--dump"},        {"--dump", "a.bjt", "b.bjt"}, {"--convert", "a.bjt"}, {"--export-pov", ""},
      {"--export-mesh"},
  };
  for (const auto& args : cases) {
    const RunResult run = Zelmor(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_TRUE(run.err.starts_with("usage: zelmor --dump FILE")) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// A world whose picture is missing and whose model (of the older model class) has an empty
// file name, or names a model that is missing. An empty name is an empty model, never the
// world's folder; a call that fails says one line, its error, and nothing of the notes before it.
TEST_F(BatchCliTest, AnEmptyModelNameIsAnEmptyModelAndAFailureIsOneLine) {
  // Builds a world with a textured cube whose picture is absent, and a model of the TObjet3ds
  // class whose file name is the given text, inserted without escaping.
  const auto world = [](const std::string& model) {
    return "<?xml version=\"1.0\"?>\r\n<FichierZelmor>\r\n  <NbObjets>2</NbObjets>\r\n"
           "  <Objets>\r\n"
           "    <TGLCube name=\"Caisse\" type=\"object\">\r\n"
           "      <Material.Texture.Disabled type=\"boolean\">False</Material.Texture.Disabled>\r\n"
           "      <Material.Texture.Image.PictureFileName type=\"string\">bois.jpg"
           "</Material.Texture.Image.PictureFileName>\r\n"
           "    </TGLCube>\r\n"
           "    <TObjet3ds name=\"Arbre\" type=\"object\">\r\n"
           "      <NomFichier type=\"string\">" +
           model +
           "</NomFichier>\r\n"
           "    </TObjet3ds>\r\n"
           "  </Objets>\r\n</FichierZelmor>\r\n";
  };
  WriteFile(dir / "vide.bjt", world(""));
  // With an empty name the run succeeds. The only note on stderr is about the missing picture.
  const RunResult empty = Zelmor({"--dump", (dir / "vide.bjt").string()});
  ASSERT_EQ(empty.status, 0) << empty.err;
  // The picture's note alone.
  EXPECT_TRUE(IsOneLine(empty.err)) << empty.err;
  EXPECT_NE(empty.err.find("bois.jpg"), std::string::npos) << empty.err;
  const Json json = ParseJson(empty.out);
  // The TObjet3ds object is dumped as TMyFreeForm, and its mesh has no vertices.
  EXPECT_EQ(json["objects"][1]["class"].text, "TMyFreeForm");
  EXPECT_EQ(json["objects"][1]["mesh"]["vertices"].number, 0);

  WriteFile(dir / "absent.bjt", world("sapin.3ds"));
  const RunResult absent = Zelmor({"--dump", (dir / "absent.bjt").string()});
  // A named but absent model of this class fails the run with status 1. The one-line message gives
  // the model's path resolved against the world's folder, and the picture note is not printed.
  EXPECT_EQ(absent.status, 1);
  EXPECT_TRUE(IsOneLine(absent.err)) << absent.err;
  EXPECT_NE(absent.err.find((dir / "sapin.3ds").string()), std::string::npos) << absent.err;
  EXPECT_EQ(absent.out, "");
}

// A bad frame size, rate or frame number: one line naming the value as typed, then the usage.
TEST_F(BatchCliTest, BadOptionValuesAreNamedBeforeTheUsage) {
  WriteFile(dir / "w.bjt", kHandWrittenWorld);
  const std::string in = (dir / "w.bjt").string();
  const std::string avi = (dir / "w.avi").string(), png = (dir / "w.png").string();
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  const Case cases[] = {
      {{"--record", in, avi, "--fps", "0"}, "--fps \"0\""},
      {{"--record", in, avi, "--fps", "25.5"}, "--fps \"25.5\""},
      {{"--record", in, avi, "--fps", "99999999999999999999"}, "--fps \"99999999999999999999\""},
      {{"--record", in, avi, "--size", "10"}, "--size \"10\""},
      {{"--record", in, avi, "--fps", "10", "--size", "9000x10"}, "--size \"9000x10\""},
      {{"--render", in, png, "--size", "0x10"}, "--size \"0x10\""},
      {{"--render", in, png, "--size", "64x48\nx"}, "--size \"64x48?x\""},
      {{"--render", in, png, "--animation", "A", "--frame", "-1"}, "--frame \"-1\""},
  };
  for (const auto& c : cases) {
    const RunResult run = Zelmor(c.args);
    EXPECT_EQ(run.status, 2) << c.named;
    const std::size_t lineEnd = run.err.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << run.err;
    const std::string first = run.err.substr(0, lineEnd);
    // The first line reads "zelmor: OPTION \"VALUE\": " followed by the reason.
    EXPECT_TRUE(first.starts_with("zelmor: " + c.named + ": ")) << run.err;
    // Compares the first 18 characters of the second line with the start of the usage text.
    EXPECT_EQ(run.err.substr(lineEnd + 1, 18), "usage: zelmor --du") << run.err;
    EXPECT_EQ(run.out, "");
  }
  // None of the refused calls may create its output.
  EXPECT_FALSE(fs::exists(avi));
  EXPECT_FALSE(fs::exists(png));
}

TEST_F(BatchCliTest, MissingModelAndPictureAreToldAndTheRunGoesOn) {
  // The missing model here is of class TMyFreeForm; unlike the TObjet3ds case, it is only noted
  // and the run still succeeds.
  WriteFile(
      dir / "w.bjt",
      "<?xml version=\"1.0\"?>\r\n<FichierZelmor>\r\n  <NbObjets>2</NbObjets>\r\n"
      "  <Objets>\r\n"
      "    <TMyFreeForm name=\"File\" type=\"object\">\r\n"
      "      <NomFichier type=\"string\">sapin.3ds</NomFichier>\r\n"
      "    </TMyFreeForm>\r\n"
      "    <TGLCube name=\"Caisse\" type=\"object\">\r\n"
      "      <Material.Texture.Disabled type=\"boolean\">False</Material.Texture.Disabled>\r\n"
      "      <Material.Texture.Image.PictureFileName type=\"string\">bois.jpg"
      "</Material.Texture.Image.PictureFileName>\r\n"
      "    </TGLCube>\r\n"
      "  </Objets>\r\n</FichierZelmor>\r\n");
  // A French user (the messages follow the locale when no options file names a language).
  const RunResult run = RunZelmor({"--dump", (dir / "w.bjt").string()}, scratch,
                                  {{},
                                   {"XDG_CONFIG_HOME=" + (dir / "config").string(),
                                    "LANG=fr_FR.UTF-8", "LC_ALL", "LC_MESSAGES"}});
  ASSERT_EQ(run.status, 0) << run.err;
  // One line per message: the picture's while the objects are read, then the model's.
  ASSERT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  EXPECT_EQ(run.err.find('\r'), std::string::npos);
  const std::size_t picture = run.err.find("bois.jpg");
  const std::size_t model = run.err.find("sapin.3ds");
  EXPECT_NE(picture, std::string::npos) << run.err;
  EXPECT_NE(model, std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Je ne trouve pas le fichier"), std::string::npos) << run.err;
  const Json json = ParseJson(run.out);
  // The model whose file is missing is dumped with an empty mesh, and the cube's texture is
  // reported as null.
  EXPECT_EQ(json["objects"][0]["mesh"]["vertices"].number, 0);
  EXPECT_TRUE(json["objects"][1]["texture"].IsNull());

  // The export still runs.
  const RunResult pov =
      Zelmor({"--export-pov", (dir / "w.bjt").string(), (dir / "w.pov").string()});
  EXPECT_EQ(pov.status, 0) << pov.err;
  EXPECT_TRUE(fs::exists(dir / "w.pov"));
}

// A world whose cube carries a picture and whose group holds a model, both beside it: a
// conversion called with a relative input, from the input's folder or from elsewhere, carries
// both like one called with absolute paths.
TEST_F(BatchCliTest, ConvertCarriesPicturesAndModelsForRelativeAndAbsolutePaths) {
  const fs::path file = WriteWorld();
  // The picture's bytes are not a real image; the test only needs a file that can be carried along
  // and found on reopening.
  WriteFile(dir / "source" / "bois.bmp", "BM not a real picture");
  {
    MainScene scene;
    const ClassRegistry classes = EditorClasses();
    WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1};
    OuvreMonde(scene.World(), file, context, nullptr);
    // Child 0 is the cube from WriteWorld. The world is reopened in process so the picture can be
    // set by its absolute path and saved back over the same file.
    auto& cube = *As<TGLCustomSceneObject>(&scene.World().Child(0));
    cube.Material.Texture.PictureFileName = (dir / "source" / "bois.bmp").string();
    cube.Material.Texture.Disabled = false;
    EnregistreFichier(scene.World(), nullptr, file, context);
  }
  struct Case {
    const char* what;
    fs::path folder;
    std::string in, out;
  } cases[] = {
      {"absolute", dir.path(), file.string(), (dir / "a" / "monde.bjt").string()},
      {"relative from above", dir.path(), "source/monde.bjt", "b/monde.bjt"},
      {"relative from inside", dir / "source", "monde.bjt", "../c/monde.bjt"},
      {"relative with dots", dir / "source", "../source/./monde.bjt", "../d/monde.bjt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The expected output is resolved as the run would resolve it. For example, source plus
    // "../c/monde.bjt" normalizes to dir/c/monde.bjt.
    const fs::path out = fs::absolute(c.folder / c.out).lexically_normal();
    // The output folder is created first, since converting into a missing folder fails.
    fs::create_directories(out.parent_path());
    // c.folder is the folder that the relative input and output paths are given from.
    const RunResult convert = RunZelmor({"--convert", c.in, c.out}, scratch, {c.folder, {}});
    ASSERT_EQ(convert.status, 0) << convert.err;
    EXPECT_EQ(convert.err, "");
    // Exactly the world, its model and its picture; nothing else lands beside them.
    EXPECT_EQ(Listing(out.parent_path()),
              (std::set<std::string>{"arbre.obj", "bois.bmp", "monde.bjt"}));
    // Reopened from its new folder, nothing is missing.
    const RunResult dump = Zelmor({"--dump", out.string()});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.err, "");
    // The reopened world names its picture by the bare file name, relative to its own folder.
    EXPECT_EQ(ParseJson(dump.out)["objects"][0]["texture"].text, "bois.bmp");
  }
}

TEST_F(BatchCliTest, TheSceneExportUsesTheOptionsBackgroundLikeTheRender) {
  WriteFile(dir / "w.bjt", kHandWrittenWorld);
  // The options file goes where XDG_CONFIG_HOME points the run, under zelmor/ConfigZelmor.xml.
  TOptions options;
  fs::create_directories(dir / "config" / "zelmor");
  options.FilePath = dir / "config" / "zelmor" / "ConfigZelmor.xml";
  options.SetOptCouleurFond(0x00336699);  // red 0x99, green 0x66, blue 0x33
  options.WriteOptions();
  const RunResult run =
      RunZelmor({"--export-pov", (dir / "w.bjt").string(), (dir / "w.pov").string()}, scratch,
                {{}, {"XDG_CONFIG_HOME=" + (dir / "config").string()}});
  ASSERT_EQ(run.status, 0) << run.err;
  // Each channel byte divided by 255: 0x99 = 153 gives 0.60, 0x66 = 102 gives 0.40 and 0x33 = 51
  // gives 0.20.
  EXPECT_NE(ReadFile(dir / "w.pov").find("background { color rgb <0.60, 0.40, 0.20> }"),
            std::string::npos);
}

// The editor takes a file and nothing else; without a display it cannot start, and says so in
// one line that points to the calls that need none.
TEST_F(BatchCliTest, UnknownOptionsAndAMissingDisplayEndWithAClearWord) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--bogus", "x"}, {"-x"}, {"monde.bjt", "--bogus"}, {"--dumps", "a.bjt"}}) {
    const RunResult run = Zelmor(args);
    EXPECT_EQ(run.status, 2) << args[0] << ": " << run.err;
    EXPECT_TRUE(run.err.starts_with("usage: zelmor --dump FILE")) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // RunZelmor leaves DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM out; then a display that
  // does not answer.
  for (const std::vector<std::string>& environment :
       {std::vector<std::string>{}, std::vector<std::string>{"DISPLAY=:987"}}) {
    // With no arguments the executable tries to start the editor. Without a usable display it must
    // fail with status 1 and a single line that mentions the display and the batch options.
    const RunResult run = RunZelmor({}, scratch, {{}, environment});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(IsOneLine(run.err)) << run.err;
    EXPECT_NE(run.err.find("display"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--dump"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--render"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace zelmor
