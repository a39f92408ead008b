/*
 * Tests the editor's scene classes: TMyFreeForm loading model files from a temporary folder with
 * scripted dialogs, TObjet3ds with its built-in inner box and mesh, the marker classes, and the
 * class registry used to stream them. The model tests share one fixture whose model points at a
 * fixture-owned material library before any load, so a companion library has somewhere to go.
 * Streaming checks write an object with WriteObjectStream and read it back through
 * EditorClasses(), then compare properties. A missing file is reported through a dialog message,
 * while malformed content throws FileError and shows nothing.
 */
#include "world/editor_classes.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/file_error.h"
#include "scene/mesh_files.h"
#include "scene/object_streaming.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

using test::ScriptedDialogs;
using test::TempDir;
using test::WriteFile;

// A tetrahedron spanning (0, 0, 0) to (2, 4, 6).
const char* kTetraObj =
    "v 0 0 0\nv 2 0 0\nv 0 4 0\nv 0 0 6\n"
    "f 1 2 3\nf 1 2 4\nf 1 3 4\nf 2 3 4\n";

// A minimal 3D Studio file: one object of three vertices and one triangle.
std::string Minimal3ds() {
  // Little-endian encoders: u16 and u32 write the low byte first, and f32 copies the float's bits
  // into a 32-bit integer with memcpy, so no pointer cast reinterprets the float, then encodes
  // that integer.
  auto u16 = [](unsigned v) { return std::string{char(v & 0xff), char((v >> 8) & 0xff)}; };
  auto u32 = [](std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff);
    return s;
  };
  auto f32 = [&](float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32(v);
  };
  // Each chunk is a 2-byte id, then a 4-byte length that counts the 6 header bytes plus the body,
  // then the body; an empty body gives length 6. Chunks nest by passing one chunk's bytes as
  // another's body.
  auto chunk = [&](unsigned id, const std::string& body) {
    return u16(id) + u32(static_cast<std::uint32_t>(6 + body.size())) + body;
  };
  // Vertex list: a 16-bit count of 3, then nine floats, x y z per vertex, giving (0, 0, 0), (1, 0,
  // 0) and (0, 1, 0).
  std::string vertices = u16(3);
  for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) vertices += f32(f);
  // Face list: a 16-bit count of 1, then the vertex indices 0, 1, 2, then one more 16-bit value of
  // 0.
  std::string faces = u16(1) + u16(0) + u16(1) + u16(2) + u16(0);
  // The object chunk's body is its name as a zero-terminated string, then one nested chunk holding
  // the vertex chunk followed by the face chunk.
  std::string object =
      chunk(0x4000, std::string("Tri") + '\0' +
                        chunk(0x4100, chunk(0x4110, vertices) + chunk(0x4120, faces)));
  // The outer chunk wraps a chunk carrying the 32-bit value 3 and the chunk that holds the object.
  return chunk(0x4D4D, chunk(0x0002, u32(3)) + chunk(0x3D3D, object));
}

// Texts under the two keys the missing-file message is built from; the missing-file test expects
// the first text, " : ", the path, two carriage returns, then the second text.
MapTexts MissingFileTexts() {
  MapTexts texts;
  texts.Set("Divers\\IDontFindTheFile", "Je ne trouve pas le fichier");
  texts.Set("Divers\\MustBeInSameDir", "Il doit etre dans le meme dossier");
  return texts;
}

// Each test gets a fresh folder, an empty answer queue and a model tied to the fixture's own
// library, so the pointer set in the constructor stays valid for the whole test.
class ModelFilesTest : public ::testing::Test {
 protected:
  ModelFilesTest() { model.MaterialLibrary = &library; }

  TempDir dir;
  ScriptedDialogs dialogs;
  MapTexts texts = MissingFileTexts();
  TGLMaterialLibrary library;
  TMyFreeForm model;
};

// A successful load stores only the file name in NomFichier but the full path in LastPath, takes
// the extents from the tetrahedron's vertices and asks no dialog; Clear then empties the mesh and
// brings the extents back to zero.
TEST_F(ModelFilesTest, LoadsAModelAndRemembersItsFile) {
  EXPECT_TRUE(model.Visible);
  EXPECT_TRUE(model.UseMeshMaterials);
  WriteFile(dir / "tetra.obj", kTetraObj);
  ASSERT_TRUE(model.Load(dir / "tetra.obj", dialogs, texts));
  EXPECT_EQ(model.NomFichier, "tetra.obj");
  EXPECT_EQ(model.LastPath(), dir / "tetra.obj");
  EXPECT_FALSE(model.Material.Texture.Disabled);
  EXPECT_EQ(model.PitchAngle(), 0);
  EXPECT_EQ(model.MinExtent(), glm::vec3(0, 0, 0));
  EXPECT_EQ(model.MaxExtent(), glm::vec3(2, 4, 6));
  EXPECT_TRUE(dialogs.Asked().empty());

  model.Clear();
  EXPECT_TRUE(model.Mesh.objects.empty());
  EXPECT_EQ(model.MaxExtent(), glm::vec3(0));
}

// A failed load must leave mesh, file name, path, orientation and extents exactly as the earlier
// good load left them, and show exactly one message.
TEST_F(ModelFilesTest, MissingFileIsToldAndChangesNothing) {
  WriteFile(dir / "tetra.obj", kTetraObj);
  ASSERT_TRUE(model.Load(dir / "tetra.obj", dialogs, texts));
  const MeshData before = model.Mesh;

  const auto missing = dir / "gone.3ds";
  EXPECT_FALSE(model.Load(missing, dialogs, texts));
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0], "Je ne trouve pas le fichier : " + missing.string() +
                                       "\r\rIl doit etre dans le meme dossier");
  EXPECT_EQ(model.Mesh, before);
  EXPECT_EQ(model.NomFichier, "tetra.obj");
  EXPECT_EQ(model.LastPath(), dir / "tetra.obj");
  EXPECT_EQ(model.PitchAngle(), 0);  // the ".3ds" rule did not run
  EXPECT_EQ(model.MaxExtent(), glm::vec3(2, 4, 6));

  // A folder is no model file either.
  std::filesystem::create_directory(dir / "folder.obj");
  // A directory with a model extension fails the same way as a missing file, adding a second
  // message.
  EXPECT_FALSE(model.Load(dir / "folder.obj", dialogs, texts));
  EXPECT_EQ(dialogs.Messages().size(), 2u);
}

// Only a lower-case ".3ds" extension sets the pitch to 90; "UP.3DS" still loads its mesh but keeps
// pitch 0 and the direction (0, 0, 1).
TEST_F(ModelFilesTest, OnlyTheLowerCase3dsExtensionTurnsTheModel) {
  WriteFile(dir / "low.3ds", Minimal3ds());
  WriteFile(dir / "UP.3DS", Minimal3ds());
  TMyFreeForm upper;
  ASSERT_TRUE(model.Load(dir / "low.3ds", dialogs, texts));
  ASSERT_TRUE(upper.Load(dir / "UP.3DS", dialogs, texts));
  EXPECT_EQ(model.PitchAngle(), 90);
  EXPECT_EQ(upper.PitchAngle(), 0);
  EXPECT_EQ(upper.Direction.AsVector(), glm::vec4(0, 0, 1, 0));
  EXPECT_FALSE(upper.Mesh.objects.empty());

  // The angle is set, not added: a second load leaves the orientation as it was.
  const glm::vec4 direction = model.Direction.AsVector();
  // After the 90 pitch the direction's y is -1, checked within 1e-6 rather than exactly.
  EXPECT_NEAR(direction.y, -1, 1e-6);
  // Loading the same file again must leave PitchAngle at 90 and the direction unchanged, not
  // turned by a further 90.
  ASSERT_TRUE(model.Load(dir / "low.3ds", dialogs, texts));
  EXPECT_EQ(model.PitchAngle(), 90);
  EXPECT_EQ(model.Direction.AsVector(), direction);
}

// A model file X.obj picks up X.gll from the same folder when that file exists; plain.obj has
// none, so the library keeps only its own Kept material.
TEST_F(ModelFilesTest, CompanionMaterialLibraryIsLoadedWhenPresent) {
  library.Add("Kept");
  WriteFile(dir / "plain.obj", kTetraObj);
  ASSERT_TRUE(model.Load(dir / "plain.obj", dialogs, texts));
  ASSERT_EQ(library.Materials.size(), 1u);

  TGLMaterialLibrary companion;
  TGLMaterial gold;
  gold.FrontProperties.Diffuse = {1, 0.8f, 0, 1};
  companion.Add("Gold", gold);
  companion.Add("Kept", gold);
  WriteFile(dir / "dressed.obj", kTetraObj);
  // The companion holds Gold and also a Kept that clashes with the library's own Kept.
  SaveMaterialLibraryFile(companion, dir / "dressed.gll");
  ASSERT_TRUE(model.Load(dir / "dressed.obj", dialogs, texts));
  // Two materials, not three: the clashing name replaces the existing entry rather than adding a
  // second one.
  ASSERT_EQ(library.Materials.size(), 2u);
  ASSERT_NE(library.Find("Gold"), nullptr);
  EXPECT_EQ(library.Find("Gold")->Material.FrontProperties.Diffuse, gold.FrontProperties.Diffuse);
  EXPECT_EQ(library.Find("Kept")->Material, gold);  // the companion's material wins

  // Without a library the companion is not read.
  TMyFreeForm bare;
  // The load itself still succeeds and records the file name.
  ASSERT_TRUE(bare.Load(dir / "dressed.obj", dialogs, texts));
  EXPECT_EQ(bare.NomFichier, "dressed.obj");
}

// Content errors differ from a missing file: an unreadable .3ds or a bad companion .gll throws
// FileError instead of showing a message, and NomFichier keeps the earlier good load. good.gll is
// an empty but valid library, so reloading good.obj at the start of each round succeeds.
TEST_F(ModelFilesTest, MalformedFilesThrow) {
  WriteFile(dir / "bad.3ds", "no 3ds here");
  WriteFile(dir / "good.obj", kTetraObj);
  SaveMaterialLibraryFile(TGLMaterialLibrary{}, dir / "good.gll");
  WriteFile(dir / "badlib.obj", kTetraObj);
  WriteFile(dir / "badlib.gll", "not a library");
  for (const char* name : {"bad.3ds", "badlib.obj"}) {
    ASSERT_TRUE(model.Load(dir / "good.obj", dialogs, texts));
    EXPECT_THROW(model.Load(dir / name, dialogs, texts), FileError) << name;
    EXPECT_EQ(model.NomFichier, "good.obj") << name;
  }
  EXPECT_TRUE(dialogs.Messages().empty());
}

// A new TObjet3ds already holds two children: first the box with Tag -1, then a visible mesh
// pitched 90, bound to the container's own library and centred on X and Y only.
TEST(Objet3dsTest, BuildsItsInnerBoxAndMesh) {
  TObjet3ds container;
  ASSERT_EQ(container.Count(), 2);
  TGLDummyCube* box = container.InnerBox();
  TGLFreeForm* mesh = container.InnerMesh();
  ASSERT_TRUE(box && mesh);
  EXPECT_EQ(&container.Child(0), box);
  EXPECT_EQ(box->Tag, -1);
  EXPECT_TRUE(mesh->Visible);
  EXPECT_EQ(mesh->PitchAngle(), 90);
  EXPECT_EQ(mesh->MaterialLibrary, &container.Library());
  EXPECT_EQ(mesh->AutoCentering, macCenterX | macCenterY);
}

// Load empties the container's library (the Old material is gone), stores only the file name and
// fits the box to the mesh.
TEST(Objet3dsTest, LoadFitsTheInnerBox) {
  TempDir dir;
  WriteFile(dir / "tetra.obj", kTetraObj);
  TObjet3ds container;
  container.Library().Add("Old");
  container.Load(dir / "tetra.obj");
  EXPECT_EQ(container.NomFichier(), "tetra.obj");
  EXPECT_TRUE(container.Library().Materials.empty());
  // Centred on X and Y: (-1, -2, 0) to (1, 2, 6).
  TGLDummyCube& box = *container.InnerBox();
  // Scale (2, 6, 4): the X size 2 stays on X, while the mesh's Z size 6 and Y size 4 appear on the
  // box's Y and Z, matching the pitched mesh; position y 3 is the middle of Z from 0 to 6.
  EXPECT_EQ(box.Scale.AsVector(), glm::vec4(2, 6, 4, 0));
  EXPECT_EQ(box.Position.AsVector(), glm::vec4(0, 3, 0, 1));

  // TObjet3ds::Load takes no dialogs, so a missing file can only throw FileError.
  EXPECT_THROW(container.Load(dir / "missing.obj"), FileError);
}

TEST(Objet3dsTest, FileNameIsCutTo250Bytes) {
  TObjet3ds container;
  // SetNomFichier keeps at most 250 bytes: 300 'a' become 250, and exactly 250 'b' stay as they
  // are.
  container.SetNomFichier(std::string(300, 'a'));
  EXPECT_EQ(container.NomFichier(), std::string(250, 'a'));
  container.SetNomFichier(std::string(250, 'b'));
  EXPECT_EQ(container.NomFichier().size(), 250u);
  // A character is never split: an "é" across the limit is left out whole.
  container.SetNomFichier(std::string(249, 'c') + "\xC3\xA9" + "d");
  EXPECT_EQ(container.NomFichier(), std::string(249, 'c'));

  // Also when read from a stream.
  ComponentRecord record = ObjectToRecord(TObjet3ds{});
  // A record taken from a default object gets a 400-byte NomFichier property appended, and reading
  // it must apply the same 250-byte cut.
  record.properties.push_back({"NomFichier", StreamValue::Text(std::string(400, 'x'))});
  ObjectPtr read = ObjectFromRecord(record, EditorClasses(), "test");
  EXPECT_EQ(As<TObjet3ds>(read.get())->NomFichier(), std::string(250, 'x'));
}

// An extra child added after the built-in two must survive streaming without the reader building
// another box and mesh: the copy has three children, keeps the box's Tag and Scale, and its mesh
// points at the copy's own library, not the original's.
TEST(Objet3dsTest, StreamingKeepsOneInnerBoxAndMesh) {
  TObjet3ds container;
  container.Name = "Ancien";
  container.SetNomFichier("maison.3ds");
  container.InnerBox()->Tag = 7;
  container.InnerBox()->Scale.SetPoint(2, 3, 4);
  auto& extra = container.AddNewChild<TGLDummyCube>();
  extra.Name = "Extra";

  const ClassRegistry classes = EditorClasses();
  ObjectPtr read = ReadObjectStream(WriteObjectStream(container), classes, "test");
  auto* copy = As<TObjet3ds>(read.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->Count(), 3);
  EXPECT_EQ(copy->NomFichier(), "maison.3ds");
  EXPECT_EQ(copy->InnerBox()->Tag, 7);
  EXPECT_EQ(copy->InnerBox()->Scale.AsVector(), glm::vec4(2, 3, 4, 0));
  EXPECT_EQ(copy->InnerMesh()->PitchAngle(), 90);
  EXPECT_EQ(copy->InnerMesh()->MaterialLibrary, &copy->Library());
  EXPECT_EQ(copy->Child(2).Name, "Extra");

  // And again: writing the copy gives the same stream.
  EXPECT_EQ(WriteObjectStream(*copy), WriteObjectStream(container));
}

// Each marker class has its own default diffuse colour (red, blue, yellow); streaming must keep a
// negative Numero, NumeroDEntree of 40000, the Texte, and a changed colour, while a colour left at
// the class default is not written at all.
TEST(MarkersTest, ColoursDefaultsAndStreamedProperties) {
  TEntree entree;
  TRepere repere;
  TPassage passage;
  EXPECT_EQ(entree.Material.FrontProperties.Diffuse, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(repere.Material.FrontProperties.Diffuse, glm::vec4(0, 0, 1, 1));
  EXPECT_EQ(passage.Material.FrontProperties.Diffuse, glm::vec4(1, 1, 0, 1));
  EXPECT_EQ(entree.Params.radius, TGLSphere{}.Params.radius);
  EXPECT_EQ(entree.Numero, 0);
  EXPECT_EQ(passage.Niveau, 0);
  EXPECT_EQ(passage.NumeroDEntree, 0);
  EXPECT_TRUE(repere.Texte.empty());

  entree.Numero = -3;
  repere.Texte = "Fontaine";
  passage.Niveau = 2;
  passage.NumeroDEntree = 40000;
  passage.Material.FrontProperties.Diffuse = {0, 1, 0, 1};
  const ClassRegistry classes = EditorClasses();
  // roundTrip writes an object and reads it back with the editor registry; taking the base type
  // lets one lambda serve all three markers.
  auto roundTrip = [&](const TGLBaseSceneObject& o) {
    return ReadObjectStream(WriteObjectStream(o), classes, "test");
  };
  ObjectPtr e = roundTrip(entree), r = roundTrip(repere), p = roundTrip(passage);
  ASSERT_TRUE(As<TEntree>(e.get()) && As<TRepere>(r.get()) && As<TPassage>(p.get()));
  EXPECT_EQ(As<TEntree>(e.get())->Numero, -3);
  // The TEntree's colour was never changed, so it reads back as its class default, red.
  EXPECT_EQ(As<TEntree>(e.get())->Material.FrontProperties.Diffuse, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(As<TRepere>(r.get())->Texte, "Fontaine");
  EXPECT_EQ(As<TPassage>(p.get())->Niveau, 2);
  EXPECT_EQ(As<TPassage>(p.get())->NumeroDEntree, 40000);
  EXPECT_EQ(As<TPassage>(p.get())->Material.FrontProperties.Diffuse, glm::vec4(0, 1, 0, 1));

  // The class colour is the default, so it is not written.
  for (const auto& property : ObjectToRecord(TRepere{}).properties)
    EXPECT_EQ(property.name.find("Diffuse"), std::string::npos) << property.name;
}

// Registry lookups accept a class name in any case, as "tmyfreeform" shows; a TMyFreeForm streamed
// and read back keeps its class, Name and NomFichier.
TEST(EditorClassesTest, RegistryHoldsSceneAndEditorClasses) {
  const ClassRegistry classes = EditorClasses();
  for (const char* name : {"TMyFreeForm", "TObjet3ds", "TEntree", "TRepere", "TPassage", "TGLCube",
                           "TGLDummyCube", "TGLFreeForm", "tmyfreeform"})
    EXPECT_NE(classes.Find(name), nullptr) << name;

  TMyFreeForm model;
  model.Name = "File";
  model.NomFichier = "maison.obj";
  ObjectPtr read = ReadObjectStream(WriteObjectStream(model), classes, "test");
  ASSERT_NE(As<TMyFreeForm>(read.get()), nullptr);
  EXPECT_EQ(As<TMyFreeForm>(read.get())->NomFichier, "maison.obj");
  EXPECT_EQ(read->Name, "File");
}

}  // namespace
}  // namespace zelmor
