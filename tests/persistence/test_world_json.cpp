/*
 * Checks the world dump made by WorldToJson and the JsonWriter under it. The cases cover exact
 * text for a small tree, the empty world, and the hook that fills the animations array. They also
 * cover string escaping with non-UTF-8 bytes replaced, shortest float forms with non-finite
 * numbers written as null, which keys each object class gets, and the extra data for markers,
 * loaded meshes and textures. Most dumps are also parsed back with ParseJson, so they must be
 * valid JSON as well as match the expected bytes or values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "animation/animations_json.h"
#include "animation/obj_animations.h"
#include "persistence/json_check.h"
#include "persistence/world_json.h"
#include "scene/primitives.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "world/main_scene.h"
#include "world/markers.h"
#include "world/my_free_form.h"

namespace zelmor {
namespace {

using test::Json;
using test::ParseJson;

// The root dummy cube is not written itself: only its children appear under "objects", so the
// group is objects[0] and the cube its only child.
TEST(WorldJson, TinyWorldExactText) {
  TGLDummyCube world;
  auto& group = world.AddNewChild<TGLDummyCube>();
  group.Name = "Groupe";
  group.Tag = -3;
  group.CubeSize = 2.5f;
  group.Visible = false;
  auto& cube = group.AddNewChild<TGLCube>();
  cube.Name = "Cube";
  cube.Position.SetPoint(1, -2.5f, 0.1f);
  cube.Scale.SetPoint(2, 1, 1);
  cube.SetTurnAngle(90);
  cube.Params.width = 3;
  // Parts is a set, and the dump lists its members by name in the order shown, here cpTop then
  // cpFront.
  cube.Params.parts = cpTop | cpFront;
  // Setting a material makes the cube carry diffuse, blending and texture keys; with no picture
  // the texture is null.
  cube.Material.FrontProperties.Diffuse = {1, 0, 0, 0.5f};
  cube.Material.BlendingMode = TBlendingMode::bmTransparency;

  // A quarter turn leaves float noise in the axes; the numbers are the floats' shortest forms.
  const Json parsed = ParseJson(WorldToJson(world));
  // The turned axes are read back from the dump and spliced into the expected text as printed, so
  // the exact comparison does not hang on float noise, while the near checks still pin direction x
  // to 1 and z to 0.
  const Json& d = parsed["objects"][0]["children"][0]["direction"];
  ASSERT_EQ(d.items.size(), 3u);
  const std::string dir = "[" + d[0].text + "," + d[1].text + "," + d[2].text + "]";
  const Json& u = parsed["objects"][0]["children"][0]["up"];
  const std::string up = "[" + u[0].text + "," + u[1].text + "," + u[2].text + "]";
  EXPECT_NEAR(d[0].number, 1, 1e-6);
  EXPECT_NEAR(d[2].number, 0, 1e-6);

  // Keys come in a fixed order: placement, visible, the material keys when present, properties,
  // children. The group's properties hold only CubeSize; the cube's hold width 3 with height and
  // depth left at 1.
  EXPECT_EQ(WorldToJson(world),
            R"({"objects":[{"class":"TGLDummyCube","name":"Groupe","tag":-3,)"
            R"("position":[0,0,0],"direction":[0,0,1],"up":[0,1,0],"scale":[1,1,1],)"
            R"("pitch":0,"turn":0,"roll":0,"visible":false,)"
            R"("properties":{"CubeSize":2.5},"children":[)"
            R"({"class":"TGLCube","name":"Cube","tag":0,)"
            R"("position":[1,-2.5,0.1],"direction":)" +
                dir + R"(,"up":)" + up +
                R"(,"scale":[2,1,1],"pitch":0,"turn":90,"roll":0,"visible":true,)"
                R"("diffuse":[1,0,0,0.5],"blending":"bmTransparency","texture":null,)"
                R"("properties":{"CubeWidth":3,"CubeHeight":1,"CubeDepth":1,)"
                R"("Parts":["cpTop","cpFront"]},"children":[]}]}],"animations":[]})");
}

// A world with no children gives an empty objects array; without a hook animations is empty, and a
// hook's Raw text becomes the animations value verbatim.
TEST(WorldJson, EmptyWorldAndAnimationsHook) {
  TGLDummyCube world;
  EXPECT_EQ(WorldToJson(world), R"({"objects":[],"animations":[]})");
  EXPECT_EQ(WorldToJson(world, [](JsonWriter& out) { out.Raw(R"([{"name":"Marche"}])"); }),
            R"({"objects":[],"animations":[{"name":"Marche"}]})");
}

TEST(WorldJson, StringsAreEscapedAndStayUtf8) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"l1\r\nl2\tx", R"("l1\r\nl2\tx")"},
      {std::string("\x01\x1f\0z", 4), R"("\u0001\u001f\u0000z")"},
      {"Château ☃ 𝄞", "\"Château ☃ 𝄞\""},
      // Bytes that are not UTF-8 (a Windows-1252 "é", a cut sequence, an overlong form).
      {"caf\xE9", "\"caf\xEF\xBF\xBD\""},
      {"x\xE2\x98", "\"x\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    JsonWriter out;
    out.String(c.in);
    EXPECT_EQ(out.Text(), c.out) << c.in;
    // Parsing each result back shows the escapes form valid JSON.
    EXPECT_NO_THROW(ParseJson(out.Text())) << out.Text();
  }
}

// The dump's objects and its animations come out of one writer: a name is escaped alike in
// both, and bytes that are not UTF-8 never reach the output.
TEST(WorldJson, ObjectAndAnimationNamesAreEscapedAlike) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"a\"b\\c", R"("a\"b\\c")"},
      {"l1\r\nl2\tx", R"("l1\r\nl2\tx")"},
      {std::string("\x01\x1f\0z", 4), R"("\u0001\u001f\u0000z")"},
      {"Château ☃ 𝄞", "\"Château ☃ 𝄞\""},
      {"caf\xE9", "\"caf\xEF\xBF\xBD\""},
      {"x\xE2\x98", "\"x\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    TGLDummyCube world;
    world.AddNewChild<TGLCube>().Name = c.in;
    TObjAnimations model(world);
    model.Animations.emplace_back().Nom = c.in;
    // AnimationsJson output goes in through Raw, so each name is written twice: once for the cube,
    // once for the animation.
    const std::string json =
        WorldToJson(world, [&](JsonWriter& out) { out.Raw(AnimationsJson(model)); });
    const std::string named = R"("name":)" + c.out;
    // The second search starts past the first match, so it passes only when the escaped name
    // occurs twice, objects before animations.
    const std::size_t object = json.find(named);
    EXPECT_NE(object, std::string::npos) << json;
    EXPECT_NE(json.find(named, object + 1), std::string::npos) << "animation: " << json;
    EXPECT_NO_THROW(ParseJson(json)) << json;
  }
}

TEST(WorldJson, NumbersShortestAndNonFiniteAsNull) {
  JsonWriter out;
  out.BeginArray();
  // Floats print in their shortest round-trip form, so 0.1f is 0.1 rather than its widened double;
  // 1e20f takes exponent form, and NaN and both infinities, float or double, become null.
  out.Number(0.1f);
  out.Number(-1.5f);
  out.Number(1e20f);
  out.Number(std::numeric_limits<float>::quiet_NaN());
  out.Number(std::numeric_limits<float>::infinity());
  out.Number(-std::numeric_limits<double>::infinity());
  out.Number(0.1);
  // Integer writes the most negative 32-bit value with no decimal point.
  out.Integer(-2147483648LL);
  out.Boolean(true);
  out.Null();
  out.EndArray();
  EXPECT_EQ(out.Text(), "[0.1,-1.5,1e+20,null,null,null,0.1,-2147483648,true,null]");
  const Json parsed = ParseJson(out.Text());
  EXPECT_FLOAT_EQ(static_cast<float>(parsed[2].number), 1e20f);
}

// Inside a MainScene the objects live under scene.World(). A plain group gets no material keys at
// all, while the sphere gets every key in the fixed order.
TEST(WorldJson, ObjectsWithoutMaterialHaveNoColourKeys) {
  MainScene scene;
  auto& group = scene.World().AddNewChild<TGLDummyCube>();
  group.Name = "G";
  auto& sphere = group.AddNewChild<TGLSphere>();
  sphere.Name = "S";
  const Json json = ParseJson(WorldToJson(scene.World()));
  const Json& g = json["objects"][0];
  EXPECT_FALSE(g.Has("diffuse"));
  EXPECT_FALSE(g.Has("blending"));
  EXPECT_FALSE(g.Has("texture"));
  const Json& s = g["children"][0];
  EXPECT_EQ(s.Keys(),
            (std::vector<std::string>{"class", "name", "tag", "position", "direction", "up",
                                      "scale", "pitch", "turn", "roll", "visible", "diffuse",
                                      "blending", "texture", "properties", "children"}));
  // Only the sphere's own properties: no placement or material ones.
  EXPECT_EQ(s["properties"].Keys(),
            (std::vector<std::string>{"Radius", "Slices", "Stacks", "Top", "Bottom", "Start",
                                      "Stop", "TopCap", "BottomCap"}));
  // Enum properties are written as their names, integer ones as numbers.
  EXPECT_EQ(s["properties"]["TopCap"].text, "ctNone");
  EXPECT_EQ(s["properties"]["Slices"].number, 16);
}

// The temporary folder holds a one-triangle OBJ. No bois.png is written there, and the enabled
// texture still keeps its name in the dump.
TEST(WorldJson, MarkersModelsAndTextures) {
  test::TempDir dir;
  test::WriteFile(dir / "tri.obj", "v 0 0 0\nv 2 0 0\nv 0 3 1\nf 1 2 3\n");
  test::ScriptedDialogs dialogs;
  MapTexts texts;
  TGLDummyCube world;
  auto& repere = world.AddNewChild<TRepere>();
  repere.Name = "R";
  repere.Texte = "dit \"bonjour\"";
  auto& entree = world.AddNewChild<TEntree>();
  entree.Name = "E";
  entree.Numero = 7;
  auto& model = world.AddNewChild<TMyFreeForm>();
  model.Name = "M";
  // Loading the model uses the scripted dialogs and the texts map and must succeed before its mesh
  // can be summarised.
  ASSERT_TRUE(model.Load(dir / "tri.obj", dialogs, texts));
  auto& textured = world.AddNewChild<TGLCube>();
  textured.Material.Texture.PictureFileName = (dir / "bois.png").string();
  textured.Material.Texture.Disabled = false;
  auto& untextured = world.AddNewChild<TGLCube>();
  untextured.Material.Texture.PictureFileName = "absent.png";  // not found on reading

  const Json json = ParseJson(WorldToJson(world));
  const Json& objects = json["objects"];
  EXPECT_EQ(objects[0]["properties"]["Texte"].text, "dit \"bonjour\"");
  // The marker's diffuse colour of 0,0,1,1 is never set here, so it comes from the marker itself.
  EXPECT_EQ(objects[0]["diffuse"].Numbers(), (std::vector<double>{0, 0, 1, 1}));
  EXPECT_EQ(objects[1]["properties"]["Numero"].number, 7);
  const Json& m = objects[2];
  // NomFichier keeps only the file name, not the temporary folder.
  EXPECT_EQ(m["properties"]["NomFichier"].text, "tri.obj");
  EXPECT_TRUE(m["properties"]["MaterialLibrary"].IsNull());  // no library attached
  // The mesh summary counts one face and three vertices, with bounds taken per axis: x up to 2, y
  // up to 3, z up to 1.
  EXPECT_EQ(m["mesh"]["triangles"].number, 1);
  EXPECT_EQ(m["mesh"]["min"].Numbers(), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(m["mesh"]["max"].Numbers(), (std::vector<double>{2, 3, 1}));
  EXPECT_EQ(m["mesh"]["vertices"].number, 3);
  // Only the loaded model carries a mesh key.
  EXPECT_FALSE(objects[0].Has("mesh"));
  // The texture key holds only the picture's file name, without the folder.
  EXPECT_EQ(objects[3]["texture"].text, "bois.png");
  EXPECT_TRUE(objects[4]["texture"].IsNull());
}

}  // namespace
}  // namespace zelmor
