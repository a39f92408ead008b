/*
 * Checks DecodeObj on one mixed file and on normals given in the file, and DecodeMtl on two
 * materials. Also checks that malformed OBJ input throws a FileError carrying the given file name
 * and a fault text, and that malformed MTL input throws a FileError. Each test decodes text held
 * in a string and inspects the returned mesh or material library.
 */
#include "scene/obj_format.h"

#include <string>

#include <gtest/gtest.h>

#include "base/file_error.h"

namespace zelmor {
namespace {

using Indices = std::vector<std::uint32_t>;

TEST(ObjFormatTest, GroupsMaterialsPolygonsAndRelativeIndices) {
  const MeshData mesh = DecodeObj(
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0 1.0\nvt 0 0\nvt 1\n"
      "f 1 2 3 4 # a quad, as a fan\n"
      "g wall  \nusemtl Brick\nf -4/1 -3/2 -2/1\nusemtl Stone\nf 1/1 3/1 4/2\n"
      "g\nf 2 3 4\n"
      "g wall\nusemtl Brick\nf 1/1 2/2 4/1\n"
      "s off\nl 1 2\ncstype bezier\n",
      "m.obj", nullptr);
  ASSERT_EQ(mesh.objects.size(), 2u);
  const MeshObject& unnamed = mesh.objects[0];
  EXPECT_EQ(unnamed.name, "");
  // The material chosen last goes on into the next group.
  ASSERT_EQ(unnamed.faceGroups.size(), 2u);
  EXPECT_EQ(unnamed.faceGroups[0].materialName, "");
  // The quad "f 1 2 3 4" becomes the fan 0 1 2, 0 2 3.
  EXPECT_EQ(unnamed.faceGroups[0].indices, (Indices{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(unnamed.faceGroups[1].materialName, "Stone");
  // The bare "g" goes back to the unnamed object, whose vertices for positions 1 to 4 already
  // exist, so "f 2 3 4" lists as 1 2 3.
  EXPECT_EQ(unnamed.faceGroups[1].indices, (Indices{1, 2, 3}));
  EXPECT_EQ(unnamed.vertices.size(), 4u);
  EXPECT_TRUE(unnamed.texCoords.empty());
  // No normals in the file: averaged face normals.
  ASSERT_EQ(unnamed.normals.size(), 4u);
  EXPECT_EQ(unnamed.normals[0], glm::vec3(0, 0, 1));

  const MeshObject& wall = mesh.objects[1];  // its two "g wall" parts together
  EXPECT_EQ(wall.name, "wall");
  ASSERT_EQ(wall.faceGroups.size(), 2u);
  EXPECT_EQ(wall.faceGroups[0].materialName, "Brick");
  // Traced: with four positions, "-4/1 -3/2 -2/1" gives positions 1 to 3, making vertices 0, 1 and
  // 2. The later Stone face "1/1 3/1 4/2" reuses 0 and 2 and adds 3. The second "g wall" part's
  // "1/1 2/2 4/1" reuses 0 and 1 and adds 4.
  EXPECT_EQ(wall.faceGroups[0].indices, (Indices{0, 1, 2, 0, 1, 4}));
  EXPECT_EQ(wall.faceGroups[1].materialName, "Stone");
  EXPECT_EQ(wall.faceGroups[1].indices, (Indices{0, 2, 3}));
  // One vertex per distinct position/texture pair of the group.
  EXPECT_EQ(wall.vertices.size(), 5u);
  // Vertex 1 takes "vt 1", whose missing second coordinate reads as 0.
  EXPECT_EQ(wall.texCoords.at(1), glm::vec2(1, 0));
}

// With a vn on every corner, the file's normal is taken as given rather than computed.
TEST(ObjFormatTest, NormalsFromTheFileWhenEveryCornerHasOne) {
  const MeshData mesh =
      DecodeObj("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 -1\nf 1//1 2//1 3//1\n", "n.obj", nullptr);
  ASSERT_EQ(mesh.objects.size(), 1u);
  EXPECT_EQ(mesh.objects[0].normals, (std::vector<glm::vec3>(3, glm::vec3(0, 0, -1))));
}

TEST(ObjFormatTest, MtlMaterials) {
  const TGLMaterialLibrary library = DecodeMtl(
      "# comment\nnewmtl Plain Name\nKd 0.5\nKa 0.1 0.2 0.3\nillum 2\nNs 10\n"
      "newmtl glass\nTr 0.25\nKd 0 0 1\nmap_Kd -s 1 1 1 -o 0 0 0 C:\\maps\\glass.png\n",
      "m.mtl");
  ASSERT_EQ(library.Materials.size(), 2u);
  const TGLMaterial& plain = library.Materials[0].Material;
  EXPECT_EQ(library.Materials[0].Name, "Plain Name");
  // "Kd 0.5" with one value fills all three channels, and alpha stays 1 without a Tr.
  EXPECT_EQ(plain.FrontProperties.Diffuse, glm::vec4(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(plain.FrontProperties.Ambient, glm::vec4(0.1f, 0.2f, 0.3f, 1));
  EXPECT_TRUE(plain.Texture.Disabled);
  const TGLMaterial& glass = library.Materials[1].Material;
  // Tr 0.25 gives an alpha of 0.75, one minus Tr.
  EXPECT_EQ(glass.FrontProperties.Diffuse, glm::vec4(0, 0, 1, 0.75f));  // Tr before Kd kept
  EXPECT_EQ(glass.BlendingMode, TBlendingMode::bmTransparency);
  // The -s and -o map options are skipped, and only the file name at the end of the backslash path
  // is kept.
  EXPECT_EQ(glass.Texture.PictureFileName, "glass.png");
  EXPECT_FALSE(glass.Texture.Disabled);
}

TEST(ObjFormatTest, FaultsAreReported) {
  const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  struct Case {
    std::string text;
    const char* fault;
  };
  // Indices start at 1, so 0 refers to nothing, and -4 with three positions points before the
  // first one. "1/1" and "1//1" refer to texture and normal tables that are still empty. Each
  // message quotes the corner as written.
  const Case cases[] = {
      {tri + "f 1 2 4\n", "'4' refers to an element not defined before it on line 4"},
      {"f 1 2 3\n" + tri, "refers to an element not defined"},
      {tri + "f 0 1 2\n", "'0' refers"},
      {tri + "f -4 1 2\n", "'-4' refers"},
      {tri + "f 1/1 2 3\n", "'1/1' refers"},
      {tri + "f 1//1 2 3\n", "'1//1' refers"},
      {tri + "f 1 2\n", "at least three corners"},
      {tri + "f 1 2 x\n", "bad face corner 'x'"},
      {tri + "vt 0 0\nvn 0 0 1\nf 1 2 3/1/1/1\n", "bad face corner '3/1/1/1' on line 6"},
      {tri + "f 1 2 /1\n", "has no position"},
      {tri + "f 1 2 99999999999999999999999\n", "bad face corner"},
      {"v 0 0\n", "missing number on line 1"},
      {"v 0 0 zero\n", "bad number 'zero'"},
      {"vt\n", "missing number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      DecodeObj(c.text, "bad.obj", nullptr);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), "bad.obj");
      EXPECT_NE(e.fault().find(c.fault), std::string::npos) << e.fault();
    }
  }
  // An MTL statement before any newmtl, a word where a number belongs, and d with two values are
  // each rejected.
  for (const char* mtl : {"Kd 1 1 1\n", "newmtl a\nKd 1 x 1\n", "newmtl a\nd 0.5 0.5\n"})
    EXPECT_THROW(DecodeMtl(mtl, "bad.mtl"), FileError) << mtl;
}

}  // namespace
}  // namespace zelmor
