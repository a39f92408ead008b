// Mutated mesh, OBJ, MTL, STL, glTF and material library files must either load or raise
// FileError: never crash, hang or allocate without bound (run under the sanitizers to see the
// difference).
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/file_error.h"
#include "scene/gll_format.h"
#include "scene/glsm_format.h"
#include "scene/mesh_files.h"
#include "scene/obj_format.h"
#include "scene/stl_format.h"
#include "support/gltf_fixture.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

// A four-vertex square with normals and texture coordinates, a triangle-list group and a strip
// group. It appears twice, around an empty object, so mutations also reach an object with no data.
MeshData Seed() {
  MeshData mesh;
  MeshObject o;
  o.name = "obj";
  o.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  o.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  o.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  o.faceGroups = {{FaceGroupMode::Triangles, {0, 1, 2}, "0"},
                  {FaceGroupMode::TriangleStrip, {0, 1, 3, 2}, "1"}};
  mesh.objects = {o, MeshObject{}, o};
  return mesh;
}

// Puts a space and double quotes into the text of the encoded seed, next to a changed and a
// default material.
TGLMaterialLibrary SeedLibrary() {
  TGLMaterialLibrary library;
  library.Name = "lib";
  TGLMaterial m;
  m.Texture.Disabled = false;
  m.Texture.PictureFileName = "a \"b\".png";
  m.BlendingMode = TBlendingMode::bmTransparency;
  library.Add("0", m);
  library.Add("1");
  return library;
}

// One random edit: flip bits, overwrite with a boundary value, insert, delete or duplicate.
std::string Mutate(std::string bytes, std::mt19937& rng) {
  // pick(n) draws uniformly from 0 to n inclusive, so pick(3) yields 0 to 3 and the number of
  // edits runs from 1 to 4.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng); };
  const int edits = 1 + static_cast<int>(pick(3));
  for (int e = 0; e < edits; ++e) {
    // A position inside the string, or 0 when it is empty, so inserts still have a valid place.
    const std::size_t at = bytes.empty() ? 0 : pick(bytes.size() - 1);
    // pick(5) has six outcomes, and 5 lands in default.
    switch (pick(5)) {
      case 0:
        // Flips one of the eight bits of the byte.
        if (!bytes.empty()) bytes[at] = static_cast<char>(bytes[at] ^ (1 << pick(7)));
        break;
      case 1: {
        static const char kBoundary[] = {'\0', '\x01', '\x7f', '\x80', '\xff',
                                         '"',  '\\',   '\n',   ' '};
        // sizeof minus one is the last index of the nine boundary bytes.
        if (!bytes.empty()) bytes[at] = kBoundary[pick(sizeof kBoundary - 1)];
        break;
      }
      case 2:
        bytes.insert(at, 1, static_cast<char>(pick(255)));
        break;
      case 3:
        // Removes 1 to 8 bytes; erase stops at the end of the string.
        if (!bytes.empty()) bytes.erase(at, 1 + pick(7));
        break;
      case 4:
        // Duplicates 1 to 16 bytes starting at at, in place; substr also stops at the end.
        bytes.insert(at, bytes.substr(at, 1 + pick(15)));
        break;
      default:
        // Overwrites four bytes with 0xff, but only when all four fit inside the string.
        if (bytes.size() >= at + 4)
          for (int i = 0; i < 4; ++i) bytes[at + i] = '\xff';
        break;
    }
  }
  return bytes;
}

// What loads is well formed: every index names a vertex, and normals and texture coordinates,
// when given, have one per vertex.
::testing::AssertionResult WellFormed(const MeshData& mesh) {
  for (const MeshObject& o : mesh.objects) {
    for (const FaceGroup& g : o.faceGroups)
      for (std::uint32_t index : g.indices)
        if (index >= o.vertices.size())
          return ::testing::AssertionFailure()
                 << "index " << index << " of " << o.vertices.size() << " vertices in " << o.name;
    if (!o.normals.empty() && o.normals.size() != o.vertices.size())
      return ::testing::AssertionFailure() << o.normals.size() << " normals for "
                                           << o.vertices.size() << " vertices in " << o.name;
    if (!o.texCoords.empty() && o.texCoords.size() != o.vertices.size())
      return ::testing::AssertionFailure() << o.texCoords.size() << " texture coordinates for "
                                           << o.vertices.size() << " vertices in " << o.name;
  }
  return ::testing::AssertionSuccess();
}

// Decodes `count` mutations of `seed`; each loads as a well formed mesh or fails with a FileError
// whose file is `file`. Gives the number that loaded.
template <class Decode>
int LoadedMutations(const std::string& seed, int count, std::mt19937& rng, Decode decode,
                    const std::string& file) {
  int loaded = 0;
  for (int i = 0; i < count; ++i) {
    // Any exception other than FileError escapes the loop and fails the test.
    try {
      const MeshData mesh = decode(Mutate(seed, rng));
      ++loaded;
      // WellFormed returns an AssertionResult, so a failure prints which index or count is wrong.
      EXPECT_TRUE(WellFormed(mesh));
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), file);
    }
  }
  return loaded;
}

TEST(MeshFilesFuzzTest, MutatedGlsmLoadsOrFails) {
  // Each test uses a fixed seed, so every run makes the same mutations and a failure reproduces.
  std::mt19937 rng(20240611);
  const auto decode = [](const std::string& bytes) { return DecodeGlsm(bytes, "fuzz.glsm"); };
  // Float bits mutate into other valid meshes.
  EXPECT_GT(LoadedMutations(EncodeGlsm(Seed()), 5000, rng, decode, "fuzz.glsm"), 0);
}

TEST(MeshFilesFuzzTest, MutatedGllLoadsOrFails) {
  const std::string seed = EncodeGll(SeedLibrary());
  std::mt19937 rng(77);
  int loaded = 0;
  for (int i = 0; i < 5000; ++i) {
    try {
      // The library decoder only has to return or raise FileError; its result is not checked.
      DecodeGll(Mutate(seed, rng), "fuzz.gll");
      ++loaded;
    } catch (const FileError&) {
    }
  }
  EXPECT_GT(loaded, 0);
}

TEST(MeshFilesFuzzTest, MutatedStlLoadsOrFails) {
  const std::string ascii =
      "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
      "endloop\nendfacet\nfacet normal 0 0 0\nouter loop\nvertex 1 1 1\nvertex 2 1.5e1 1\n"
      "vertex -3 1 1\nendloop\nendfacet\nendsolid s\n";
  // Binary seed: an 80-byte header, a triangle count of 1 in the machine's byte order, then one
  // 50-byte triangle record filled with the byte 0x3f.
  std::string binary(80, 'h');
  const std::uint32_t count = 1;
  binary.append(reinterpret_cast<const char*>(&count), 4);
  binary.append(50, '\x3f');
  std::mt19937 rng(5);
  const auto decode = [](const std::string& bytes) {
    MeshData mesh = DecodeStl(bytes, "fuzz.stl");
    // Beyond WellFormed, every STL object must have exactly one normal per vertex.
    for (const MeshObject& o : mesh.objects) EXPECT_EQ(o.vertices.size(), o.normals.size());
    return mesh;
  };
  // Both seeds share rng, so the binary seed's mutations continue the ASCII seed's draws; no
  // minimum number of loads is required here.
  for (const std::string& seed : {ascii, binary})
    LoadedMutations(seed, 3000, rng, decode, "fuzz.stl");
}

TEST(MeshFilesFuzzTest, MutatedObjAndMtlLoadOrFail) {
  const std::string obj =
      "mtllib a.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\n"
      "g one\nusemtl A\nf 1/1/1 2/2/1 3/1/1 4/2/1\ng two\nusemtl B\nf -1 -2 -3\n";
  // Kd, a Ka with a single value, d, a map_Kd with an option, and an empty material B.
  const std::string mtl = "newmtl A\nKd 1 0 0\nKa 0.1\nd 0.5\nmap_Kd -bm 1 x.png\nnewmtl B\n";
  std::mt19937 rng(11);
  const auto decode = [](const std::string& bytes) {
    return DecodeObj(bytes, "fuzz.obj", nullptr);
  };
  EXPECT_GT(LoadedMutations(obj, 3000, rng, decode, "fuzz.obj"), 0);
  // Mutated MTL text only has to finish or raise FileError; no load count is checked.
  for (int i = 0; i < 3000; ++i) {
    try {
      DecodeMtl(Mutate(mtl, rng), "fuzz.mtl");
    } catch (const FileError&) {
    }
  }
}

// glTF goes through its own check and then assimp, from files: buffers are read beside them.
TEST(MeshFilesFuzzTest, MutatedGlbAndGltfLoadOrFail) {
  test::TempDir dir;
  // The edits add an embedded image and texture and point the material's base colour at it, so
  // mutations also reach the texture path.
  test::GltfModel model = test::GltfModel::Quad("quad.bin");
  model
      .Edit("\"scene\":0}",
            "\"scene\":0,\"images\":[{\"uri\":\"data:image/png;base64,AAAA\"}],"
            "\"textures\":[{\"source\":0}]}")
      .Edit("\"baseColorFactor\"", "\"baseColorTexture\":{\"index\":0},\"baseColorFactor\"");
  // The external buffer is written once beside the .gltf and is never mutated.
  test::WriteFile(dir / "quad.bin", model.bin);
  const std::string gltf = model.json;
  // The binary form is built from the unedited quad.
  const std::string glb = test::GltfModel::Quad().Glb();
  std::mt19937 rng(2718);
  for (const char* name : {"fuzz.gltf", "fuzz.glb"}) {
    const std::filesystem::path file = dir / name;
    // Every mutation overwrites the same file, so the FileError must name that path.
    const auto load = [&](const std::string& bytes) {
      test::WriteFile(file, bytes);
      TGLMaterialLibrary library;
      return LoadMeshFile(file, &library);
    };
    EXPECT_GT(
        LoadedMutations(file.extension() == ".glb" ? glb : gltf, 1500, rng, load, file.string()), 0)
        << name;
  }
}

}  // namespace
}  // namespace zelmor
