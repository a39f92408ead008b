/*
 * Exercises DecodeStl on text and binary STL data held in strings. Text input may hold several
 * solids, each becoming its own object with a name, per-corner normals and one face group of
 * indices. Binary input is recognised by its exact size and becomes one object. Every fault must
 * come out as a FileError that names the file and describes the problem.
 */
#include "scene/stl_format.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/file_error.h"

namespace zelmor {
namespace {

// Builds a binary STL: an 80-byte header cut or padded with zeros, the count in host byte order,
// then 50 bytes per triangle (12 floats and a 2-byte attribute). The count and the real number of
// triangles are passed separately so that a mismatch can be built; Binary("", 2, 2) is 84 + 100 =
// 184 bytes.
std::string Binary(const std::string& header, std::uint32_t count, std::size_t triangles) {
  std::string bytes = header;
  bytes.resize(80, '\0');
  bytes.append(reinterpret_cast<const char*>(&count), 4);
  for (std::size_t t = 0; t < triangles; ++t) {
    const float values[12] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0};  // zero normal in the file
    bytes.append(reinterpret_cast<const char*>(values), sizeof values);
    bytes.append(2, '\0');
  }
  return bytes;
}

TEST(StlFormatTest, AsciiSolidsKeywordsInAnyCaseAndComputedNormals) {
  // Capital keywords, CRLF line ends and leading spaces are accepted, the solid name keeps its
  // inner space, and a whole solid may sit on one line.
  const MeshData mesh = DecodeStl(
      "  solid first part\r\n"
      "FACET NORMAL 0 0 0\r\n OUTER LOOP\r\n VERTEX 0 0 0\r\n VERTEX 1 0 0\r\n"
      " VERTEX 0 1 0\r\n ENDLOOP\r\nENDFACET\r\nENDSOLID first part\r\n"
      "solid\nfacet normal 0 0 -1 outer loop vertex 0 0 1 vertex +1e0 0 1 vertex 0 -2.5 1 "
      "endloop endfacet endsolid\n",
      "a.stl");
  ASSERT_EQ(mesh.objects.size(), 2u);
  EXPECT_EQ(mesh.objects[0].name, "first part");
  EXPECT_EQ(mesh.objects[0].vertices.size(), 3u);
  EXPECT_EQ(mesh.objects[0].normals[0], glm::vec3(0, 0, 1));   // from the corners
  EXPECT_EQ(mesh.objects[1].normals[2], glm::vec3(0, 0, -1));  // the file's
  EXPECT_EQ(mesh.objects[1].vertices[2], glm::vec3(0, -2.5f, 1));
  // Each facet gets three new vertices, indexed in order.
  EXPECT_EQ(mesh.objects[1].faceGroups.at(0).indices, (std::vector<std::uint32_t>{0, 1, 2}));
}

// The first facet sizes the storage for the rest of the file; a first solid that is only a small
// part of the file gives the rest back.
TEST(StlFormatTest, StorageFitsEachSolid) {
  const std::string facet =
      "facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 endloop endfacet\n";
  std::string text = "solid small\n" + facet + "endsolid\nsolid big\n";
  for (int i = 0; i < 20000; ++i) text += facet;
  text += "endsolid\n";
  const MeshData mesh = DecodeStl(text, "a.stl");
  ASSERT_EQ(mesh.objects.size(), 2u);
  const MeshObject& small = mesh.objects[0];
  EXPECT_EQ(small.vertices.size(), 3u);
  EXPECT_LE(small.vertices.capacity(), 6u);
  EXPECT_LE(small.normals.capacity(), 6u);
  EXPECT_LE(small.faceGroups.at(0).indices.capacity(), 6u);
  // No vertex is shared between facets: 20000 × 3 = 60000 vertices, the last index being 59999.
  EXPECT_EQ(mesh.objects[1].vertices.size(), 60000u);
  EXPECT_EQ(mesh.objects[1].faceGroups.at(0).indices.back(), 59999u);
}

TEST(StlFormatTest, BinaryIsToldBySizeEvenWithASolidHeader) {
  // The header begins with "solid", yet 84 + 2 × 50 = 184 bytes matches the count of 2, so it is
  // read as binary and its zero normal is computed from the corners.
  const MeshData mesh = DecodeStl(Binary("solid but binary", 2, 2), "b.stl");
  ASSERT_EQ(mesh.objects.size(), 1u);
  EXPECT_EQ(mesh.objects[0].vertices.size(), 6u);
  EXPECT_EQ(mesh.objects[0].normals[0], glm::vec3(0, 0, 1));
  // An 84-byte file with a count of 0 gives one empty object.
  EXPECT_EQ(DecodeStl(Binary("", 0, 0), "b.stl").objects.at(0).vertices.size(), 0u);
}

TEST(StlFormatTest, FaultsAreReported) {
  const std::string facet =
      "facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 endloop endfacet\n";
  struct Case {
    std::string bytes;
    const char* fault;
  };
  const Case cases[] = {
      {"   \n", "too short"},
      {"hello", "too short"},
      {Binary("", 3, 2), "does not match"},
      {Binary("", 0xffffffffu, 1), "does not match"},
      {"solid x\n" + facet, "unexpected end"},
      {"solid x\n" + facet + "endsolid x\nsolid", "unexpected end"},
      {"solid x\nfacet normal 0 0 1 outer loop vertex 1 2\nendloop", "bad number 'endloop'"},
      {"solid x\nfacet normal 0 0 1 outer loop vertex 1 2 3,5", "bad number '3,5'"},
      {"solid x\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 0 0 0 endloop",
       "expected 'vertex'"},
      {"solid x\n\n\nfacet normal 0 0 1 inner loop", "expected 'outer', found 'inner' on line 4"},
      {"solid x\nvertex 0 0 0\n", "expected 'facet' or 'endsolid'"},
      {"solid x\nendsolid\ngarbage", "expected 'solid'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    try {
      DecodeStl(c.bytes, "bad.stl");
      // Reaching this line means no FileError was thrown.
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), "bad.stl");
      EXPECT_NE(e.fault().find(c.fault), std::string::npos) << e.fault();
    }
  }
}

}  // namespace
}  // namespace zelmor
