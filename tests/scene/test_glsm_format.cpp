/*
 * Tests the binary mesh format through EncodeGlsm and DecodeGlsm, and through files with
 * SaveMeshFile and LoadMeshFile. A sample mesh must come back equal and re-encode to the same
 * bytes, and every proper prefix of its encoding must be rejected. Byte strings built by hand with
 * U32 and Header, in the field order the cases show, must each fail with a FileError whose fault
 * names the offending field.
 */
#include "scene/glsm_format.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/file_error.h"
#include "scene/mesh_files.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

// A mesh that uses every part of the format: several objects, an empty one, all face group
// modes, texture coordinates, names with UTF-8 and zero bytes, awkward float values.
MeshData SampleMesh() {
  MeshData mesh;
  MeshObject a;
  a.name = "Cube_0";
  a.vertices = {{-0.5f, -0.5f, 0.5f},
                {0.5f, -0.5f, 0.5f},
                {0.1f, std::numeric_limits<float>::denorm_min(), -0.0f},
                {std::numeric_limits<float>::max(), -1e-30f, 3.0f}};
  a.normals = {{0, 0, 1}, {0, 0, 1}, {0.577f, 0.577f, 0.577f}, {1, 0, 0}};
  a.faceGroups = {{FaceGroupMode::Triangles, {0, 1, 2}, "0"},
                  {FaceGroupMode::TriangleStrip, {0, 1, 2, 3}, "0"},
                  {FaceGroupMode::TriangleFan, {3, 2, 1, 0}, ""}};
  MeshObject empty;  // the exporter's emptied working object
  MeshObject b;
  b.name = std::string("\xc3\xa9t\xc3\xa9\0x", 7);
  b.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  b.texCoords = {{0, 0}, {1, 0}, {0.5f, 1}};
  b.faceGroups = {{FaceGroupMode::Triangles, {2, 1, 0}, "Mat\"\\\n"}, {}};
  mesh.objects = {a, empty, b};
  return mesh;
}

// Copies v's four bytes in host byte order.
std::string U32(std::uint32_t v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}

// The magic, version 1 and an object count: the start that most fault cases share.
std::string Header(std::uint32_t objects) {
  return "ZGSM" + U32(1) + U32(objects);
}

TEST(GlsmFormatTest, RoundTripIsExact) {
  const MeshData mesh = SampleMesh();
  const std::string bytes = EncodeGlsm(mesh);
  const MeshData back = DecodeGlsm(bytes, "m.glsm");
  EXPECT_EQ(back, mesh);
  EXPECT_EQ(EncodeGlsm(back), bytes);  // bit for bit, -0 and denormals included
  // Float == cannot tell -0 from +0, so the sign bit is checked directly.
  EXPECT_TRUE(std::signbit(back.objects[0].vertices[2].z));

  EXPECT_EQ(DecodeGlsm(EncodeGlsm(MeshData{}), "e.glsm"), MeshData{});
}

TEST(GlsmFormatTest, RoundTripThroughFile) {
  test::TempDir dir;
  const MeshData mesh = SampleMesh();
  SaveMeshFile(mesh, dir / "sample.glsm");
  EXPECT_EQ(LoadMeshFile(dir / "sample.glsm"), mesh);
  EXPECT_EQ(test::ReadFile(dir / "sample.glsm"), EncodeGlsm(mesh));
}

TEST(GlsmFormatTest, EveryTruncationIsAnError) {
  const std::string bytes = EncodeGlsm(SampleMesh());
  // For the sample's encoding, no shorter prefix, including the empty one, may decode.
  for (std::size_t n = 0; n < bytes.size(); ++n)
    EXPECT_THROW(DecodeGlsm(std::string_view(bytes).substr(0, n), "t.glsm"), FileError) << n;
}

TEST(GlsmFormatTest, FaultsAreReported) {
  const std::string huge = U32(0xffffffffu);
  // One object named "o" with one vertex, then its remaining fields.
  const std::string oneVertex = Header(1) + U32(1) + "o" + U32(1) + std::string(12, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    const char* fault;  // part of the message
  };
  const Case cases[] = {
      {"bad magic", "ZGSX" + U32(1) + U32(0), "not a ZGSM"},
      {"future version", "ZGSM" + U32(2) + U32(0), "version 2"},
      {"absurd object count", "ZGSM" + U32(1) + huge, "mesh object count"},
      {"absurd name length", Header(1) + huge + std::string(32, '\0'), "mesh object name"},
      {"absurd vertex count", Header(1) + U32(0) + huge + std::string(64, '\0'), "vertex count"},
      {"normals not matching", oneVertex + U32(2) + std::string(24, '\0'), "normal count"},
      {"texcoords not matching", oneVertex + U32(0) + U32(2) + std::string(16, '\0'),
       "texture coordinate count"},
      {"absurd face group count", oneVertex + U32(0) + U32(0) + huge, "face group count"},
      {"bad mode", oneVertex + U32(0) + U32(0) + U32(1) + "\x03" + U32(0) + U32(0), "mode 3"},
      {"absurd index count", oneVertex + U32(0) + U32(0) + U32(1) + '\0' + U32(0) + huge,
       "index count"},
      {"index out of range",
       oneVertex + U32(0) + U32(0) + U32(1) + '\0' + U32(0) + U32(3) + U32(0) + U32(0) + U32(1),
       "vertex index 1"},
      {"trailing bytes", Header(0) + "x", "after the last"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      DecodeGlsm(c.bytes, "bad.glsm");
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), "bad.glsm");
      EXPECT_NE(e.fault().find(c.fault), std::string::npos) << e.fault();
    }
  }
}

TEST(GlsmFormatTest, ValidIndicesAtTheLimitAreAccepted) {
  MeshData mesh;
  // With three vertices, indices of 2, the highest that exists, must be accepted.
  mesh.objects.push_back({"o", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {}, {}});
  mesh.objects[0].faceGroups.push_back({FaceGroupMode::Triangles, {2, 2, 2}, "m"});
  EXPECT_EQ(DecodeGlsm(EncodeGlsm(mesh), "ok.glsm"), mesh);
}

}  // namespace
}  // namespace zelmor
