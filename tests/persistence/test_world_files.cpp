/*
 * Tests world saving and opening end to end: EnregistreFichier writes the scene under the
 * fixture's world as an XML document, and OuvreFichier or OuvreMonde read it back, either from
 * that XML or from older binary files built here from object streams. Each test builds objects,
 * saves into a temporary folder, clears the world and reopens, then compares object records,
 * names, copied model and picture files, and the messages collected by the scripted dialogs. The
 * binary helpers lay out a count, length-prefixed object records, a count of model names and
 * fixed-size name fields, followed by whatever trailing bytes go to the animations reader.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/byte_io.h"
#include "base/file_error.h"
#include "base/text.h"
#include "persistence/component_xml.h"
#include "persistence/material_library_record.h"
#include "persistence/open_world.h"
#include "persistence/text_encoding.h"
#include "persistence/world_files.h"
#include "persistence/xml_document.h"
#include "scene/component_stream.h"
#include "scene/object_streaming.h"
#include "scene/primitives.h"
#include "support/gltf_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "world/editor_classes.h"
#include "world/main_scene.h"
#include "world/markers.h"
#include "world/my_free_form.h"
#include "world/naming.h"

namespace zelmor {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// One triangle whose largest corner is (2, 3, 1), so MaxExtent after a reload shows which copy of
// the model was read.
const char kTriangleObj[] = "v 0 0 0\nv 2 0 0\nv 0 3 1\nf 1 2 3\n";

// Records the animation calls a reader makes.
struct FakeAnimations : WorldAnimations {
  // Decides whether the save writes an Animations element; with it false, nothing about animations
  // reaches the file.
  bool has = false;
  // Counts ReadXml calls, so a test can tell whether the reader passed the Animations element on.
  int xmlReads = 0;
  // Holds every byte left in a binary file after the objects and model names, which shows exactly
  // where the reader stopped.
  std::string legacyRest;
  bool HasAnimations() const override { return has; }
  void WriteXml(TGmXML& document) const override {
    document.Nodes.OpenElement("Animations").SetIntegerValue(1);
    document.Nodes.CloseElement();
  }
  void ReadXml(const TGmXML&) override { ++xmlReads; }
  void ReadLegacyStream(ByteReader& reader) override {
    legacyRest = std::string(reader.Take(reader.Remaining()));
  }
};

// Each test gets a fresh temporary folder, scene, class registry and dialogs; the context ties
// them to the scene's material library and the version text the save writes.
struct WorldFilesTest : ::testing::Test {
  TempDir dir;
  MainScene scene;
  const ClassRegistry classes = EditorClasses();
  test::ScriptedDialogs dialogs;
  // The two texts the reader shows when a file cannot be found, so tests can compare whole dialog
  // messages.
  MapTexts texts{{{"Divers\\IDontFindTheFile", "Je ne trouve pas le fichier"},
                  {"Divers\\MustBeInSameDir", "Il doit être dans le même dossier"}}};
  WorldContext context{classes, dialogs, texts, scene.GLMaterialLibrary1, nullptr, "0.9 - test"};

  TGLDummyCube& World() { return scene.World(); }
  void Open(const std::filesystem::path& file, WorldAnimations* animations = nullptr) {
    // Opens into the world the test already holds without clearing it, so tests that want an empty
    // world call DeleteChildren first.
    OuvreFichier(World(), false, animations, World(), file, context);
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& c : World().Children()) names.push_back(c->Name);
    return names;
  }
};

// Covers a nested group, a transparent material, a sphere with its own parameters and a model, all
// compared through their whole record tree.
TEST_F(WorldFilesTest, SavedWorldReadsBackObjectByObject) {
  WriteFile(dir / "arbre.obj", kTriangleObj);
  auto& cube = World().AddNewChild<TGLCube>();
  cube.Name = "Cube";
  cube.Position.SetPoint(1, 2, 3);
  cube.Material.FrontProperties.Diffuse = {1, 0, 0, 0.5f};
  cube.Material.BlendingMode = TBlendingMode::bmTransparency;
  auto& group = World().AddNewChild<TGLDummyCube>();
  group.Name = "Groupe";
  group.SetTurnAngle(45);
  auto& sphere = group.AddNewChild<TGLSphere>();
  sphere.Name = "Octahedron";
  sphere.Params.slices = 4;
  sphere.Params.stacks = 2;
  auto& model = group.AddNewChild<TMyFreeForm>();
  model.Name = "File";
  model.MaterialLibrary = &scene.GLMaterialLibrary1;
  ASSERT_TRUE(model.Load(dir / "arbre.obj", dialogs, texts));

  std::filesystem::create_directory(dir / "copie");
  const auto saved = dir / "copie" / "monde.bjt";
  // The save lands in another folder than the model, so the model file must be copied beside the
  // world.
  EnregistreFichier(World(), nullptr, saved, context);
  // The model file travels with the world.
  EXPECT_EQ(ReadFile(dir / "copie" / "arbre.obj"), kTriangleObj);

  const auto before = ObjectToRecord(World());
  World().DeleteChildren();
  Open(saved);
  auto after = ObjectToRecord(World());
  EXPECT_EQ(after, before);
  // Child(1).Child(1) is the model, the second child of the group.
  auto* loaded = As<TMyFreeForm>(&World().Child(1).Child(1));
  ASSERT_NE(loaded, nullptr);
  // (2, 3, 1) is the triangle's largest corner, so the mesh was really reloaded and not only its
  // record.
  EXPECT_EQ(loaded->MaxExtent(), glm::vec3(2, 3, 1));
  EXPECT_EQ(loaded->MaterialLibrary, &scene.GLMaterialLibrary1);
  EXPECT_TRUE(dialogs.Messages().empty());
}

// A model given its own colour takes no materials from the library: reopened, it still takes
// none, so it keeps that colour and saves as it was.
TEST_F(WorldFilesTest, AModelWithoutALibraryIsReopenedWithoutOne) {
  WriteFile(dir / "arbre.obj", kTriangleObj);
  auto& model = World().AddNewChild<TMyFreeForm>();
  model.Name = "File";
  ASSERT_TRUE(model.Load(dir / "arbre.obj", dialogs, texts));
  model.Material.FrontProperties.Diffuse = {1, 0, 0, 1};
  const auto before = ObjectToRecord(World());
  EnregistreFichier(World(), nullptr, dir / "m.bjt", context);
  World().DeleteChildren();
  Open(dir / "m.bjt");
  EXPECT_EQ(ObjectToRecord(World()), before);
  // No library was given before saving, and none is assigned on reopening either.
  EXPECT_EQ(As<TMyFreeForm>(&World().Child(0))->MaterialLibrary, nullptr);
}

TEST_F(WorldFilesTest, DocumentLayout) {
  WriteFile(dir / "arbre.obj", kTriangleObj);
  auto& model = World().AddNewChild<TMyFreeForm>();
  model.Name = "File";
  // The result of Load is not checked here; only the text written matters.
  model.Load(dir / "arbre.obj", dialogs, texts);
  EnregistreFichier(World(), nullptr, dir / "monde.bjt", context);
  const std::string text = ReadFile(dir / "monde.bjt");
  // Lines end in CR LF with two spaces of indent per level, and NbObjets counts the top-level
  // objects.
  EXPECT_TRUE(
      text.starts_with("<?xml version=\"1.0\"?>\r\n"
                       "<FichierZelmor>\r\n"
                       "  <Version>0.9 - test</Version>\r\n"
                       "  <NbObjets>1</NbObjets>\r\n"
                       "  <MaterialLibrary>\r\n"
                       "    <TGLMaterialLibrary name=\"GLMaterialLibrary1\" type=\"object\">"))
      << text;
  EXPECT_NE(text.find("  <Objets>\r\n    <TMyFreeForm name=\"File\" type=\"object\">\r\n"),
            std::string::npos)
      << text;
  // The model's file is stored by its bare name, without the folder it was loaded from.
  EXPECT_NE(text.find("      <NomFichier type=\"string\">arbre.obj</NomFichier>\r\n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("    </TMyFreeForm>\r\n  </Objets>\r\n</FichierZelmor>\r\n"));
  // With no animations object passed to the save, no Animations element appears at all.
  EXPECT_EQ(text.find("Animations"), std::string::npos);
}

TEST_F(WorldFilesTest, NamesAreMadeUniqueAndCountsAreObeyed) {
  World().AddNewChild<TGLCube>().Name = "Cube";
  World().AddNewChild<TGLCube>().Name = "Sphere";
  EnregistreFichier(World(), nullptr, dir / "a.bjt", context);
  // The world is not cleared before this open, so the two read objects clash with the two present
  // and get a digit suffix: Cube1 and Sphere1.
  Open(dir / "a.bjt");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Cube", "Sphere", "Cube1", "Sphere1"}));

  // NbObjets smaller than the elements: only the first ones are read.
  std::string text = ReadFile(dir / "a.bjt");
  // 11 is the length of "<NbObjets>2", so only the count is replaced.
  text.replace(text.find("<NbObjets>2"), 11, "<NbObjets>1");
  WriteFile(dir / "b.bjt", text);
  World().DeleteChildren();
  Open(dir / "b.bjt");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Cube"}));

  // Larger: an error, and what was read stays.
  text.replace(text.find("<NbObjets>1"), 11, "<NbObjets>5");
  WriteFile(dir / "c.bjt", text);
  World().DeleteChildren();
  // Five objects are announced but two elements follow; the error comes after both were added, and
  // they stay in the world.
  EXPECT_THROW(Open(dir / "c.bjt"), FileError);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Cube", "Sphere"}));
}

TEST_F(WorldFilesTest, ANegativeCountReadsNoObjectsAndTheRestOfTheFile) {
  WriteFile(dir / "n.anm",
            "<?xml version=\"1.0\"?>\r\n<FichierZelmor>\r\n  <NbObjets>-3</NbObjets>\r\n"
            "  <Objets>\r\n    <TGLCube name=\"Cube\" type=\"object\">\r\n    </TGLCube>\r\n"
            "  </Objets>\r\n  <Animations>1</Animations>\r\n</FichierZelmor>\r\n");
  FakeAnimations animations;
  ASSERT_NO_THROW(Open(dir / "n.anm", &animations));
  EXPECT_EQ(World().Count(), 0);
  // The element after Objets is still reached and handed to the animations reader.
  EXPECT_EQ(animations.xmlReads, 1);
}

// Object texts hold any character: the control characters U+0080 to U+009F that the older
// code page has no place for too.
TEST_F(WorldFilesTest, EveryCharacterOfAnObjectTextComesBack) {
  // The text begins with a space and ends with two, so leading and trailing white space must
  // survive too.
  std::string text = " ";
  for (char32_t c = 1; c < 0x100; ++c) AppendUtf8(text, c);
  // Includes characters beyond the older code page, one beyond the basic plane and the replacement
  // character itself.
  for (char32_t c : {0x20ACu, 0x2026u, 0x0152u, 0xFFFDu, 0x4E2Du, 0x1F600u}) AppendUtf8(text, c);
  // Literal text that looks like character references must come back unchanged, not decoded.
  text += "&#65; &amp;#;  ";
  auto& marker = World().AddNewChild<TRepere>();
  marker.Name = "Repere";
  marker.Texte = text;
  EnregistreFichier(World(), nullptr, dir / "t.bjt", context);
  World().DeleteChildren();
  Open(dir / "t.bjt");
  ASSERT_EQ(World().Count(), 1);
  const auto* read = As<TRepere>(&World().Child(0));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Texte, text);
}

// A world opened and saved by relative names carries its pictures and models like one opened
// and saved by absolute names (the editor's save as, and the batch conversion).
TEST_F(WorldFilesTest, RelativeAndAbsoluteNamesCarryPicturesAndModelsAlike) {
  namespace fs = std::filesystem;
  fs::create_directory(dir / "source");
  WriteFile(dir / "source" / "arbre.obj", kTriangleObj);
  WriteFile(dir / "source" / "bois.bmp", "BM");
  auto& model = World().AddNewChild<TMyFreeForm>();
  model.Name = "Arbre";
  model.MaterialLibrary = &scene.GLMaterialLibrary1;
  ASSERT_TRUE(model.Load(dir / "source" / "arbre.obj", dialogs, texts));
  auto& cube = World().AddNewChild<TGLCube>();
  // The picture is given by absolute name in another folder than the destinations, so each save
  // has to copy it.
  cube.Material.Texture.PictureFileName = (dir / "source" / "bois.bmp").string();
  cube.Material.Texture.Disabled = false;
  EnregistreFichier(World(), nullptr, dir / "source" / "monde.bjt", context);

  const fs::path before = fs::current_path();
  // Relative input names in the cases are taken from the temporary folder.
  fs::current_path(dir.path());
  struct Case {
    fs::path in, out;
  } cases[] = {{dir / "source" / "monde.bjt", dir / "a" / "monde.bjt"},
               {"source/monde.bjt", "b/monde.bjt"},
               {"./source/../source/monde.bjt", "c/../c/monde.bjt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.string() + " -> " + c.out.string());
    // For an absolute out, dir / c.out is c.out itself, since appending an absolute path replaces
    // the left side.
    fs::create_directories(fs::path(dir / c.out).parent_path());
    World().DeleteChildren();
    OuvreMonde(World(), c.in, context, nullptr);
    // The editor's current folder may change between the open and the save.
    fs::current_path(dir / "source");
    const fs::path out = c.out.is_absolute() ? c.out : dir / c.out;
    // The current folder is now source, so a relative destination needs ".." to land in the same
    // place as from the temporary folder.
    EnregistreFichier(World(), nullptr, c.out.is_absolute() ? c.out : fs::path("..") / c.out,
                      context);
    fs::current_path(dir.path());
    std::set<std::string> names;
    // lexically_normal makes "c/../c/monde.bjt" list the folder c.
    for (const auto& entry : fs::directory_iterator(fs::path(out).lexically_normal().parent_path()))
      names.insert(entry.path().filename().string());
    // Each destination folder must hold the model, the picture and the world, nothing more and
    // nothing less.
    EXPECT_EQ(names, (std::set<std::string>{"arbre.obj", "bois.bmp", "monde.bjt"}));
  }
  // Puts the process's current folder back so later tests are not affected.
  fs::current_path(before);
  EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{});
}

// A .gltf reads its buffer and picture from beside it: saved elsewhere, the world takes them
// along, and reopened there the model is whole and still has its picture.
TEST_F(WorldFilesTest, AGltfModelTakesTheFilesBesideItAlong) {
  namespace fs = std::filesystem;
  fs::create_directories(dir / "source");
  test::GltfModel quad = test::GltfModel::Quad("quad.bin");
  // Adds a picture named by relative uri and uses it as the base colour texture, so the model
  // depends on two files beside it.
  quad.Edit("\"scene\":0}",
            "\"scene\":0,\"images\":[{\"uri\":\"red.png\"}],\"textures\":[{\"source\":0}]}")
      .Edit("\"baseColorFactor\"", "\"baseColorTexture\":{\"index\":0},\"baseColorFactor\"");
  WriteFile(dir / "source" / "quad.gltf", quad.json);
  WriteFile(dir / "source" / "quad.bin", quad.bin);
  WriteFile(dir / "source" / "red.png", test::RedPng());
  // A file beside the model that it does not name must not be copied.
  WriteFile(dir / "source" / "unrelated.bin", "not named by the model");
  auto& model = World().AddNewChild<TMyFreeForm>();
  model.Name = "Quad";
  model.MaterialLibrary = &scene.GLMaterialLibrary1;
  ASSERT_TRUE(model.Load(dir / "source" / "quad.gltf", dialogs, texts));
  fs::create_directories(dir / "copy");
  EnregistreFichier(World(), nullptr, dir / "copy" / "monde.bjt", context);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "copy"))
    names.insert(entry.path().filename().string());
  // Only the world and the three files the model names: the unrelated file stays behind.
  EXPECT_EQ(names, (std::set<std::string>{"monde.bjt", "quad.gltf", "quad.bin", "red.png"}));

  World().DeleteChildren();
  // Emptying the library proves that the reopened model makes its material again rather than
  // finding the old one.
  scene.GLMaterialLibrary1.Materials.clear();
  Open(dir / "copy" / "monde.bjt");
  ASSERT_EQ(World().Count(), 1);
  const auto& reopened = static_cast<const TMyFreeForm&>(World().Child(0));
  EXPECT_EQ(reopened.MaxExtent(), glm::vec3(3, 1, 0));
  const TGLLibMaterial* paint = scene.GLMaterialLibrary1.Find("Paint");
  ASSERT_NE(paint, nullptr);
  // The picture is found in the destination folder, not in source.
  EXPECT_EQ(fs::path(paint->Material.Texture.PictureFileName), dir / "copy" / "red.png");
  EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{});
}

TEST_F(WorldFilesTest, AnimationsAreReadOnlyWhenAskedAndWrittenWhenPresent) {
  FakeAnimations animations;
  animations.has = true;
  EnregistreFichier(World(), &animations, dir / "a.anm", context);
  EXPECT_NE(ReadFile(dir / "a.anm").find("<Animations>1</Animations>"), std::string::npos);
  // Opened without an animations object, the Animations element is not passed on.
  Open(dir / "a.anm");
  EXPECT_EQ(animations.xmlReads, 0);
  Open(dir / "a.anm", &animations);
  EXPECT_EQ(animations.xmlReads, 1);
}

TEST_F(WorldFilesTest, FileNamesFromAWorldStayInItsFolder) {
  std::filesystem::create_directory(dir / "monde");
  WriteFile(dir / "secret.obj", kTriangleObj);
  // A different triangle inside the world's folder, largest corner (1, 1, 0), to tell it from the
  // one outside.
  WriteFile(dir / "monde" / "secret.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  auto& model = World().AddNewChild<TMyFreeForm>();
  model.Name = "File";
  // A name that climbs out of the folder; it is saved and read back as the bare file name.
  model.NomFichier = "../secret.obj";
  auto& cube = World().AddNewChild<TGLCube>();
  // Backslash-separated climbing is cut to the bare name too.
  cube.Material.Texture.PictureFileName = "..\\..\\absent.bmp";
  cube.Material.Texture.Disabled = false;
  EnregistreFichier(World(), nullptr, dir / "monde" / "m.bjt", context);
  World().DeleteChildren();
  Open(dir / "monde" / "m.bjt");
  auto* loaded = As<TMyFreeForm>(&World().Child(0));
  EXPECT_EQ(loaded->NomFichier, "secret.obj");
  EXPECT_EQ(loaded->MaxExtent(), glm::vec3(1, 1, 0));  // the copy inside the folder
  auto* textured = As<TGLCube>(&World().Child(1));
  // The picture is not found in the world's folder, so its texture is switched off and one message
  // names the file.
  EXPECT_TRUE(textured->Material.Texture.Disabled);
  EXPECT_EQ(dialogs.Messages(),
            (std::vector<std::string>{"Je ne trouve pas le fichier\rabsent.bmp"}));
}

TEST_F(WorldFilesTest, MissingModelIsToldAndTheWorldStillOpens) {
  auto& model = World().AddNewChild<TMyFreeForm>();
  model.Name = "File";
  model.NomFichier = "parti.3ds";
  EnregistreFichier(World(), nullptr, dir / "m.bjt", context);
  World().DeleteChildren();
  Open(dir / "m.bjt");
  ASSERT_EQ(World().Count(), 1);
  // Exactly one message, for the missing model; the world itself opens with its object.
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_TRUE(dialogs.Messages()[0].starts_with("Je ne trouve pas le fichier : "));
}

// Older binary worlds, built from the stream format.
std::string Int32(std::int32_t v) {
  ByteWriter w;
  w.I32(v);
  return w.Release();
}

std::string Record(const TGLBaseSceneObject& object) {
  std::string stream = WriteObjectStream(object);
  // An object record: its stream length first, then the stream.
  return Int32(static_cast<std::int32_t>(stream.size())) + stream;
}

// A model name field of 251 bytes: a length byte, the name, then zero padding; names of up to 250
// characters keep that size.
std::string LegacyName(const std::string& name) {
  std::string bytes(251, '\0');
  bytes[0] = static_cast<char>(name.size());
  bytes.replace(1, name.size(), name);
  return bytes;
}

TEST_F(WorldFilesTest, OlderExFormatWithModelPlaceholders) {
  WriteFile(dir / "maison.obj", kTriangleObj);
  TGLDummyCube placeholder;
  placeholder.Name = "Maison";
  // TagFloat carries the value the model keeps as its Tag once it replaces the placeholder.
  placeholder.Tag = -101;  // the second name of the list
  placeholder.TagFloat = 7;
  placeholder.Position.SetPoint(4, 5, 6);
  TGLSphere sphere;
  sphere.Name = "Boule";
  TGLCube broken;  // a record the reader rejects is skipped
  std::string brokenStream = "TPF0\x07TGLCube\x01X\x05Wings\x02\x03\x00\x00";
  // Three records, the third one broken, then two model names and four trailing bytes.
  std::string file = Int32(3) + Record(placeholder) + Record(sphere) +
                     Int32(static_cast<std::int32_t>(brokenStream.size())) + brokenStream +
                     Int32(2) + LegacyName("autre.obj") + LegacyName("C:\\Modeles\\maison.obj") +
                     "ANIM";
  WriteFile(dir / "vieux.bjt", file);
  FakeAnimations animations;
  Open(dir / "vieux.bjt", &animations);
  // The broken record is dropped: of three records, two objects remain.
  ASSERT_EQ(World().Count(), 2);
  EXPECT_EQ(World().Child(1).Name, "Boule");
  // In the placeholder's place: the file's animations bind their states by place.
  auto* model = As<TMyFreeForm>(&World().Child(0));
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->Name, "Maison");
  // The name in the list held a folder; only the file name is kept, and that file is found beside
  // the world.
  EXPECT_EQ(model->NomFichier, "maison.obj");
  EXPECT_EQ(model->Tag, 7);
  EXPECT_EQ(model->Position.AsAffine(), glm::vec3(4, 5, 6));
  EXPECT_EQ(model->MaxExtent(), glm::vec3(2, 3, 1));
  // Reading stops exactly after the name list, so only the trailing bytes reach the animations
  // reader.
  EXPECT_EQ(animations.legacyRest, "ANIM");
}

// The open command counts names once for the reading and the unique-name pass after it; models
// that replace their placeholders and containers must leave the same names as counting afresh.
TEST_F(WorldFilesTest, OpenCommandNamesLikeAFreshCountAfterModelsReplacedTheirPlaceholders) {
  WriteFile(dir / "maison.obj", kTriangleObj);
  TGLDummyCube placeholder;
  placeholder.Name = "Maison";
  // The list has a single name, so this placeholder is the one replaced by a model.
  placeholder.Tag = -100;
  TGLDummyCube group;
  group.Name = "Groupe";
  auto& inner = group.AddNewChild<TGLSphere>();
  inner.Name = "maison";  // the same name but for case, nested
  // A nested cube named like its container, and below a top-level twin of the placeholder's name.
  group.AddNewChild<TGLCube>().Name = "Groupe";
  TGLSphere twin;
  twin.Name = "Maison";
  const std::string file = Int32(3) + Record(placeholder) + Record(group) + Record(twin) +
                           Int32(1) + LegacyName("maison.obj");
  WriteFile(dir / "vieux.bjt", file);

  // Collects class and name of every object below root, depth first; the last one taken is the
  // first top-level child, here the placeholder's place.
  auto all_names = [](const TGLBaseSceneObject& root) {
    std::vector<std::string> names;
    std::vector<const TGLBaseSceneObject*> stack{&root};
    while (!stack.empty()) {
      const TGLBaseSceneObject* o = stack.back();
      stack.pop_back();
      if (o != &root) names.push_back(std::string(o->ClassName()) + ":" + o->Name);
      for (const auto& c : o->Children()) stack.push_back(c.get());
    }
    return names;
  };
  OuvreMonde(World(), dir / "vieux.bjt", context, nullptr);
  const std::vector<std::string> shared = all_names(World());

  MainScene fresh;
  WorldContext freshContext{classes, dialogs, texts, fresh.GLMaterialLibrary1, nullptr, "0.9"};
  OuvreFichier(fresh.World(), false, nullptr, fresh.World(), dir / "vieux.bjt", freshContext);
  // The fresh world is read without the shared counting, then renamed in a separate pass; both
  // ways must give the same names.
  NomsUniques(fresh.World());
  EXPECT_EQ(shared, all_names(fresh.World()));
  // Five objects: the model, the group with its two children and the twin.
  ASSERT_EQ(shared.size(), 5u);
  EXPECT_EQ(shared.back().rfind("TMyFreeForm:", 0), 0u) << shared.back();
}

TEST_F(WorldFilesTest, OlderFormatOne) {
  TGLCube cube;
  cube.Name = "Cube";
  // The leading -1 comes before the object count; no model names follow, and REST must reach the
  // animations reader whole.
  std::string file = Int32(-1) + Int32(1) + Record(cube) + Int32(0) + "REST";
  WriteFile(dir / "un.bjt", file);
  FakeAnimations animations;
  Open(dir / "un.bjt", &animations);
  ASSERT_EQ(World().Count(), 1);
  EXPECT_EQ(World().Child(0).ClassName(), "TGLCube");
  EXPECT_EQ(animations.legacyRest, "REST");
}

TEST_F(WorldFilesTest, BadFilesGiveClearErrors) {
  TGLCube cube;
  cube.Name = "Cube";
  const std::string good = Int32(1) + Record(cube) + Int32(0);
  struct Case {
    const char* what;
    std::string bytes;
    // Otherwise each error message must hold both the file's name and this text.
    const char* fault;  // empty when the file opens
  } cases[] = {
      {"empty file", "", ""},
      {"truncated record", good.substr(0, good.size() - 10), "past the end"},
      {"absurd record length", Int32(1) + Int32(2000000000) + "TPF0", "past the end"},
      {"negative record length", Int32(1) + Int32(-5), "past the end"},
      {"absurd name count", Int32(0) + Int32(100000000), "past the end"},
      {"missing name count", Int32(1) + Record(cube), "end"},
      {"short count", std::string("\x01\x00", 2), "truncated"},
      {"count not a number",
       "<?xml version=\"1.0\"?><FichierZelmor><NbObjets>x2</NbObjets></FichierZelmor>",
       "not a number"},
      {"no count", "<?xml version=\"1.0\"?><FichierZelmor></FichierZelmor>", "NbObjets"},
      {"no objects", "<?xml version=\"1.0\"?><FichierZelmor><NbObjets>1</NbObjets></FichierZelmor>",
       "Objets"},
      {"odd hexadecimal",
       "<?xml version=\"1.0\"?><FichierZelmor><NbObjets>1</NbObjets><Objets>"
       "<TGLCube type=\"object\"><Position.Coordinates type=\"binary\">ABC"
       "</Position.Coordinates></TGLCube></Objets></FichierZelmor>",
       "odd"},
      {"unbalanced tags",
       "<?xml version=\"1.0\"?><FichierZelmor><NbObjets>1</NbObjets><Objets>"
       "<TGLCube type=\"object\"><TGLSphere type=\"object\">",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir / "bad.bjt", c.bytes);
    World().DeleteChildren();
    // Cases with no fault must open without throwing.
    if (std::string(c.fault).empty()) {
      EXPECT_NO_THROW(Open(dir / "bad.bjt"));
      continue;
    }
    try {
      Open(dir / "bad.bjt");
      // Reached only when an open that should fail returns normally.
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find("bad.bjt"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
    }
  }
  // A folder and a missing file also fail with FileError.
  EXPECT_THROW(Open(dir.path()), FileError);
  EXPECT_THROW(Open(dir / "absent.bjt"), FileError);
}

// The save writes the objects as text in chunks; the file must be, byte for byte, the document
// of the same elements: objects with and without properties, a nested group, a picture stored by
// file name, enough objects to span several chunks, and the elements that follow Objets.
TEST_F(WorldFilesTest, SavedBytesAreThoseOfTheDocument) {
  // 12000 cubes push the file past 2 MiB, so the save writes it in several chunks.
  for (int i = 0; i < 12000; ++i) {
    auto& cube = World().AddNewChild<TGLCube>();
    cube.Name = "Cube" + std::to_string(i);
    cube.Position.SetPoint(static_cast<float>(i), 0.5f, -2);
    if (i % 3 == 0) cube.SetTurnAngle(static_cast<float>(i % 360));
  }
  World().AddNewChild<TGLDummyCube>();  // unnamed, all defaults
  auto& group = World().AddNewChild<TGLDummyCube>();
  group.Name = "Groupe";
  auto& textured = group.AddNewChild<TGLSphere>();
  textured.Name = "Boule";
  // The picture's folder does not exist; the save stores its bare file name anyway.
  textured.Material.Texture.PictureFileName = (dir / "absente" / "brique.png").string();
  FakeAnimations animations;
  animations.has = true;

  const auto saved = dir / "monde.anm";
  EnregistreFichier(World(), &animations, saved, context);

  // Builds the expected document by hand with the same elements and order the save uses.
  TGmXML expected;
  auto& nodes = expected.Nodes;
  nodes.OpenElement("FichierZelmor");
  nodes.OpenElement("Version").SetTextValue(context.versionText);
  nodes.CloseElement();
  nodes.OpenElement("NbObjets").SetIntegerValue(World().Count());
  nodes.CloseElement();
  nodes.OpenElement("MaterialLibrary");
  AppendComponentXml(MaterialLibraryToRecord(scene.GLMaterialLibrary1), nodes);
  nodes.CloseElement();
  nodes.OpenElement("Objets");
  for (const auto& object : World().Children()) {
    ComponentRecord record = ObjectToRecord(*object);
    // The textured sphere sits in the group's children, and its picture property is expected as
    // the bare file name.
    for (auto& child : record.children)
      for (auto& p : child.properties)
        if (p.name == "Material.Texture.Image.PictureFileName")
          p.value = StreamValue::Text("brique.png");
    AppendComponentXml(record, nodes);
  }
  nodes.CloseElement();
  animations.WriteXml(expected);
  nodes.CloseElement();
  const std::string bytes = ReadFile(saved);
  // 2u << 20 is 2097152 bytes, more than one chunk.
  EXPECT_GT(bytes.size(), 2u << 20);
  // Compared as a whole rather than with EXPECT_EQ, to keep a failure from printing two documents
  // of several megabytes.
  EXPECT_TRUE(bytes == expected.XmlText());

  World().DeleteChildren();
  EnregistreFichier(World(), nullptr, saved, context);
  // With no objects, Objets is written as an empty element on one line.
  EXPECT_NE(ReadFile(saved).find("\r\n  <Objets></Objets>\r\n</FichierZelmor>\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace zelmor
