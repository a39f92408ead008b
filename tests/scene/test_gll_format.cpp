/*
 * Tests the text material library format through EncodeGll and DecodeGll. A sample library must
 * decode back to equal data and re-encode to the same text. Hand-written inputs check line
 * endings, defaults and how picture names lose their folders. Each malformed input must throw a
 * FileError naming the given file, with a fault containing an expected phrase.
 */
#include "scene/gll_format.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/file_error.h"

namespace zelmor {
namespace {

// Values are chosen to strain the writer: quotes in the library name, -0.0, a tiny value and the
// smallest denormal in colours, and non-ASCII bytes in a file name. There is also a nameless
// material left at defaults, escapable characters in a name, and a repeated name.
TGLMaterialLibrary SampleLibrary() {
  TGLMaterialLibrary library;
  library.Name = "Lib \"one\"";
  TGLMaterial m;
  m.FrontProperties.Ambient = {0.1f, 1.0f / 3.0f, -0.0f, 1e-38f};
  m.FrontProperties.Diffuse = {0.7f, 0.25f, std::numeric_limits<float>::denorm_min(), 0.4f};
  m.FrontProperties.Emission = {0.2f, 0.2f, 0.2f, 0.0f};
  m.BlendingMode = TBlendingMode::bmTransparency;
  m.Texture.Disabled = false;
  m.Texture.PictureFileName = "brique \xc3\xa9t\xc3\xa9.jpg";
  m.Texture.TextureMode = TTextureMode::tmReplace;
  m.Texture.ImageAlpha = TTextureImageAlpha::tiaTopLeftPointColorTransparent;
  library.Add("0", m);
  library.Add("");  // defaults throughout
  m.BlendingMode = TBlendingMode::bmAdditive;
  m.Texture.TextureMode = TTextureMode::tmModulate;
  m.Texture.ImageAlpha = TTextureImageAlpha::tiaLuminanceSqrt;
  library.Add("name with \\ \" \t and \n\x01 inside", m);
  // The repeat must come back as its own entry, because the decoded Materials are compared with
  // the whole original list.
  library.Add("0", {});  // a repeated name stays as it is
  return library;
}

TEST(GllFormatTest, RoundTripIsExact) {
  const TGLMaterialLibrary library = SampleLibrary();
  const std::string text = EncodeGll(library);
  const TGLMaterialLibrary back = DecodeGll(text, "l.gll");
  EXPECT_EQ(back.Name, library.Name);
  EXPECT_EQ(back.Materials, library.Materials);
  EXPECT_EQ(EncodeGll(back), text);  // -0 and denormals survive too
  // No CR is written, so every line ends with a bare newline.
  EXPECT_EQ(text.find('\r'), std::string::npos);

  const TGLMaterialLibrary empty = DecodeGll(EncodeGll({}), "e.gll");
  EXPECT_TRUE(empty.Materials.empty());
  EXPECT_EQ(empty.Name, "");
}

TEST(GllFormatTest, ToleratesCrLfAndLeavesOutFieldsAtTheirDefaults) {
  const TGLMaterialLibrary library =
      DecodeGll("\xEF\xBB\xBFZGLL 1\r\nmaterial \"a\"\r\n\r\n  diffuse 1 0 0 0.5\r\nend\r\n", "x");
  ASSERT_EQ(library.Materials.size(), 1u);
  TGLMaterial expected;
  expected.FrontProperties.Diffuse = {1, 0, 0, 0.5f};
  EXPECT_EQ(library.Materials[0].Material, expected);
}

TEST(GllFormatTest, PictureNamesStayInTheLibraryFolder) {
  // Only the last name of each path is kept, whether it is separated by slashes or backslashes
  // (the doubled backslashes are GLL escapes); a name that is only ".." becomes empty.
  const TGLMaterialLibrary library = DecodeGll(
      "ZGLL 1\nmaterial \"a\"\ntexture.picture \"../../etc/passwd\"\nend\n"
      "material \"b\"\ntexture.picture \"C:\\\\pics\\\\wall.bmp\"\nend\n"
      "material \"c\"\ntexture.picture \"..\"\nend\n",
      "x");
  EXPECT_EQ(library.Materials.at(0).Material.Texture.PictureFileName, "passwd");
  EXPECT_EQ(library.Materials.at(1).Material.Texture.PictureFileName, "wall.bmp");
  EXPECT_EQ(library.Materials.at(2).Material.Texture.PictureFileName, "");
}

TEST(GllFormatTest, FaultsAreReported) {
  const std::string head = "ZGLL 1\nmaterial \"m\"\n";
  struct Case {
    std::string text;
    const char* fault;
  };
  const Case cases[] = {
      {"", "empty"},
      {"ZGLL 2\n", "not a ZGLL"},
      {"<xml/>\n", "not a ZGLL"},
      {head, "not closed"},
      {head + "material \"n\"\nend\n", "not closed"},
      {"ZGLL 1\nend\n", "'end' outside"},
      {"ZGLL 1\ndiffuse 1 1 1 1\n", "outside a material"},
      {head + "diffuse 1 1 1\nend\n", "missing value on line 3"},
      {head + "diffuse 1 1 1 x\nend\n", "bad number 'x'"},
      {head + "diffuse 1 1 1 1,5\nend\n", "bad number"},
      {head + "diffuse 1 1 1 1 1\nend\n", "unexpected text"},
      {head + "blending bmSomething\nend\n", "unknown value"},
      {head + "texture.disabled yes\nend\n", "true or false"},
      {head + "texture.picture x.png\nend\n", "quoted string"},
      {head + "texture.picture \"x.png\nend\n", "unterminated"},
      {head + "texture.picture \"x\\q\"\nend\n", "bad escape"},
      {head + "texture.picture \"x\\x4\"\nend\n", "bad escape"},
      {head + "shininess 3\nend\n", "unknown statement"},
      {head + "library \"x\"\nend\n", "inside a material"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      DecodeGll(c.text, "bad.gll");
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), "bad.gll");
      EXPECT_NE(e.fault().find(c.fault), std::string::npos) << e.fault();
    }
  }
}

}  // namespace
}  // namespace zelmor
