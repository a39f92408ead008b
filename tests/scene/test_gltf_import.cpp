// glTF 2.0 models (.glb, .gltf) read through LoadMeshFile.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/file_error.h"
#include "scene/mesh_files.h"
#include "support/gltf_fixture.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using test::GltfModel;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

using Triangle = std::array<glm::vec3, 3>;

// Flattens every face group of every object into triangles of positions, three indices at a time.
// at() throws on an index past the vertices, leftover indices short of a full triangle are
// skipped, and every group is expected to use Triangles mode.
std::vector<Triangle> Triangles(const MeshData& mesh) {
  std::vector<Triangle> out;
  for (const MeshObject& o : mesh.objects)
    for (const FaceGroup& g : o.faceGroups) {
      EXPECT_EQ(g.mode, FaceGroupMode::Triangles);
      for (std::size_t i = 0; i + 2 < g.indices.size(); i += 3)
        out.push_back({o.vertices.at(g.indices[i]), o.vertices.at(g.indices[i + 1]),
                       o.vertices.at(g.indices[i + 2])});
    }
  return out;
}

// The quad of the fixture, where its node puts it.
void ExpectQuad(const MeshData& mesh) {
  // An ASSERT here returns only from this helper; the calling test carries on.
  ASSERT_EQ(mesh.objects.size(), 1u);
  EXPECT_EQ(mesh.objects[0].name, "Quad");
  // One corner sits at z -1, so the box spans x 1 to 3, y 0 to 1 and z -1 to 0.
  const std::vector<Triangle> expected = {{{{1, 0, 0}, {3, 0, 0}, {3, 1, 0}}},
                                          {{{1, 0, 0}, {3, 1, 0}, {1, 1, -1}}}};
  EXPECT_EQ(Triangles(mesh), expected);
  const Extents e = MeshExtents(mesh);
  EXPECT_EQ(e.min, glm::vec3(1, 0, -1));
  EXPECT_EQ(e.max, glm::vec3(3, 1, 0));
}

// A named material gives its name to the face group and to a library entry whose diffuse is the
// base colour factor; with no texture and no alpha mode, it is opaque and its texture is disabled.
TEST(GltfImportTest, GlbGivesItsTrianglesBoxAndColour) {
  TempDir dir;
  WriteFile(dir / "quad.glb", GltfModel::Quad().Glb());
  TGLMaterialLibrary library;
  const MeshData mesh = LoadMeshFile(dir / "quad.glb", &library);
  ExpectQuad(mesh);
  EXPECT_EQ(mesh.objects[0].faceGroups.at(0).materialName, "Paint");
  const TGLLibMaterial* paint = library.Find("Paint");
  ASSERT_NE(paint, nullptr);
  EXPECT_EQ(paint->Material.FrontProperties.Diffuse, glm::vec4(0.8f, 0.2f, 0.1f, 1));
  EXPECT_EQ(paint->Material.BlendingMode, TBlendingMode::bmOpaque);
  EXPECT_TRUE(paint->Material.Texture.Disabled);
}

TEST(GltfImportTest, GltfReadsItsBufferFromASubfolderAndItsPictures) {
  TempDir dir;
  fs::create_directories(dir / "parts");
  fs::create_directories(dir / "pictures");
  WriteFile(dir / "pictures" / "wood grain.png", test::RedPng());
  // Percent escapes are decoded; a material without a name is named after the file.
  GltfModel model = GltfModel::Quad("parts/quad.bin");
  // With the name removed, the material is named after the file and its index, "model.gltf#0". The
  // other edits add an image and a texture, a base colour texture with alpha 0.5, and the BLEND
  // alpha mode, which gives bmTransparency.
  model.Edit("\"name\":\"Paint\",", "")
      .Edit("\"scene\":0}",
            "\"scene\":0,\"images\":[{\"uri\":\"pictures/wood%20grain.png\"}],"
            "\"textures\":[{\"source\":0}]}")
      .Edit("\"baseColorFactor\":[0.8,0.2,0.1,1]",
            "\"baseColorFactor\":[0.8,0.2,0.1,0.5],\"baseColorTexture\":{\"index\":0}")
      .Edit("\"pbrMetallicRoughness\"", "\"alphaMode\":\"BLEND\",\"pbrMetallicRoughness\"");
  WriteFile(dir / "model.gltf", model.json);
  WriteFile(dir / "parts" / "quad.bin", model.bin);
  TGLMaterialLibrary library;
  const MeshData mesh = LoadMeshFile(dir / "model.gltf", &library);
  ExpectQuad(mesh);
  EXPECT_EQ(mesh.objects[0].faceGroups.at(0).materialName, "model.gltf#0");
  const TGLLibMaterial* paint = library.Find("model.gltf#0");
  ASSERT_NE(paint, nullptr);
  EXPECT_EQ(paint->Material.FrontProperties.Diffuse, glm::vec4(0.8f, 0.2f, 0.1f, 0.5f));
  EXPECT_EQ(paint->Material.BlendingMode, TBlendingMode::bmTransparency);
  EXPECT_FALSE(paint->Material.Texture.Disabled);
  // The picture name is the image's path joined to the model's folder, not the bare URI.
  EXPECT_EQ(fs::path(paint->Material.Texture.PictureFileName), dir / "pictures" / "wood grain.png");
}

TEST(GltfImportTest, EmbeddedPicturesAreWrittenBesideTheModel) {
  TempDir dir;
  // The .gltf pass embeds its buffer as a base64 data URI and the .glb pass keeps it in the BIN
  // chunk; both embed the picture as a data URI.
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "glb" : "gltf");
    GltfModel model = GltfModel::Quad(binary ? ""
                                             : "data:application/octet-stream;base64," +
                                                   test::Base64(GltfModel::Quad().bin));
    model
        .Edit("\"scene\":0}", "\"scene\":0,\"images\":[{\"uri\":\"data:image/png;base64," +
                                  test::Base64(test::RedPng()) +
                                  "\"}],\"textures\":[{\"source\":0}]}")
        .Edit("\"baseColorFactor\":[0.8,0.2,0.1,1]",
              "\"baseColorFactor\":[1,1,1,1],\"baseColorTexture\":{\"index\":0}");
    const fs::path file = dir / (binary ? "embedded.glb" : "embedded.gltf");
    WriteFile(file, binary ? model.Glb() : model.json);
    TGLMaterialLibrary library;
    ExpectQuad(LoadMeshFile(file, &library));
    const TGLLibMaterial* paint = library.Find("Paint");
    ASSERT_NE(paint, nullptr);
    // The decoded picture is written next to the model, at the model's path with ".0.png"
    // appended.
    const fs::path picture = file.string() + ".0.png";
    EXPECT_FALSE(paint->Material.Texture.Disabled);
    EXPECT_EQ(fs::path(paint->Material.Texture.PictureFileName), picture);
    EXPECT_EQ(ReadFile(picture), test::RedPng());
  }
}

// References that lead out of the model's folder are never followed, even to files that exist.
TEST(GltfImportTest, ReferencesOutsideTheModelsFolderAreRefused) {
  TempDir dir;
  fs::create_directories(dir / "model");
  WriteFile(dir / "outside.png", test::RedPng());
  WriteFile(dir / "outside.bin", GltfModel::Quad().bin);
  const std::string outsidePng = (dir / "outside.png").string();
  fs::create_symlink(dir / "outside.png", dir / "model" / "link.png");
  fs::create_symlink(dir / "outside.bin", dir / "model" / "link.bin");
  // Covers symlinks, parent steps, an encoded slash, an absolute path, a file URI, a path that
  // dips down and then climbs out, and a web address. An image that cannot be used still lets the
  // model load, leaving the material with no picture and its texture disabled.
  for (const std::string& uri :
       {std::string("link.png"), std::string("../outside.png"), std::string("..%2Foutside.png"),
        outsidePng, "file://" + outsidePng, std::string("sub/../../outside.png"),
        std::string("http://example.com/x.png")}) {
    SCOPED_TRACE(uri);
    GltfModel model = GltfModel::Quad();
    model
        .Edit("\"scene\":0}",
              "\"scene\":0,\"images\":[{\"uri\":\"" + uri + "\"}],\"textures\":[{\"source\":0}]}")
        .Edit("\"baseColorFactor\":[0.8,0.2,0.1,1]", "\"baseColorTexture\":{\"index\":0}");
    WriteFile(dir / "model" / "m.glb", model.Glb());
    TGLMaterialLibrary library;
    ExpectQuad(LoadMeshFile(dir / "model" / "m.glb", &library));
    ASSERT_NE(library.Find("Paint"), nullptr);
    EXPECT_EQ(library.Find("Paint")->Material.Texture.PictureFileName, "");
    EXPECT_TRUE(library.Find("Paint")->Material.Texture.Disabled);
  }
  // Buffers differ: the same kinds of reference make the whole load fail with a FileError naming
  // the .gltf file.
  for (const std::string& uri :
       {std::string("link.bin"), std::string("../outside.bin"), (dir / "outside.bin").string(),
        "file://" + (dir / "outside.bin").string()}) {
    SCOPED_TRACE(uri);
    WriteFile(dir / "model" / "m.gltf", GltfModel::Quad(uri).json);
    try {
      LoadMeshFile(dir / "model" / "m.gltf");
      ADD_FAILURE() << "read a buffer outside the folder";
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), (dir / "model" / "m.gltf").string());
      EXPECT_THAT(e.fault(), ::testing::HasSubstr("not inside the model's folder"));
    }
  }
}

TEST(GltfImportTest, MalformedModelsGiveAnErrorNamingTheFile) {
  TempDir dir;
  const std::string glb = GltfModel::Quad().Glb();
  auto edited = [](const std::string& from, const std::string& to) {
    return GltfModel::Quad().Edit(from, to).Glb();
  };
  // A little-endian length of the header or of the JSON chunk set to another value.
  auto withLength = [&glb](std::size_t at, std::uint32_t length, std::size_t keep) {
    std::string bytes = glb.substr(0, keep);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return bytes;
  };
  const auto size = static_cast<std::uint32_t>(glb.size());
  // The BIN chunk is an 8-byte chunk header plus 60 bytes of data: four positions of 12 bytes
  // (byteLength 48) and six 2-byte indices (byteLength 12).
  const std::size_t binChunk = 8 + 60;
  struct Case {
    const char* name;
    std::string bytes;
    const char* fault;
  };
  // Each case breaks one thing. The JSON chunk is declared as long as the whole file, or the file
  // length is one byte too long, or the file is one byte short. Other cases shrink the file length
  // and cut the bytes so no BIN chunk remains, or add 5000 nested arrays, or make two nodes each
  // other's child. The rest set a stride of 4 under 12-byte positions, give a count with no buffer
  // view too large to hold, or point to short.bin with only 20 of the 60 bytes.
  const std::vector<Case> cases = {
      {"truncated.glb", glb.substr(0, 10), "truncated header"},
      {"magic.glb", "glTf" + glb.substr(4), "wrong magic"},
      {"version.glb", glb.substr(0, 4) + std::string("\1\0\0\0", 4) + glb.substr(8), "version"},
      {"json_length.glb", withLength(12, size, glb.size()), "bad JSON chunk length"},
      {"file_length.glb", withLength(8, size + 1, glb.size()), "length"},
      {"cut_file.glb", glb.substr(0, glb.size() - 1), "length"},
      {"no_bin.glb", withLength(8, size - binChunk, glb.size() - binChunk), "BIN chunk"},
      {"bad_json.glb", edited("\"asset\":", "\"asset\" "), "bad JSON"},
      {"deep_json.glb",
       edited("\"scene\":0}", "\"x\":" + std::string(5000, '[') + std::string(5000, ']') + "}"),
       "nested too deep"},
      {"gltf1.glb", edited("\"2.0\"", "\"1.0\""), "is not 2.x"},
      {"missing_bin.gltf", GltfModel::Quad("absent.bin").json, "missing buffer file"},
      {"short_bin.gltf", GltfModel::Quad("short.bin").json, "fewer bytes"},
      {"view_past_buffer.glb", edited("\"byteLength\":12}", "\"byteLength\":16}"),
       "past the end of buffer"},
      {"accessor_past_view.glb", edited("\"count\":4", "\"count\":5"), "past the end"},
      {"accessor_view_index.glb", edited("{\"bufferView\":1", "{\"bufferView\":7"), "out of range"},
      {"attribute_index.glb", edited("\"POSITION\":0", "\"POSITION\":9"), "out of range"},
      {"huge_count.glb", edited("\"count\":6", "\"count\":4294967295"), "past the end"},
      {"huge_count_no_view.glb",
       edited("{\"bufferView\":1,\"componentType\":5123,\"count\":6",
              "{\"componentType\":5123,\"count\":900000000000000"),
       "too large"},
      {"negative_count.glb", edited("\"count\":6", "\"count\":-6"), "whole number"},
      {"node_cycle.glb",
       edited("\"nodes\":[{\"name\":\"Quad\",\"mesh\":0,",
              "\"nodes\":[{\"children\":[1]},{\"children\":[0]},{\"name\":\"Quad\",\"mesh\":0,"),
       "cycle"},
      {"material_index.glb", edited("\"material\":0", "\"material\":3"), "out of range"},
      {"stride.glb", edited("\"byteLength\":48}", "\"byteLength\":48,\"byteStride\":4}"),
       "overlap"},
  };
  // short.bin is written once for the case that refers to it; every case's own file is written
  // inside the loop.
  WriteFile(dir / "short.bin", GltfModel::Quad().bin.substr(0, 20));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / c.name, c.bytes);
    try {
      LoadMeshFile(dir / c.name);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), (dir / c.name).string());
      EXPECT_THAT(e.fault(), ::testing::StartsWith("cannot read the model: "));
      EXPECT_THAT(e.fault(), ::testing::HasSubstr(c.fault));
    }
  }
}

}  // namespace
}  // namespace zelmor
