/*
 * Checks that scene objects survive writing and reading. ObjectToRecord gives a record of the
 * class name and changed properties, and WriteObjectStream and ReadObjectStream carry a whole
 * tree. ObjectFromRecord builds an object back from a record or throws a FileError naming the file
 * it was given. Every test looks classes up in one shared registry, so each class in SceneClasses
 * is covered by the defaults test.
 */
#include <gtest/gtest.h>

#include "base/file_error.h"
#include "scene/camera.h"
#include "scene/free_form.h"
#include "scene/object_streaming.h"
#include "scene/primitives.h"
#include "scene/scene_helpers.h"

namespace zelmor {
namespace {

// Built once during static initialization and shared by every test in this file.
const ClassRegistry kClasses = ClassRegistry::SceneClasses();

// "test" is the file name a FileError from the read would carry.
ObjectPtr RoundTrip(const TGLBaseSceneObject& object) {
  return ReadObjectStream(WriteObjectStream(object), kClasses, "test");
}

// A freshly created object of each registered class must give a record with no properties, so only
// values that differ from a default are written.
TEST(ObjectStreaming, DefaultsAreNotWritten) {
  for (const ClassInfo* cls : kClasses.Classes()) {
    SCOPED_TRACE(std::string(cls->name));
    ObjectPtr object = cls->create();
    ComponentRecord record = ObjectToRecord(*object);
    EXPECT_EQ(record.className, cls->name);
    EXPECT_TRUE(record.properties.empty());
  }
}

TEST(ObjectStreaming, EveryKindRoundTripsWithItsChangedProperties) {
  TGLDummyCube world;
  world.Name = "World";
  auto& group = world.AddNewChild<TGLDummyCube>();
  group.Name = "Groupe";
  group.CubeSize = 2.5f;
  group.Tag = -1;
  group.TagFloat = 3.25f;
  auto& cube = group.AddNewChild<TGLCube>();
  cube.Name = "Cube";
  cube.Position.SetPoint(1, 2, 3);
  cube.Scale.SetPoint(2, 1, 1);
  cube.SetTurnAngle(30);
  cube.Params.parts = cpTop | cpBottom;
  cube.Material.FrontProperties.Diffuse = {1, 0, 0, 0.5f};
  cube.Material.BlendingMode = TBlendingMode::bmTransparency;
  cube.Material.Texture.Disabled = false;
  cube.Material.Texture.PictureFileName = "brique é.jpg";
  cube.Material.Texture.TextureMode = TTextureMode::tmReplace;
  cube.Material.Texture.ImageAlpha = TTextureImageAlpha::tiaTopLeftPointColorTransparent;
  cube.ShowAxes = true;
  auto& octahedron = world.AddNewChild<TGLSphere>();
  octahedron.Name = "Octahedron";
  octahedron.Params.slices = 4;
  octahedron.Params.stacks = 2;
  octahedron.Params.topCap = CapType::ctFlat;
  auto& cylinder = world.AddNewChild<TGLCylinder>();
  cylinder.Params.topRadius = 0.25f;
  cylinder.Params.alignment = CylinderAlignment::caTop;
  cylinder.Visible = false;
  auto& cone = world.AddNewChild<TGLCone>();
  cone.Params.parts = coSides;
  auto& torus = world.AddNewChild<TGLTorus>();
  torus.Params.minorRadius = 0.2f;
  world.AddNewChild<TGLDodecahedron>();
  world.AddNewChild<TGLTeapot>().Name = "Teapot";
  world.AddNewChild<TGLPlane>().Params.style = PlaneStyle::psTileTexture;
  world.AddNewChild<TGLDisk>().Params.sweepAngle = 90;
  auto& camera = world.AddNewChild<TGLCamera>();
  camera.CameraStyle = TGLCameraStyle::csOrthogonal;
  camera.TargetObject = &group;
  auto& freeForm = world.AddNewChild<TGLFreeForm>();
  freeForm.MaterialLibraryName = "GLMaterialLibrary1";
  freeForm.AutoCentering = macCenterX | macCenterY;

  // Comparing the two records covers every property at once; the checks after it look at a few of
  // them through the object's fields.
  ObjectPtr copy = RoundTrip(world);
  // Writing the copy gives the same record: every changed property came back.
  EXPECT_EQ(ObjectToRecord(*copy), ObjectToRecord(world));
  auto& g = copy->Child(0);
  ASSERT_EQ(g.Count(), 1);
  auto* c = As<TGLCube>(&g.Child(0));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Name, "Cube");
  // Position comes back as a point, so its w is 1.
  EXPECT_EQ(c->Position.AsVector(), glm::vec4(1, 2, 3, 1));
  EXPECT_EQ(c->Material, cube.Material);
  EXPECT_EQ(c->Params, cube.Params);
  EXPECT_FLOAT_EQ(c->TurnAngle(), 30);
  // The recorded angle is not applied again on reading.
  EXPECT_EQ(c->Direction.AsVector(), cube.Direction.AsVector());
  auto* s = As<TGLSphere>(&copy->Child(1));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Params, octahedron.Params);
  // Index 9 is the camera, the tenth child added to the world. Its target pointer travels as the
  // target's name.
  auto* cam = As<TGLCamera>(&copy->Child(9));
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->TargetObjectName, "Groupe");
}

TEST(ObjectStreaming, FaultsNameTheProblem) {
  struct Case {
    const char* what;
    ComponentRecord record;
    const char* fault;
  } cases[] = {
      {"unknown class", {0, 0, "TNoSuchThing", "X", {}, {}}, "unknown class"},
      {"unknown property",
       {0, 0, "TGLCube", "X", {{"Wings", StreamValue::Integer(2)}}, {}},
       "has no property"},
      {"wrong kind",
       {0, 0, "TGLCube", "X", {{"CubeWidth", StreamValue::Text("wide")}}, {}},
       "CubeWidth"},
      {"bad enumeration",
       {0, 0, "TGLSphere", "X", {{"TopCap", StreamValue::Identifier("ctRound")}}, {}},
       "ctRound"},
      {"short coordinates",
       {0, 0, "TGLCube", "X", {{"Position.Coordinates", StreamValue::Bytes("abc")}}, {}},
       "Position.Coordinates"},
      {"integer out of range",
       {0, 0, "TGLSphere", "X", {{"Slices", StreamValue::Integer(1LL << 40)}}, {}},
       "out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ObjectFromRecord(c.record, kClasses, "monde.bjt");
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), "monde.bjt");
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
    }
  }
}

TEST(ObjectStreaming, NumericPropertiesAcceptAnyNumericKind) {
  ComponentRecord record{0, 0, "TGLSphere", "S", {}, {}};
  StreamValue single;
  single.kind = ValueKind::Single;
  single.real = 0.75L;
  // Radius arrives as a Single and Slices as a Float of 8; both are converted into the sphere's
  // float and integer fields.
  record.properties = {{"Radius", single}, {"Slices", StreamValue::Float(8)}};
  ObjectPtr object = ObjectFromRecord(record, kClasses, "test");
  auto* sphere = As<TGLSphere>(object.get());
  EXPECT_EQ(sphere->Params.radius, 0.75f);
  EXPECT_EQ(sphere->Params.slices, 8);
}

}  // namespace
}  // namespace zelmor
