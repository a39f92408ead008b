/*
 * Checks the shape builders, each of which returns points plus a flat list of corner indices,
 * three per triangle. Small helpers turn that output into measures: a triangle's corners and edge
 * cross product, the signed volume, the bounding box, a count of zero-area triangles and a
 * watertightness report built on MergeVertices. A parameterized suite runs every closed builder
 * through the watertight and outward-facing checks. Per-shape tests then pin triangle and point
 * counts, the order in which points and corners are emitted, and each shape's dimensions, so a
 * change in emission order fails here even when the surface is the same.
 */
#include "scene/shape_builders.h"

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "scene/mesh_optimize.h"

namespace zelmor {
namespace {

// Distance tolerance used by Near and by the per-point radius checks.
constexpr float kEps = 1e-5f;

// Corner k (0 to 2) of a triangle: corners holds three point indices per triangle, so corner 1 of
// triangle 2 is read from corners[7].
glm::vec3 Corner(const BuiltTriangles& b, std::size_t triangle, int k) {
  return b.points[b.corners[3 * triangle + static_cast<std::size_t>(k)]];
}

// Cross product of the two edges leaving corner 0. It points to the side from which the corners
// appear counterclockwise, and its length is twice the triangle's area, so the tests use its sign
// for facing and its length for degeneracy.
glm::vec3 FaceCross(const BuiltTriangles& b, std::size_t t) {
  return glm::cross(Corner(b, t, 1) - Corner(b, t, 0), Corner(b, t, 2) - Corner(b, t, 0));
}

double SignedVolume(const BuiltTriangles& b) {
  double volume = 0;
  for (std::size_t t = 0; t < b.TriangleCount(); ++t)
    volume += glm::dot(glm::dvec3(Corner(b, t, 0)),
                       glm::cross(glm::dvec3(Corner(b, t, 1)), glm::dvec3(Corner(b, t, 2))));
  return volume / 6;
}

// Starts inverted at ±1e30 so the first point sets both corners; a builder with no points leaves
// min above max.
struct Box {
  glm::vec3 min{1e30f}, max{-1e30f};
};

Box BoundsOf(const BuiltTriangles& b) {
  Box box;
  for (const glm::vec3& p : b.points) {
    box.min = glm::min(box.min, p);
    box.max = glm::max(box.max, p);
  }
  return box;
}

// Once equal positions are merged, every directed edge of a triangle with three distinct vertices
// must meet its reverse exactly once: the surface is closed and consistently wound.
std::string EdgeFaults(const BuiltTriangles& b) {
  // Merging first makes the edges of neighbouring faces, which carry separate copies of shared
  // positions, compare equal by index.
  const IndexedTriangles merged = MergeVertices(Corners(b));
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
  for (std::size_t t = 0; t + 2 < merged.triangles.size(); t += 3) {
    const std::uint32_t* v = &merged.triangles[t];
    // Triangles with a repeated index, such as those at a cone's apex, have no area and are left
    // out instead of being counted as edges.
    if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) continue;
    for (int k = 0; k < 3; ++k) ++edges[{v[k], v[(k + 1) % 3]}];
  }
  int faults = 0;
  for (const auto& [edge, count] : edges) {
    const auto reverse = edges.find({edge.second, edge.first});
    // An edge fails when it appears more than once in the same direction or when its reverse is
    // missing or doubled; each failing direction counts once.
    if (count != 1 || reverse == edges.end() || reverse->second != 1) ++faults;
  }
  // An empty string lets EXPECT_EQ print the counts on failure, as in "2 unmatched edges of 36".
  return faults == 0
             ? ""
             : std::to_string(faults) + " unmatched edges of " + std::to_string(edges.size());
}

// Works for vec2 and vec3 alike because glm::length accepts both; it compares the distance, not
// each component.
MATCHER_P(Near, expected, "") {
  return glm::length(arg - expected) < kEps;
}

int ZeroAreaTriangles(const BuiltTriangles& b) {
  int count = 0;
  for (std::size_t t = 0; t < b.TriangleCount(); ++t)
    if (glm::length(FaceCross(b, t)) < 1e-9f) ++count;
  return count;
}

// Unit-sphere point from latitude and longitude in degrees: y is the sine of latitude, and
// longitude 0 lies on +z, turning towards +x. So SpherePoint(0, 90) is (1, 0, 0), and any
// longitude at latitude 90 is (0, 1, 0).
glm::vec3 SpherePoint(double latitudeDeg, double longitudeDeg) {
  const double phi = latitudeDeg * std::numbers::pi / 180,
               theta = longitudeDeg * std::numbers::pi / 180;
  return glm::vec3(std::cos(phi) * std::sin(theta), std::sin(phi), std::cos(phi) * std::cos(theta));
}

// --- Closed shapes face outwards -----------------------------------------------------------------

struct ClosedCase {
  std::string name;
  std::function<BuiltTriangles()> build;
};

// Lets gtest print a case by its name instead of dumping the bytes of the std::function.
void PrintTo(const ClosedCase& c, std::ostream* out) {
  *out << c.name;
}

class ClosedShape : public testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedShape, IsWatertightAndFacesOutwards) {
  const BuiltTriangles built = GetParam().build();
  // An empty result would pass the edge check with no edges at all, so emptiness is ruled out
  // first.
  ASSERT_GT(built.TriangleCount(), 0u);
  EXPECT_EQ(EdgeFaults(built), "");
  // A surface wound inwards throughout has no edge faults but a negative volume, so the sign
  // proves outward facing.
  EXPECT_GT(SignedVolume(built), 0);
}

// A sphere cut at 60° north and 45° south over the full circle, so both caps are needed to close
// it; at the ±90 poles caps are ignored, as CapsIgnoredAtThePoles shows.
SphereParams CappedSphere(CapType cap) {
  SphereParams p;
  p.top = 60;
  p.bottom = -45;
  p.start = 0;
  p.stop = 360;
  p.topCap = p.bottomCap = cap;
  return p;
}

// The last argument turns case names into test names, so each name must be unique and use only
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Builders, ClosedShape,
    testing::Values(
        ClosedCase{"Cube", [] { return ConstruitCube({}); }},
        ClosedCase{"FlatBox",
                   [] {
                     // Sizes are x, y and z in that order; unequal sides catch an axis that uses
                     // the wrong dimension.
                     return ConstruitCube({2, 0.5f, 3});
                   }},
        ClosedCase{"Sphere", [] { return ConstruitSphere({}); }},
        ClosedCase{"Octahedron", [] { return ConstruitSphere({.slices = 4, .stacks = 2}); }},
        ClosedCase{"SphereFlatCaps", [] { return ConstruitSphere(CappedSphere(CapType::ctFlat)); }},
        ClosedCase{"SphereCentreCaps",
                   [] { return ConstruitSphere(CappedSphere(CapType::ctCenter)); }},
        ClosedCase{"Cylinder", [] { return ConstruitCylindre({}); }},
        ClosedCase{"Frustum",
                   [] {
                     // Odd slice and stack counts and unequal radii exercise the frustum path.
                     return ConstruitCylindre({.topRadius = 0.2f,
                                               .bottomRadius = 0.7f,
                                               .height = 1.3f,
                                               .slices = 7,
                                               .stacks = 3});
                   }},
        ClosedCase{"Cone", [] { return ConstruitCone({}); }},
        ClosedCase{"Dodecahedron", [] { return ConstruitDodecaedre(); }},
        ClosedCase{"Torus", [] { return ConstruitTore({}); }},
        ClosedCase{"ThinTorus",
                   [] {
                     // Positional order is the distance from the axis to the tube centre, the tube
                     // radius, the divisions around the axis, then around the tube; with 6 sides
                     // the tube's section is a hexagon.
                     return ConstruitTore({1.f, 0.05f, 40, 6});
                   }},
        ClosedCase{"Teapot", [] { return ConstruitTeapot(); }}),
    [](const testing::TestParamInfo<ClosedCase>& test) { return test.param.name; });

// --- Cube
// -----------------------------------------------------------------------------------------

TEST(ConstruitCube, DefaultCubeHasSixQuadsInFaceOrder) {
  // 24 points because each of the six faces has its own four corners; 12 triangles are two per
  // face.
  const BuiltTriangles cube = ConstruitCube({});
  ASSERT_EQ(cube.points.size(), 24u);
  ASSERT_EQ(cube.TriangleCount(), 12u);
  // Front first, then back, top, bottom, right, left.
  EXPECT_THAT(cube.points[0], Near(glm::vec3(-0.5f, -0.5f, 0.5f)));
  // Each face takes four consecutive points, so the left face starts at point 20.
  EXPECT_THAT(cube.points[4], Near(glm::vec3(-0.5f, -0.5f, -0.5f)));
  EXPECT_THAT(cube.points[8], Near(glm::vec3(-0.5f, 0.5f, -0.5f)));
  EXPECT_THAT(cube.points[20], Near(glm::vec3(-0.5f, -0.5f, -0.5f)));
  EXPECT_THAT(cube.points[21], Near(glm::vec3(-0.5f, -0.5f, 0.5f)));
  // Each quad splits on its diagonal from point 0 to point 2 into (0, 1, 2) and (2, 3, 0).
  EXPECT_THAT(std::vector<std::uint32_t>(cube.corners.begin(), cube.corners.begin() + 6),
              testing::ElementsAre(0, 1, 2, 2, 3, 0));
  // Merging the 24 points leaves the 8 box corners.
  EXPECT_EQ(MergeVertices(Corners(cube)).vertices.size(), 8u);
}

TEST(ConstruitCube, OnlyTheTopPartGivesOneQuadFacingUp) {
  // With sizes 2, 4 and 6 the top sits at y = 4/2 = 2, and its first corner is (−2/2, 2, −6/2) =
  // (−1, 2, −3).
  const BuiltTriangles top = ConstruitCube({2, 4, 6, cpTop});
  const IndexedTriangles merged = MergeVertices(Corners(top));
  EXPECT_EQ(merged.vertices.size(), 4u);
  ASSERT_EQ(top.TriangleCount(), 2u);
  for (const glm::vec3& p : top.points) EXPECT_FLOAT_EQ(p.y, 2.f);
  EXPECT_THAT(top.points[0], Near(glm::vec3(-1, 2, -3)));
  // A positive y in the cross product means the triangle winds counterclockwise seen from above.
  for (std::size_t t = 0; t < 2; ++t) EXPECT_GT(FaceCross(top, t).y, 0.f);
}

TEST(ConstruitCube, EveryFaceLooksOutwards) {
  const BuiltTriangles cube = ConstruitCube({1, 2, 3});
  for (std::size_t t = 0; t < cube.TriangleCount(); ++t) {
    const glm::vec3 centre = (Corner(cube, t, 0) + Corner(cube, t, 1) + Corner(cube, t, 2)) / 3.f;
    // For a box centred on the origin, each face's outward direction points the same way as its
    // triangles' centres, so a positive dot product means the face looks out.
    EXPECT_GT(glm::dot(FaceCross(cube, t), centre), 0.f) << "triangle " << t;
  }
}

// --- Sphere
// ---------------------------------------------------------------------------------------

struct SphereCase {
  std::string name;
  SphereParams params;
  // Expected TriangleCount.
  std::size_t triangles;
  // Expected size of points, cap centres and rims included.
  std::size_t points;
  // Leading points to compare; it may be empty.
  std::vector<glm::vec3> firstPoints;
};

void PrintTo(const SphereCase& c, std::ostream* out) {
  *out << c.name;
}

class SphereLayout : public testing::TestWithParam<SphereCase> {};

TEST_P(SphereLayout, CountsAndFirstPointsFollowTheFormulas) {
  const SphereCase& c = GetParam();
  const BuiltTriangles sphere = ConstruitSphere(c.params);
  // A cap adds slices triangles and slices + 2 points, centre first. A top cap comes before the
  // body and a bottom cap after it: FlatTopCap has 6 cap triangles and 1 + 7 cap points before its
  // 7 × 3 × 2 body points, and its rim starts at 45° and steps by (225 − 45)/6 = 30°.
  EXPECT_EQ(sphere.TriangleCount(), c.triangles);
  EXPECT_EQ(sphere.points.size(), c.points);
  for (std::size_t i = 0; i < c.firstPoints.size(); ++i)
    EXPECT_THAT(sphere.points[i], Near(c.firstPoints[i])) << "point " << i;
  // Only cap centres may lie off the unit sphere.
  for (const glm::vec3& p : sphere.points) {
    // Off the sphere means x and z are both zero, the axis where cap centres sit; a flat cap at
    // 30° is centred at (0, sin 30° = 0.5, 0).
    if (std::abs(glm::length(p) - 1) > kEps) {
      EXPECT_THAT(glm::vec2(p.x, p.z), Near(glm::vec2(0)));
    }
  }
}

// Default sphere: each of 16 stacks is a row of 17 columns with an upper and a lower point, the
// last column at the first one's longitude. That gives 16 × 17 × 2 = 544 points and 2 triangles
// per slice and stack, 512. The first points are (90, 0) and (90 − 180/16 = 78.75, 0), then the
// next column at 360/16 = 22.5°.
INSTANTIATE_TEST_SUITE_P(
    Builders, SphereLayout,
    testing::Values(
        SphereCase{"Default",
                   {},
                   16 * 16 * 2,
                   16 * 17 * 2,
                   {SpherePoint(90, 0), SpherePoint(78.75, 0), SpherePoint(90, 22.5),
                    SpherePoint(78.75, 22.5)}},
        SphereCase{
            "Octahedron",
            {.slices = 4, .stacks = 2},
            4 * 2 * 2,
            5 * 2 * 2,
            {SpherePoint(90, 0), SpherePoint(0, 0), SpherePoint(90, 90), SpherePoint(0, 90)}},
        SphereCase{"FlatTopCap",
                   {.slices = 6,
                    .stacks = 3,
                    .top = 30,
                    .start = 45,
                    .stop = 225,
                    .topCap = CapType::ctFlat},
                   6 + 6 * 3 * 2,
                   1 + 7 + 7 * 3 * 2,
                   {glm::vec3(0, 0.5f, 0), SpherePoint(30, 45), SpherePoint(30, 75)}},
        SphereCase{"CentreBottomCapLast",
                   {.slices = 8, .stacks = 1, .bottom = -20, .bottomCap = CapType::ctCenter},
                   8 * 2 + 8,
                   9 * 2 + 1 + 9,
                   {SpherePoint(90, 0), SpherePoint(-20, 0)}},
        SphereCase{
            "CapsIgnoredAtThePoles",
            {.slices = 5, .stacks = 2, .topCap = CapType::ctFlat, .bottomCap = CapType::ctCenter},
            5 * 2 * 2,
            6 * 2 * 2,
            {}}),
    [](const testing::TestParamInfo<SphereCase>& test) { return test.param.name; });

TEST(ConstruitSphere, BottomCapRunsFromStopToStartAroundItsCentre) {
  const BuiltTriangles sphere =
      ConstruitSphere({.slices = 8, .stacks = 1, .bottom = -20, .bottomCap = CapType::ctFlat});
  // One stack of 9 columns × 2 points comes first, so the bottom cap's centre is point 18.
  const std::size_t centre = 9 * 2;
  EXPECT_THAT(sphere.points[centre], Near(glm::vec3(0, std::sin(-20 * std::numbers::pi / 180), 0)));
  // The rim starts at stop (360°) and steps back by 360/8 = 45°.
  EXPECT_THAT(sphere.points[centre + 1], Near(SpherePoint(-20, 360)));
  EXPECT_THAT(sphere.points[centre + 2], Near(SpherePoint(-20, 315)));
  const std::size_t firstCapTriangle = 8 * 2;
  EXPECT_THAT(std::vector<std::uint32_t>(sphere.corners.begin() + 3 * firstCapTriangle,
                                         sphere.corners.begin() + 3 * firstCapTriangle + 3),
              testing::ElementsAre(centre, centre + 1, centre + 2));
  // Stepping backwards winds the fan clockwise seen from above, so the cap faces down.
  EXPECT_LT(FaceCross(sphere, firstCapTriangle).y, 0.f);
}

TEST(ConstruitSphere, BodyTrianglesFollowTheCornerOrder) {
  // The quad between columns 0 and 1 splits on the diagonal from the previous upper point to the
  // current lower one, giving (0, 3, 2) and then (3, 0, 1).
  const BuiltTriangles sphere = ConstruitSphere({.slices = 4, .stacks = 2});
  // Column 1 of the first row: upper 2, lower 3; previous column upper 0, lower 1.
  EXPECT_THAT(std::vector<std::uint32_t>(sphere.corners.begin(), sphere.corners.begin() + 6),
              testing::ElementsAre(0, 3, 2, 3, 0, 1));
}

TEST(ConstruitSphere, HostileDivisionCountsAreBounded) {
  // Slices are clamped to kMaxShapeDivisions, so one stack gives twice that many triangles.
  const BuiltTriangles huge = ConstruitSphere({.slices = 2'000'000'000, .stacks = 1});
  EXPECT_EQ(huge.TriangleCount(), static_cast<std::size_t>(kMaxShapeDivisions) * 2);
  // Counts below one are raised to one, so zero slices and −5 stacks still give one quad.
  const BuiltTriangles none = ConstruitSphere({.slices = 0, .stacks = -5});
  EXPECT_EQ(none.TriangleCount(), 2u);  // one slice, one stack
}

// --- Cylinder and cone ---------------------------------------------------------------------------

TEST(ConstruitCylindre, DefaultCylinderHasSidesThenBottomThenTop) {
  // Default: 16 slices and 4 stacks on a cylinder of radius 0.5 and height 1. The sides take 4 ×
  // 17 × 2 points, and each cap takes a centre plus 17 rim points, 18 in all, with 16 fan
  // triangles.
  const BuiltTriangles cylinder = ConstruitCylindre({});
  ASSERT_EQ(cylinder.TriangleCount(), 4u * 16 * 2 + 16 + 16);
  ASSERT_EQ(cylinder.points.size(), 4u * 17 * 2 + 18 + 18);
  EXPECT_THAT(cylinder.points[0], Near(glm::vec3(0, 0.5f, 0.5f)));
  // Stacks run down from y = 0.5 in steps of 1/4, so the first column's lower point is at y =
  // 0.25.
  EXPECT_THAT(cylinder.points[1], Near(glm::vec3(0, 0.25f, 0.5f)));
  EXPECT_THAT(cylinder.points[2], Near(glm::vec3(0.5f * std::sin(glm::radians(22.5f)), 0.5f,
                                                 0.5f * std::cos(glm::radians(22.5f)))));
  // The bottom cap follows the 136 side points, and the top cap follows the bottom's 18.
  const std::size_t bottom = 4 * 17 * 2, top = bottom + 18;
  EXPECT_THAT(cylinder.points[bottom], Near(glm::vec3(0, -0.5f, 0)));
  EXPECT_THAT(cylinder.points[bottom + 1], Near(glm::vec3(0, -0.5f, 0.5f)));
  // The bottom rim turns towards −x, the opposite way from the sides.
  EXPECT_THAT(cylinder.points[bottom + 2],
              Near(glm::vec3(-0.5f * std::sin(glm::radians(22.5f)), -0.5f,
                             0.5f * std::cos(glm::radians(22.5f)))));
  EXPECT_THAT(cylinder.points[top], Near(glm::vec3(0, 0.5f, 0)));
  // The top fan lists (centre, new, previous).
  const std::size_t topTriangle = 4 * 16 * 2 + 16;
  EXPECT_THAT(std::vector<std::uint32_t>(cylinder.corners.begin() + 3 * topTriangle,
                                         cylinder.corners.begin() + 3 * topTriangle + 3),
              testing::ElementsAre(top, top + 2, top + 1));
}

TEST(ConstruitCylindre, RadiiStepFromTopToBottom) {
  // Top radius 1 and bottom radius 3 over a height of 2 in two stacks: each stack drops y by 1 and
  // widens the radius by 1.
  const BuiltTriangles frustum = ConstruitCylindre(
      {.topRadius = 1, .bottomRadius = 3, .height = 2, .slices = 4, .stacks = 2, .parts = cySides});
  ASSERT_EQ(frustum.TriangleCount(), 2u * 4 * 2);
  EXPECT_THAT(frustum.points[0], Near(glm::vec3(0, 1, 1)));
  EXPECT_THAT(frustum.points[1], Near(glm::vec3(0, 0, 2)));
  // A row holds 5 columns × 2 points, so the second row begins at point 10.
  EXPECT_THAT(frustum.points[10], Near(glm::vec3(0, 0, 2)));  // second row starts where it left
  EXPECT_THAT(frustum.points[11], Near(glm::vec3(0, -1, 3)));
}

TEST(ConstruitCone, ApexRowGivesZeroAreaTrianglesAndThereIsNoTop) {
  // 4 × 16 × 2 side triangles plus 16 for the bottom; a zero top radius makes the top row meet at
  // the apex.
  const BuiltTriangles cone = ConstruitCone({});
  EXPECT_EQ(cone.TriangleCount(), 4u * 16 * 2 + 16);
  // Each of the 16 quads in the apex row has two apex corners, so one of its two triangles has no
  // area.
  EXPECT_EQ(ZeroAreaTriangles(cone), 16);
  EXPECT_THAT(cone.points[0], Near(glm::vec3(0, 0.5f, 0)));
  const Box box = BoundsOf(cone);
  EXPECT_THAT(box.min, Near(glm::vec3(-0.5f, -0.5f, -0.5f)));
  EXPECT_THAT(box.max, Near(glm::vec3(0.5f, 0.5f, 0.5f)));
  // parts is a bit set: coBottom alone gives only the 16 bottom triangles, and 0 gives an empty
  // shape.
  EXPECT_EQ(ConstruitCone({.parts = coBottom}).TriangleCount(), 16u);
  EXPECT_EQ(ConstruitCone({.parts = 0}).TriangleCount(), 0u);
}

// --- Flat shapes ---------------------------------------------------------------------------------

TEST(ConstruitPlan, SingleQuadIsTwoTrianglesFacingPlusZ) {
  // A 4 × 2 plane centred on the origin in z = 0, its points running counterclockwise from the top
  // right corner.
  const BuiltTriangles plane = ConstruitPlan({.width = 4, .height = 2});
  ASSERT_EQ(plane.points.size(), 4u);
  EXPECT_THAT(plane.points,
              testing::ElementsAre(Near(glm::vec3(2, 1, 0)), Near(glm::vec3(-2, 1, 0)),
                                   Near(glm::vec3(-2, -1, 0)), Near(glm::vec3(2, -1, 0))));
  // The two triangles share the diagonal from point 2 to point 0.
  EXPECT_THAT(plane.corners, testing::ElementsAre(1, 2, 0, 0, 2, 3));
  for (std::size_t t = 0; t < 2; ++t) EXPECT_GT(FaceCross(plane, t).z, 0.f);
}

TEST(ConstruitPlan, TiledGridRunsRowByRowFromTheBottom) {
  // Two tiles across and three up on a 2 × 3 plane make 1 × 1 tiles; each of the 3 rows is a strip
  // of 3 columns with an upper and a lower point, 18 points in all.
  const BuiltTriangles plane = ConstruitPlan(
      {.width = 2, .height = 3, .xTiles = 2, .yTiles = 3, .style = PlaneStyle::psTileTexture});
  ASSERT_EQ(plane.TriangleCount(), 12u);
  EXPECT_EQ(plane.points.size(), 3u * 3 * 2);
  // The bottom row comes first, from y = −1.5 to −0.5, and each column lists its upper point
  // before its lower one.
  EXPECT_THAT(plane.points[0], Near(glm::vec3(-1, -0.5f, 0)));
  EXPECT_THAT(plane.points[1], Near(glm::vec3(-1, -1.5f, 0)));
  EXPECT_THAT(plane.points[2], Near(glm::vec3(0, -0.5f, 0)));
  // The last point is the lower point of the top row's rightmost column, at y = 1.5 − 1 = 0.5.
  EXPECT_THAT(plane.points.back(), Near(glm::vec3(1, 0.5f, 0)));
  for (std::size_t t = 0; t < plane.TriangleCount(); ++t) EXPECT_GT(FaceCross(plane, t).z, 0.f);
  const Box box = BoundsOf(plane);
  EXPECT_THAT(box.min, Near(glm::vec3(-1, -1.5f, 0)));
  EXPECT_THAT(box.max, Near(glm::vec3(1, 1.5f, 0)));
}

TEST(ConstruitDisque, RingsRunInwardAndAnglesFromSweepDown) {
  // Default disk: outer radius 0.5, 16 slices and 2 loops, each loop a row of 17 columns with an
  // outer and an inner point, running from the rim to the centre.
  const BuiltTriangles disk = ConstruitDisque({});
  ASSERT_EQ(disk.TriangleCount(), 2u * 16 * 2);
  EXPECT_THAT(disk.points[0], Near(glm::vec3(0.5f, 0, 0)));
  EXPECT_THAT(disk.points[1], Near(glm::vec3(0.25f, 0, 0)));
  // Angles fall from the end of the sweep: the first column is at 360° and the next at 360 − 22.5
  // = 337.5°.
  EXPECT_THAT(disk.points[2], Near(glm::vec3(0.5f * std::cos(glm::radians(337.5f)),
                                             0.5f * std::sin(glm::radians(337.5f)), 0)));
  // Point 35 is the inner point of the second loop's first column, which lies on the centre.
  EXPECT_THAT(disk.points[17 * 2 + 1], Near(glm::vec3(0)));
  EXPECT_EQ(ZeroAreaTriangles(disk), 16);  // the innermost ring collapses on the centre
  // GE instead of GT because the 16 collapsed triangles have a zero cross product.
  for (std::size_t t = 0; t < disk.TriangleCount(); ++t) EXPECT_GE(FaceCross(disk, t).z, 0.f);
}

TEST(ConstruitDisque, PartialAnnulusUsesTheGivenAngles) {
  // A quarter annulus from 0° to 90° in 3 slices and one loop: 6 triangles, starting at 90° on the
  // outer radius, (0, 2, 0), and ending at 0° on the inner one, (1, 0, 0).
  const BuiltTriangles disk = ConstruitDisque({.outerRadius = 2,
                                               .innerRadius = 1,
                                               .slices = 3,
                                               .loops = 1,
                                               .startAngle = 0,
                                               .sweepAngle = 90});
  ASSERT_EQ(disk.TriangleCount(), 6u);
  EXPECT_THAT(disk.points[0], Near(glm::vec3(0, 2, 0)));
  EXPECT_THAT(disk.points[1], Near(glm::vec3(0, 1, 0)));
  EXPECT_THAT(disk.points.back(), Near(glm::vec3(1, 0, 0)));
  for (std::size_t t = 0; t < disk.TriangleCount(); ++t) EXPECT_GT(FaceCross(disk, t).z, 0.f);
}

// --- Dodecahedron, torus, teapot
// ------------------------------------------------------------------

TEST(ConstruitDodecaedre, TwelvePentagonsOnTheCircumsphere) {
  const BuiltTriangles dodecahedron = ConstruitDodecaedre();
  // Each of the 12 pentagons has its own five points and is split into three triangles.
  EXPECT_EQ(dodecahedron.points.size(), 60u);
  EXPECT_EQ(dodecahedron.TriangleCount(), 36u);
  // Every corner lies 0.3√3 ≈ 0.52 from the centre, and merging the 60 points leaves 20 distinct
  // corners.
  const float circumradius = 0.3f * std::sqrt(3.f);
  for (const glm::vec3& p : dodecahedron.points) EXPECT_NEAR(glm::length(p), circumradius, kEps);
  EXPECT_EQ(MergeVertices(Corners(dodecahedron)).vertices.size(), 20u);
  EXPECT_EQ(ZeroAreaTriangles(dodecahedron), 0);
  // Each pentagon is flat.
  for (std::size_t face = 0; face < 12; ++face) {
    // Triangles 3f to 3f + 2 make up pentagon f, so their normals must agree.
    const glm::vec3 n = glm::normalize(FaceCross(dodecahedron, 3 * face));
    for (int k = 1; k < 3; ++k)
      EXPECT_THAT(glm::normalize(FaceCross(dodecahedron, 3 * face + k)), Near(n));
  }
}

TEST(ConstruitTore, RingOfTubesAroundZ) {
  // 0.4 to the tube centre, a tube radius of 0.1, 25 divisions around the axis and 15 around the
  // tube, so 25 × 15 × 2 triangles.
  const TorusParams params{0.4f, 0.1f, 25, 15};
  const BuiltTriangles torus = ConstruitTore(params);
  EXPECT_EQ(torus.TriangleCount(), 25u * 15 * 2);
  const Box box = BoundsOf(torus);
  // The furthest reach along x is 0.4 + 0.1 = 0.5.
  EXPECT_NEAR(box.max.x, 0.5f, kEps);
  EXPECT_LE(box.max.y, 0.5f + kEps);
  EXPECT_GE(box.min.y, -0.5f - kEps);
  EXPECT_NEAR(box.max.z, 0.1f, 2e-3f);  // 15 sides miss the top of the tube by a little
  EXPECT_GE(box.min.z, -0.1f - kEps);
  for (const glm::vec3& p : torus.points) {
    const float fromAxis = std::hypot(p.x, p.y);
    // Every point lies on the tube: its distance from the circle of radius 0.4 around z equals the
    // tube radius.
    EXPECT_NEAR(std::hypot(fromAxis - 0.4f, p.z), 0.1f, kEps);
  }
  // The tube's section area πr² times the path length 2πR gives 2π² × 0.4 × 0.01 ≈ 0.079; the
  // faceted surface differs a little, hence the 5% allowance.
  const double exact = 2 * std::numbers::pi * std::numbers::pi * 0.4 * 0.1 * 0.1;
  EXPECT_NEAR(SignedVolume(torus), exact, exact * 0.05);
}

TEST(ConstruitTeapot, FillsItsBoxWithoutBeingABox) {
  const BuiltTriangles teapot = ConstruitTeapot();
  // A box would need only 12 triangles; more than 1000 rules that out.
  ASSERT_GT(teapot.TriangleCount(), 1000u);
  const Box box = BoundsOf(teapot);
  // The shape spans exactly 1.1 in x and 0.5 in y, while z stays within ±0.35.
  EXPECT_NEAR(box.min.x, -0.55f, kEps);
  EXPECT_NEAR(box.max.x, 0.55f, kEps);
  EXPECT_NEAR(box.min.y, -0.25f, kEps);
  EXPECT_NEAR(box.max.y, 0.25f, kEps);
  EXPECT_GE(box.min.z, -0.35f);
  EXPECT_LE(box.max.z, 0.35f);
  EXPECT_GT(box.max.z, 0.3f);
  // A round body: well under the volume of its box, well over a thin shell.
  const double volume = SignedVolume(teapot);
  // The box is 1.1 × 0.5 × 0.7 = 0.385, so the volume must lie between 0.0385 and 0.1925.
  EXPECT_GT(volume, 0.1 * 1.1 * 0.5 * 0.7);
  EXPECT_LT(volume, 0.5 * 1.1 * 0.5 * 0.7);
  // Mirror-symmetric in z, the spout tip high on +x, the handle on -x.
  EXPECT_NEAR(box.min.z, -box.max.z, kEps);
  for (const glm::vec3& p : teapot.points) {
    if (p.x > 0.54f) {
      EXPECT_GT(p.y, 0.f);
    }
  }
  // Unlike the cone and the disk, the teapot may have no degenerate triangle.
  EXPECT_EQ(ZeroAreaTriangles(teapot), 0);
}

}  // namespace
}  // namespace zelmor
