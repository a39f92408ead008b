/*
 * Checks how scene objects place themselves: the w forced on coordinate vectors, rotation angles
 * about an object's own axes, positions through a turned and scaled parent, and bounding boxes.
 * Also covers a camera orbiting its target, PowerSingle, and the angles given for POV-Ray. Each
 * test builds its own objects and compares results within small tolerances.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "persistence/pov_angles.h"
#include "scene/bounding_box.h"
#include "scene/camera.h"
#include "scene/primitives.h"
#include "scene/single_math.h"

namespace zelmor {
namespace {

// Compares each component within an absolute tolerance, 1e-5 unless one is given.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Coordinates, AssignmentForcesW) {
  TGLCube cube;
  cube.Position.SetVector({1, 2, 3, 7});
  cube.Direction.SetVector({0, 0, 2, 5});
  cube.Scale.SetVector({2, 2, 2, 9});
  // Position is a point and keeps w 1, while Direction and Scale keep w 0, whatever w was
  // assigned.
  EXPECT_EQ(cube.Position.W(), 1.0f);
  EXPECT_EQ(cube.Direction.W(), 0.0f);
  EXPECT_EQ(cube.Scale.W(), 0.0f);
  // Writing index 3 directly still leaves w at 1.
  cube.Position.SetCoordinate(3, 5);
  EXPECT_EQ(cube.Position.W(), 1.0f);
}

// Positive angles turn counter-clockwise seen from the positive end of the own axis.
TEST(Placement, AnglesTurnAboutOwnAxesByTheRightHandRule) {
  // From the default direction 0 0 1 and up 0 1 0, a pitch of 90 sends direction to -Y and up to
  // +Z, a turn sends direction to +X, and a roll sends up to -X.
  struct Case {
    const char* what;
    void (TGLBaseSceneObject::*set)(float);
    glm::vec3 direction, up;
  } cases[] = {
      {"pitch", &TGLBaseSceneObject::SetPitchAngle, {0, -1, 0}, {0, 0, 1}},
      {"turn", &TGLBaseSceneObject::SetTurnAngle, {1, 0, 0}, {0, 1, 0}},
      {"roll", &TGLBaseSceneObject::SetRollAngle, {0, 0, 1}, {-1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TGLCube cube;
    (cube.*c.set)(90);
    ExpectNear(cube.Direction.AsAffine(), c.direction);
    ExpectNear(cube.Up.AsAffine(), c.up);
  }
}

TEST(Placement, SettingAnAngleTurnsByTheDifferenceAndRelativeTurnsKeepTheAngles) {
  TGLCube cube;
  cube.SetTurnAngle(30);
  // Setting 90 after 30 turns only by the 60-degree difference, ending at +X.
  cube.SetTurnAngle(90);
  EXPECT_FLOAT_EQ(cube.TurnAngle(), 90);
  ExpectNear(cube.Direction.AsAffine(), {1, 0, 0});
  // Turn rotates back to +Z but leaves the recorded turn angle at 90.
  cube.Turn(-90);
  EXPECT_FLOAT_EQ(cube.TurnAngle(), 90);
  ExpectNear(cube.Direction.AsAffine(), {0, 0, 1});
  cube.Position.SetPoint(1, 2, 3);
  cube.Scale.SetPoint(2, 2, 2);
  cube.SetPitchAngle(45);
  // Resetting zeroes the angles and restores the default axes, but keeps the position and scale.
  cube.ResetRotations();
  EXPECT_EQ(cube.PitchAngle(), 0);
  EXPECT_EQ(cube.TurnAngle(), 0);
  ExpectNear(cube.Direction.AsAffine(), {0, 0, 1});
  ExpectNear(cube.Up.AsAffine(), {0, 1, 0});
  ExpectNear(cube.Position.AsAffine(), {1, 2, 3});
  ExpectNear(cube.Scale.AsAffine(), {2, 2, 2});
}

TEST(Placement, AbsolutePositionThroughParents) {
  TGLDummyCube world;
  auto& group = world.AddNewChild<TGLDummyCube>();
  group.Position.SetPoint(10, 0, 0);
  group.Scale.SetPoint(2, 2, 2);
  group.SetTurnAngle(90);
  auto& cube = group.AddNewChild<TGLCube>();
  cube.Position.SetPoint(0, 0, 1);
  // The group's own Z points along world X, doubled.
  ExpectNear(cube.AbsolutePosition(), {12, 0, 0});
  ExpectNear(cube.AbsoluteDirection(), {1, 0, 0});
  // Traced: subtracting the group position gives 0 4 0, the turn about Y leaves that unchanged,
  // and halving for the scale gives 0 2 0.
  cube.SetAbsolutePosition({10, 4, 0});
  ExpectNear(cube.Position.AsAffine(), {0, 2, 0});
  ExpectNear(cube.AbsolutePosition(), {10, 4, 0});
}

TEST(BoundingBox, ScaledBoxTurnedAboutYMeasuresOneOneTwo) {
  TGLDummyCube world;
  auto& cube = world.AddNewChild<TGLCube>();
  cube.Scale.SetPoint(2, 1, 1);
  cube.SetTurnAngle(90);
  // The unit cube, stretched to 2 along X and turned 90 degrees about Y, lies 2 long along world
  // Z.
  ExpectNear(WorldBox(cube).Size(), {1, 1, 2});
}

TEST(BoundingBox, HalfSizesOfEachKind) {
  TGLTorus torus;
  ExpectNear(torus.AxisAlignedHalfSizes(), {0.5f, 0.5f, 0.1f});
  TGLCylinder cylinder;
  cylinder.Params.bottomRadius = 2;
  ExpectNear(cylinder.AxisAlignedHalfSizes(), {2, 0.5f, 2});
  TGLTeapot teapot;
  ExpectNear(teapot.AxisAlignedHalfSizes(), {0.55f, 0.25f, 0.35f});
  TGLDodecahedron dodecahedron;
  ExpectNear(dodecahedron.AxisAlignedHalfSizes(), {0.5f, 0.5f, 0.5f});
  TGLDummyCube group;
  group.CubeSize = 3;
  auto& child = group.AddNewChild<TGLSphere>();
  child.Position.SetPoint(4, 0, 0);
  // The group's own box comes from CubeSize 3, so it spans plus or minus 1.5. The sphere at x 4
  // reaches 4.5, half a unit past its centre.
  BoundingBox box = BoxWithChildren(group);
  ExpectNear(box.min, {-1.5f, -1.5f, -1.5f});
  ExpectNear(box.max, {4.5f, 1.5f, 1.5f});
}

// A perspective camera at (1, 2, 15) looking at a target at the origin.
struct OrbitFixture : ::testing::Test {
  TGLDummyCube scene;
  TGLDummyCube& target = scene.AddNewChild<TGLDummyCube>();
  TGLCamera& camera = scene.AddNewChild<TGLCamera>();
  OrbitFixture() {
    camera.Position.SetPoint(1, 2, 15);
    camera.TargetObject = &target;
  }
  float AngleToUp() const {
    // The angle in radians between +Y and the camera's direction from the origin.
    return std::acos(glm::dot(glm::normalize(camera.AbsolutePosition()), glm::vec3(0, 1, 0)));
  }
};

TEST_F(OrbitFixture, TurnRotatesAboutUpKeepingDistanceAndHeight) {
  float distance = glm::length(camera.AbsolutePosition());
  // The second argument turns about the up axis in degrees; the first, used below, pitches.
  camera.MoveAroundTarget(0, -10);
  EXPECT_NEAR(glm::length(camera.AbsolutePosition()), distance, 1e-4f);
  EXPECT_NEAR(camera.Position.Y(), 2, 1e-4f);
  float before = std::atan2(1.0f, 15.0f);
  float after = std::atan2(camera.Position.X(), camera.Position.Z());
  EXPECT_NEAR((after - before) / kDegToRad, -10, 1e-3f);
}

TEST_F(OrbitFixture, PitchMovesTowardsUpAndIsClampedAtThePoles) {
  float before = AngleToUp();
  camera.MoveAroundTarget(10, 0);
  EXPECT_NEAR((before - AngleToUp()) / kDegToRad, 10, 1e-3f);
  // A pitch of 500 degrees would pass the pole, so the camera stops 0.025 radians short of it, and
  // short of the opposite pole after -1000.
  camera.MoveAroundTarget(500, 0);
  EXPECT_NEAR(AngleToUp(), 0.025f, 1e-4f);
  camera.MoveAroundTarget(-1000, 0);
  EXPECT_NEAR(AngleToUp(), 3.14159265f - 0.025f, 1e-4f);
}

TEST(SinglePower, Rules) {
  // An exponent of 0 gives exactly 1, and a fractional one matches exp of the exponent times log.
  EXPECT_EQ(PowerSingle(0.9f, 0), 1.0f);
  EXPECT_FLOAT_EQ(PowerSingle(0.9f, 1), 0.9f);
  EXPECT_FLOAT_EQ(PowerSingle(0.9f, -1), 1 / 0.9f);
  EXPECT_FLOAT_EQ(PowerSingle(2, 10), 1024);
  EXPECT_FLOAT_EQ(PowerSingle(1.1f, 0.5f), std::exp(0.5f * std::log(1.1f)));
  // A right drag 10 pixels up scales the camera position by 0.9.
  EXPECT_FLOAT_EQ(PowerSingle(0.9f, (10.0f - 0.0f) / 10), 0.9f);
}

TEST(AnglesPOV, GivesBackTheAnglesOfASimplyRotatedObject) {
  // POV-Ray's frame reverses z, which reverses the sense of turns about x and y.
  struct Case {
    void (TGLBaseSceneObject::*set)(float);
    float angle;
    glm::vec3 expected;
  } cases[] = {
      {&TGLBaseSceneObject::SetPitchAngle, 30, {-30, 0, 0}},
      {&TGLBaseSceneObject::SetTurnAngle, 40, {0, -40, 0}},
      {&TGLBaseSceneObject::SetRollAngle, 50, {0, 0, 50}},
      {&TGLBaseSceneObject::SetTurnAngle, -70, {0, 70, 0}},
  };
  for (const auto& c : cases) {
    TGLCube cube;
    // The scale of 2, 3, 4 must not change the angles returned.
    cube.Scale.SetPoint(2, 3, 4);
    (cube.*c.set)(c.angle);
    ExpectNear(AnglesPOV(cube), c.expected, 1e-3f);
  }
  TGLCube plain;
  // An object that was never rotated gives all-zero angles.
  ExpectNear(AnglesPOV(plain), {0, 0, 0});
}

}  // namespace
}  // namespace zelmor
