/*
 * Exercises loading and saving of mesh and material library files through LoadMeshFile,
 * SaveMeshFile and the material library functions. Inputs are model files from the test data
 * folder and small files written into a temporary folder. Shared helpers check each loaded mesh
 * the same way: triangle counts per face group, bounding extents, and whether indices and normals
 * agree with the vertices. Minimal3ds assembles a 3D Studio file byte by byte from Chunks, so its
 * vertices, faces and material colour are known exactly. Failing inputs must raise FileError
 * naming the full path, and saving must leave only the target file behind.
 */
#include "scene/mesh_files.h"

#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/file_error.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Folder of checked-in models; ZELMOR_TEST_DATA has to be defined as a macro for this line to
// compile.
const fs::path kModels = fs::path(ZELMOR_TEST_DATA) / "models";

// Counts whole triangles in one object and fails the test if any face group is not a plain
// triangle list; a group of 7 indices adds 2, because the integer division drops the leftover
// index.
std::size_t TriangleCount(const MeshObject& object) {
  std::size_t n = 0;
  for (const FaceGroup& group : object.faceGroups) {
    EXPECT_EQ(group.mode, FaceGroupMode::Triangles);
    n += group.indices.size() / 3;
  }
  return n;
}

// Sums TriangleCount over every object of the mesh.
std::size_t TriangleCount(const MeshData& mesh) {
  std::size_t n = 0;
  for (const MeshObject& object : mesh.objects) n += TriangleCount(object);
  return n;
}

// Compares MeshExtents with an expected box axis by axis, within float tolerance; the ASSERT
// returns only from this helper, so the calling test keeps running after an empty result.
void ExpectExtents(const MeshData& mesh, glm::vec3 min, glm::vec3 max) {
  const Extents e = MeshExtents(mesh);
  ASSERT_FALSE(e.empty);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(e.min[i], min[i]) << "min axis " << i;
    EXPECT_FLOAT_EQ(e.max[i], max[i]) << "max axis " << i;
  }
}

// Every index in range and normals, when present, one per vertex.
void ExpectWellFormed(const MeshData& mesh) {
  for (const MeshObject& object : mesh.objects) {
    EXPECT_TRUE(object.normals.empty() || object.normals.size() == object.vertices.size());
    for (const FaceGroup& group : object.faceGroups)
      for (std::uint32_t index : group.indices) EXPECT_LT(index, object.vertices.size());
  }
}

// A minimal 3D Studio file: one object "Box" with four vertices (Z up in the file) and two
// triangles using the material "Gold".
class Chunks {
 public:
  // Little-endian, low byte first: U16(0x1234) gives the byte 0x34 and then 0x12.
  static std::string U16(std::uint16_t v) { return {char(v & 0xff), char(v >> 8)}; }
  // Four bytes, least significant first, in the same byte order as U16.
  static std::string U32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff);
    return s;
  }
  // Copies the float's bit pattern into an integer with memcpy instead of casting a pointer, then
  // writes those bits through U32.
  static std::string F32(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return U32(v);
  }
  // A chunk is a two-byte id, a four-byte length and the body. The length counts the six header
  // bytes, so Chunk(id, CString("Gold")) is 6 + 5 = 11 bytes.
  static std::string Chunk(std::uint16_t id, const std::string& body) {
    return U16(id) + U32(static_cast<std::uint32_t>(6 + body.size())) + body;
  }
  // Appends the zero byte that ends each name inside the chunk bodies.
  static std::string CString(const std::string& s) { return s + std::string(1, '\0'); }
};

std::string Minimal3ds() {
  using C = Chunks;
  // Vertex list body: a two-byte count, then x, y and z floats for each vertex, twelve floats
  // here.
  std::string vertices = C::U16(4);
  const float points[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 3}};
  for (const auto& p : points)
    for (float f : p) vertices += C::F32(f);
  // Face list body: a two-byte count, then for each face three vertex indices and a fourth
  // two-byte value, here 0.
  std::string faces = C::U16(2);
  for (std::uint16_t i : {0, 1, 2, 0, 0, 2, 3, 0}) faces += C::U16(i);
  // Nested inside the face list, this names the material Gold and lists faces 0 and 1, so both
  // triangles should end up in one group named Gold.
  faces += C::Chunk(0x4130, C::CString("Gold") + C::U16(2) + C::U16(0) + C::U16(1));
  const std::string trimesh = C::Chunk(0x4110, vertices) + C::Chunk(0x4120, faces);
  const std::string object = C::Chunk(0x4000, C::CString("Box") + C::Chunk(0x4100, trimesh));
  // The material record pairs the name Gold with a colour chunk holding the bytes 255, 128 and 0,
  // which the test reads back as diffuse 1, 128/255 and 0.
  const std::string material =
      C::Chunk(0xAFFF, C::Chunk(0xA000, C::CString("Gold")) +
                           C::Chunk(0xA020, C::Chunk(0x0011, std::string("\xff\x80\x00", 3))));
  const std::string editor = C::Chunk(0x3D3D, material + object);
  // The outermost chunk holds a small chunk with U32(3), followed by the editor chunk, which lists
  // the material before the object.
  return C::Chunk(0x4D4D, C::Chunk(0x0002, C::U32(3)) + editor);
}

TEST(MeshFilesTest, ObjWithTwoMaterialGroups) {
  TGLMaterialLibrary library;
  const MeshData mesh = LoadMeshFile(kModels / "two_groups.obj", &library);
  ASSERT_EQ(mesh.objects.size(), 2u);
  ExpectWellFormed(mesh);
  EXPECT_EQ(TriangleCount(mesh.objects[0]), 2u);  // the quad, triangulated
  EXPECT_EQ(TriangleCount(mesh.objects[1]), 1u);
  EXPECT_EQ(mesh.objects[0].faceGroups.at(0).materialName, "Red");
  EXPECT_EQ(mesh.objects[1].faceGroups.at(0).materialName, "Blue");
  EXPECT_EQ(mesh.objects[0].normals.size(), mesh.objects[0].vertices.size());
  ExpectExtents(mesh, {0, 0, 0}, {1, 1, 2});

  // Both materials the model names are added to the library from its material file.
  ASSERT_EQ(library.Materials.size(), 2u);
  const TGLLibMaterial* red = library.Find("Red");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->Material.FrontProperties.Diffuse, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(red->Material.FrontProperties.Ambient, glm::vec4(0.1f, 0, 0, 1));
  EXPECT_EQ(red->Material.FrontProperties.Emission, glm::vec4(0, 0.25f, 0, 1));
  EXPECT_EQ(red->Material.Texture.PictureFileName, "red.png");  // the folder part is dropped
  EXPECT_FALSE(red->Material.Texture.Disabled);
  EXPECT_EQ(red->Material.BlendingMode, TBlendingMode::bmOpaque);
  const TGLLibMaterial* blue = library.Find("Blue");
  ASSERT_NE(blue, nullptr);
  // An alpha below 1 comes with transparency blending, while Red's alpha of 1 comes with bmOpaque.
  EXPECT_EQ(blue->Material.FrontProperties.Diffuse, glm::vec4(0, 0, 1, 0.5f));
  EXPECT_EQ(blue->Material.BlendingMode, TBlendingMode::bmTransparency);
  EXPECT_TRUE(blue->Material.Texture.Disabled);
}

TEST(MeshFilesTest, MaterialsAlreadyInTheLibraryAreKept) {
  TGLMaterialLibrary library;
  TGLMaterial mine;
  mine.FrontProperties.Diffuse = {0, 1, 0, 1};
  // Red exists before loading, and the loader must not replace it with the file's Red.
  library.Add("Red", mine);
  LoadMeshFile(kModels / "two_groups.obj", &library);
  // The count is still two: the existing Red keeps first place with its green diffuse, and only
  // Blue is appended.
  ASSERT_EQ(library.Materials.size(), 2u);
  EXPECT_EQ(library.Materials[0].Material, mine);
  EXPECT_EQ(library.Materials[1].Name, "Blue");
}

TEST(MeshFilesTest, ObjfAndCapitalExtensionsReadAsObj) {
  TempDir dir;
  const MeshData expected = LoadMeshFile(kModels / "two_groups.obj");
  // The extension is matched without regard to case, and .objf goes to the same reader as .obj, so
  // every copy must decode to a mesh equal to the original.
  for (const char* name : {"copy.objf", "COPY.OBJ", "Copy.ObjF"}) {
    fs::copy_file(kModels / "two_groups.obj", dir / name);
    EXPECT_EQ(LoadMeshFile(dir / name), expected) << name;
  }
}

TEST(MeshFilesTest, ObjMaterialLibraryIsLookedUpInTheModelFolderOnly) {
  TempDir dir;
  fs::create_directory(dir / "models");
  // The material library the model names sits outside its folder: it must not be read.
  WriteFile(dir / "outside.mtl", "newmtl Secret\nKd 1 1 1\n");
  WriteFile(dir / "models" / "m.obj",
            "mtllib ../outside.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Secret\nf 1 2 3\n");
  TGLMaterialLibrary library;
  // The mesh still loads when its material library is not found; the face group keeps the usemtl
  // name, but no material is added.
  const MeshData mesh = LoadMeshFile(dir / "models" / "m.obj", &library);
  EXPECT_EQ(TriangleCount(mesh), 1u);
  EXPECT_EQ(mesh.objects.at(0).faceGroups.at(0).materialName, "Secret");
  EXPECT_TRUE(library.Materials.empty());

  // The same name inside the model's folder is the one used.
  WriteFile(dir / "models" / "outside.mtl", "newmtl Secret\nKd 0 0.5 0\n");
  TGLMaterialLibrary second;
  // The directory part of the mtllib path is dropped and the file name is looked up beside the
  // model, so this load finds models/outside.mtl.
  LoadMeshFile(dir / "models" / "m.obj", &second);
  ASSERT_NE(second.Find("Secret"), nullptr);
  // Kd gives no alpha, so the diffuse alpha comes out as 1.
  EXPECT_EQ(second.Find("Secret")->Material.FrontProperties.Diffuse, glm::vec4(0, 0.5f, 0, 1));
}

TEST(MeshFilesTest, ObjWithoutMaterialsNamesNone) {
  TempDir dir;
  WriteFile(dir / "plain.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  TGLMaterialLibrary library;
  const MeshData mesh = LoadMeshFile(dir / "plain.obj", &library);
  ASSERT_EQ(mesh.objects.size(), 1u);
  // Faces that come before any usemtl get an empty material name.
  EXPECT_EQ(mesh.objects[0].faceGroups.at(0).materialName, "");
  EXPECT_TRUE(library.Materials.empty());
  // Normals are computed when the file has none.
  EXPECT_EQ(mesh.objects[0].normals.size(), 3u);
}

TEST(MeshFilesTest, StlAsciiAndBinary) {
  struct Case {
    const char* file;
    std::size_t triangles;
    glm::vec3 min, max;
  };
  // Each case gives the expected triangle count and box; the binary quad lies flat at z = 0.5.
  for (const Case& c : {Case{"tetra_ascii.stl", 4, {0, 0, 0}, {1, 2, 3}},
                        Case{"quad_binary.stl", 2, {-1, -1, 0.5f}, {1, 1, 0.5f}}}) {
    // Labels any failure inside the loop with the file name.
    SCOPED_TRACE(c.file);
    const MeshData mesh = LoadMeshFile(kModels / c.file);
    ExpectWellFormed(mesh);
    EXPECT_EQ(TriangleCount(mesh), c.triangles);
    ExpectExtents(mesh, c.min, c.max);
  }
}

TEST(MeshFilesTest, Minimal3dsKeepsTheFileAxes) {
  TempDir dir;
  const std::string bytes = Minimal3ds();
  // The same bytes under .3ds, .prj and upper-case .3DS must all reach the 3DS reader.
  for (const char* name : {"box.3ds", "box.prj", "BOX.3DS"}) {
    SCOPED_TRACE(name);
    WriteFile(dir / name, bytes);
    // A fresh library for each name, so every pass checks that Gold is added again.
    TGLMaterialLibrary library;
    const MeshData mesh = LoadMeshFile(dir / name, &library);
    ExpectWellFormed(mesh);
    ASSERT_EQ(mesh.objects.size(), 1u);
    EXPECT_EQ(TriangleCount(mesh), 2u);
    EXPECT_EQ(mesh.objects[0].faceGroups.at(0).materialName, "Gold");
    ExpectExtents(mesh, {0, 0, 0}, {1, 2, 3});  // Z up as in the file: the model pitches it
    const TGLLibMaterial* gold = library.Find("Gold");
    ASSERT_NE(gold, nullptr);
    EXPECT_FLOAT_EQ(gold->Material.FrontProperties.Diffuse.r, 1.0f);
    EXPECT_NEAR(gold->Material.FrontProperties.Diffuse.g, 128 / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(gold->Material.FrontProperties.Diffuse.b, 0.0f);
  }
}

TEST(MeshFilesTest, AssimpWritesNothingToStdout) {
  TempDir dir;
  WriteFile(dir / "box.3ds", Minimal3ds());
  WriteFile(dir / "bad.3ds", "this is no 3ds file");
  // Face indices that name no vertex, followed by a material library name that does not exist.
  WriteFile(dir / "bad.obj", "f 7 8 9\nmtllib missing.mtl\n");
  // From here on, everything written to standard output is captured, including output while good
  // and bad files load.
  testing::internal::CaptureStdout();
  LoadMeshFile(dir / "box.3ds");
  LoadMeshFile(kModels / "two_groups.obj");
  // These may raise FileError, which is swallowed here because only the captured output is
  // checked.
  for (const char* name : {"bad.3ds", "bad.obj"}) {
    try {
      LoadMeshFile(dir / name);
    } catch (const FileError&) {
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(MeshFilesTest, UnreadableFilesGiveFileError) {
  TempDir dir;
  // A folder with a model's name must fail as unreadable rather than be opened.
  fs::create_directory(dir / "folder.obj");
  WriteFile(dir / "model.xyz", "v 0 0 0\n");
  WriteFile(dir / "noextension", "v 0 0 0\n");
  for (const char* ext : {"glsm", "3ds", "prj", "obj", "objf", "stl", "glb", "gltf"})
    WriteFile(dir / (std::string("empty.") + ext), "");
  WriteFile(dir / "garbage.3ds", std::string("\x4d\x4d\xff\xff\xff\x7f", 6) + "junk");
  // A vertex with only two coordinates makes the ASCII STL malformed.
  WriteFile(dir / "garbage.stl", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 1 2\n");
  WriteFile(dir / "garbage.glsm", "ZGSX");
  WriteFile(dir / "short.stl", std::string(90, '\x01'));  // binary size does not match its count
  // Another format under the extension is not guessed from its content.
  WriteFile(dir / "obj_text.stl", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");

  // Covers a missing file, a folder, unknown and absent extensions, an empty file for each
  // loadable format, and malformed contents.
  const std::vector<std::string> names = {
      "missing.obj",  "folder.obj", "model.xyz",    "noextension", "empty.glsm",  "empty.3ds",
      "empty.prj",    "empty.obj",  "empty.objf",   "empty.stl",   "garbage.3ds", "garbage.stl",
      "garbage.glsm", "short.stl",  "obj_text.stl", "empty.glb",   "empty.gltf"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    try {
      LoadMeshFile(dir / name);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      // The error must name the exact path that was passed in and carry a non-empty reason.
      EXPECT_EQ(e.file(), (dir / name).string());
      EXPECT_FALSE(e.fault().empty());
    }
  }
}

TEST(MeshFilesTest, ExtentsOfEmptyMeshes) {
  MeshData mesh;
  Extents e = MeshExtents(mesh);
  // With no vertices the extents report empty and a zero box.
  EXPECT_TRUE(e.empty);
  EXPECT_EQ(e.min, glm::vec3(0));
  EXPECT_EQ(e.max, glm::vec3(0));
  mesh.objects.resize(2);  // objects without vertices add nothing
  EXPECT_TRUE(MeshExtents(mesh).empty);
  // A single vertex gives a box of zero size at that point, and empty turns false.
  mesh.objects[1].vertices = {{2, -1, 5}};
  e = MeshExtents(mesh);
  EXPECT_FALSE(e.empty);
  EXPECT_EQ(e.min, glm::vec3(2, -1, 5));
  EXPECT_EQ(e.max, glm::vec3(2, -1, 5));
}

TEST(MeshFilesTest, ModelFileFilterListsTheFormatsInOrder) {
  // Entries are pairs of description and pattern joined by |, starting with a combined entry that
  // covers every format.
  EXPECT_EQ(ModelFileFilter(),
            "All model files (*.glsm;*.3ds;*.prj;*.obj;*.objf;*.stl;*.glb;*.gltf)|"
            "*.glsm;*.3ds;*.prj;*.obj;*.objf;*.stl;*.glb;*.gltf|"
            "GLScene Mesh (*.glsm)|*.glsm|"
            "3D Studio files (*.3ds)|*.3ds|"
            "3D Studio project files (*.prj)|*.prj|"
            "WaveFront model file (*.obj)|*.obj|"
            "Stripe model file (*.objf)|*.objf|"
            "Stereolithography files (*.stl)|*.stl|"
            "glTF 2.0 binary files (*.glb)|*.glb|"
            "glTF 2.0 files (*.gltf)|*.gltf");
}

TEST(MeshFilesTest, SaveWritesGlsmOnlyAndLeavesNoTemporaryFile) {
  TempDir dir;
  MeshData mesh;
  // One object named o with a single vertex and nothing else.
  mesh.objects.push_back({"o", {{1, 2, 3}}, {}, {}, {}});
  // An upper-case .GLSM extension is accepted for writing.
  SaveMeshFile(mesh, dir / "out.GLSM");
  EXPECT_EQ(LoadMeshFile(dir / "out.GLSM"), mesh);
  // Saving again replaces the file.
  mesh.objects[0].name = "p";
  SaveMeshFile(mesh, dir / "out.GLSM");
  EXPECT_EQ(LoadMeshFile(dir / "out.GLSM"), mesh);

  // Only GLSM is written; another extension or a missing folder raises FileError.
  EXPECT_THROW(SaveMeshFile(mesh, dir / "out.obj"), FileError);
  EXPECT_THROW(SaveMeshFile(mesh, dir / "no_such_folder" / "out.glsm"), FileError);
  EXPECT_THROW(SaveMaterialLibraryFile({}, dir / "no_such_folder" / "out.gll"), FileError);
  std::vector<std::string> left;
  // Only out.GLSM may remain: no temporary file from the replacing or failed saves, and no
  // out.obj.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    left.push_back(entry.path().filename().string());
  EXPECT_THAT(left, testing::ElementsAre("out.GLSM"));
}

TEST(MeshFilesTest, MaterialLibraryFileRoundTrip) {
  TempDir dir;
  TGLMaterialLibrary library;
  library.Name = "GLMaterialLibrary1";
  TGLMaterial m;
  m.FrontProperties.Diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
  m.BlendingMode = TBlendingMode::bmTransparency;
  library.Add("0", m);
  // A second material with default properties, so both a changed and an untouched material go
  // through the round trip.
  library.Add("1");
  SaveMaterialLibraryFile(library, dir / "lib.gll");
  const TGLMaterialLibrary back = LoadMaterialLibraryFile(dir / "lib.gll");
  EXPECT_EQ(back.Name, library.Name);
  // The whole material list must come back equal, including names and order.
  EXPECT_EQ(back.Materials, library.Materials);

  EXPECT_THROW(LoadMaterialLibraryFile(dir / "missing.gll"), FileError);
  WriteFile(dir / "empty.gll", "");
  // An empty .gll is rejected rather than read as an empty library.
  EXPECT_THROW(LoadMaterialLibraryFile(dir / "empty.gll"), FileError);
}

}  // namespace
}  // namespace zelmor
