/*
 * Tests the mesh optimisation steps on hand-made data and on meshes from the shape builders. The
 * steps are welding repeated positions into indexed triangles, averaging vertex normals, expanding
 * and building triangle strips, and turning built shapes into drawable meshes whose normals follow
 * a crease angle. Stripify runs over a parameter table. For every case it must return each input
 * triangle once with its winding and meet a minimum number of triangles per run.
 */
#include "scene/mesh_optimize.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "scene/shape_builders.h"

namespace zelmor {
namespace {

using Triangle = std::array<std::uint32_t, 3>;

// Matches a vector lying within 1e-5 of expected by Euclidean distance.
MATCHER_P(Near, expected, "") {
  return glm::length(arg - expected) < 1e-5f;
}

// Rotated so that the smallest index comes first: equal for equal triangles of equal winding.
Triangle Canonical(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  // Example: (5, 2, 7) becomes (2, 7, 5), a rotation, so the winding is kept and a reversed
  // triangle stays distinct.
  if (b < a && b <= c) return {b, c, a};
  if (c < a && c < b) return {c, a, b};
  return {a, b, c};
}

// Turns a flat index list into canonical triangles and sorts them, so two lists compare equal when
// they hold the same triangles, with the same windings and repeats; a trailing partial triangle is
// skipped.
std::vector<Triangle> SortedTriangles(const std::vector<std::uint32_t>& flat) {
  std::vector<Triangle> out;
  for (std::size_t i = 0; i + 2 < flat.size(); i += 3)
    out.push_back(Canonical(flat[i], flat[i + 1], flat[i + 2]));
  std::sort(out.begin(), out.end());
  return out;
}

// --- Merging and normals -------------------------------------------------------------------------

TEST(MergeVertices, KeepsFirstOccurrenceOrderAndFoldsNegativeZero) {
  const glm::vec3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0);
  // The seventh point is c written with negative zeros and must merge into c, just as the repeats
  // of b, c and d merge.
  const IndexedTriangles merged = MergeVertices({a, b, c, c, b, d, glm::vec3(-0.f, 1, -0.f), d, b});
  EXPECT_THAT(merged.vertices, testing::ElementsAre(a, b, c, d));
  // Each triangle indexes the merged list in order of first appearance.
  EXPECT_THAT(merged.triangles, testing::ElementsAre(0, 1, 2, 2, 1, 3, 2, 3, 1));
}

TEST(VertexNormals, CubeCornersCountEachUseOfAFace) {
  // The cube's 36 corners weld to its 8 distinct positions, giving 12 triangles.
  const IndexedTriangles cube = MergeVertices(Corners(ConstruitCube({})));
  ASSERT_EQ(cube.vertices.size(), 8u);
  ASSERT_EQ(cube.triangles.size(), 36u);
  const std::vector<glm::vec3> normals = VertexNormals(cube);
  const auto normalAt = [&](glm::vec3 p) {
    // Looks up a corner by its exact position; the cube is centred at the origin with corners at
    // plus or minus 0.5.
    const auto it = std::find(cube.vertices.begin(), cube.vertices.end(), p);
    return normals[static_cast<std::size_t>(it - cube.vertices.begin())];
  };
  EXPECT_THAT(normalAt({0.5f, 0.5f, 0.5f}), Near(glm::normalize(glm::vec3(1, 1, 1))));
  // Both front triangles use this corner, only one of the left and one of the bottom.
  EXPECT_THAT(normalAt({-0.5f, -0.5f, 0.5f}), Near(glm::normalize(glm::vec3(-1, -1, 2))));
}

TEST(VertexNormals, ZeroAreaAndCancellingTrianglesFallBack) {
  IndexedTriangles mesh;
  mesh.vertices = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 2, 0},
                   {0, 3, 0}, {5, 5, 5}, {6, 5, 5}, {5, 6, 5}};
  mesh.triangles = {0, 1, 2,   // facing +x
                    0, 3, 4,   // collinear: adds nothing
                    5, 6, 7,   // facing +z
                    5, 7, 6};  // its back: the sum vanishes
  const std::vector<glm::vec3> normals = VertexNormals(mesh);
  ASSERT_EQ(normals.size(), 8u);
  EXPECT_THAT(normals[0], Near(glm::vec3(1, 0, 0)));
  EXPECT_THAT(normals[3], Near(glm::vec3(0, 0, 1)));  // no usable triangle
  EXPECT_THAT(normals[5], Near(glm::vec3(0, 0, 1)));  // the first triangle decides
  // Index 8 lies past the eight vertices, so the normal computation must throw std::out_of_range.
  mesh.triangles.push_back(8);
  mesh.triangles.push_back(0);
  mesh.triangles.push_back(1);
  EXPECT_THROW(VertexNormals(mesh), std::out_of_range);
}

TEST(Corners, ListsPositionsThreePerTriangleAndRejectsBadIndices) {
  BuiltTriangles built;
  built.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  built.corners = {2, 1, 0, 0};  // a trailing partial triangle is ignored
  EXPECT_THAT(Corners(built),
              testing::ElementsAre(glm::vec3(0, 1, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, 0)));
  built.corners = {0, 1, 3};
  EXPECT_THROW(Corners(built), std::out_of_range);
}

// --- Strips
// ---------------------------------------------------------------------------------------

TEST(StripToTriangles, AlternatesTheWinding) {
  // Every odd triangle swaps its first two indices: (0,1,2), then (2,1,3) instead of (1,2,3), then
  // (2,3,4), so all face the same way.
  EXPECT_THAT(StripToTriangles({0, 1, 2, 3, 4}), testing::ElementsAre(0, 1, 2, 2, 1, 3, 2, 3, 4));
  // Fewer than three indices form no triangle.
  EXPECT_TRUE(StripToTriangles({0, 1}).empty());
}

// A w x h grid of quads, each split along a random diagonal, some cells wound the other way, the
// triangles shuffled.
std::vector<std::uint32_t> RandomGrid(int w, int h, unsigned seed, double flipped) {
  std::mt19937 random(seed);
  std::bernoulli_distribution diagonal(0.5), flip(flipped);
  std::vector<Triangle> triangles;
  // Vertices run row by row, w + 1 per row, so at(x, y) is y * (w + 1) + x; for w = 12, at(1, 1)
  // is 14.
  const auto at = [w](int x, int y) { return static_cast<std::uint32_t>(y * (w + 1) + x); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The cell's corners in order around it: a at (x, y), b to its right, c diagonally opposite,
      // and d above a.
      const std::uint32_t a = at(x, y), b = at(x + 1, y), c = at(x + 1, y + 1), d = at(x, y + 1);
      Triangle t1{a, b, c}, t2{a, c, d};
      // Half of the cells are split along b-d instead of a-c.
      if (diagonal(random)) t1 = {a, b, d}, t2 = {b, c, d};
      // Swapping the last two corners reverses both triangles of the cell.
      if (flip(random)) std::swap(t1[1], t1[2]), std::swap(t2[1], t2[2]);
      triangles.push_back(t1);
      triangles.push_back(t2);
    }
  // The same engine does the shuffle, so one seed fixes the whole grid.
  std::shuffle(triangles.begin(), triangles.end(), random);
  std::vector<std::uint32_t> flat;
  for (const Triangle& t : triangles) flat.insert(flat.end(), t.begin(), t.end());
  return flat;
}

std::vector<std::uint32_t> MergedTrianglesOf(const BuiltTriangles& built) {
  return MergeVertices(Corners(built)).triangles;
}

// Every cell is split along the same diagonal with the same winding, in row order.
std::vector<std::uint32_t> RegularGrid(int w, int h) {
  std::vector<std::uint32_t> flat;
  const auto at = [w](int x, int y) { return static_cast<std::uint32_t>(y * (w + 1) + x); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      flat.insert(flat.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y), at(x + 1, y + 1),
                               at(x, y + 1)});
  return flat;
}

struct StripCase {
  std::string name;
  std::function<std::vector<std::uint32_t>()> triangles;
  double minTrianglesPerRun;  // triangles over strips plus loose triangles
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const StripCase& c, std::ostream* out) {
  *out << c.name;
}

class StripifyTable : public testing::TestWithParam<StripCase> {};

TEST_P(StripifyTable, KeepsEveryTriangleOnceWithItsWinding) {
  const std::vector<std::uint32_t> input = GetParam().triangles();
  const Strips strips = Stripify(input);
  // Loose triangles come as a flat list, so its length must be a whole number of triangles.
  ASSERT_EQ(strips.looseTriangles.size() % 3, 0u);
  std::vector<std::uint32_t> output = strips.looseTriangles;
  for (const auto& strip : strips.strips) {
    // Fewer than four indices would be a single triangle, and that belongs among the loose ones.
    EXPECT_GE(strip.size(), 4u) << "a strip of one triangle";
    const std::vector<std::uint32_t> triangles = StripToTriangles(strip);
    for (std::size_t i = 0; i < triangles.size(); i += 3)
      EXPECT_FALSE(triangles[i] == triangles[i + 1] || triangles[i + 1] == triangles[i + 2] ||
                   triangles[i] == triangles[i + 2])
          << "a strip holds a degenerate triangle";
    output.insert(output.end(), triangles.begin(), triangles.end());
  }
  // The canonical sort checks that no triangle is lost, added or duplicated and that no winding
  // flips.
  EXPECT_EQ(SortedTriangles(output), SortedTriangles(input));
  const double runs = static_cast<double>(strips.strips.size() + strips.looseTriangles.size() / 3);
  // Skipped for empty input, where runs is zero.
  if (!input.empty()) {
    // Example: the cube's 12 triangles must fit in at most 6 runs to meet its bound of 2.
    EXPECT_GE(static_cast<double>(input.size() / 3) / runs, GetParam().minTrianglesPerRun);
  }
}

// Test names come from StripCase::name. SharedEdgeFan puts four triangles on edge 0-1 and ends
// with the degenerate (3, 3, 1); strips may not hold it, so it must come back as a loose triangle.
INSTANTIATE_TEST_SUITE_P(
    Meshes, StripifyTable,
    testing::Values(
        StripCase{"Empty", [] { return std::vector<std::uint32_t>{}; }, 0},
        StripCase{"OneTriangle",
                  [] {
                    // A single triangle can only come back loose, which makes exactly one run.
                    return std::vector<std::uint32_t>{4, 2, 9};
                  },
                  1},
        StripCase{"Cube", [] { return MergedTrianglesOf(ConstruitCube({})); }, 2},
        StripCase{"Sphere", [] { return MergedTrianglesOf(ConstruitSphere({})); }, 8},
        StripCase{"ConeWithDegenerateApex", [] { return MergedTrianglesOf(ConstruitCone({})); }, 4},
        StripCase{"Torus", [] { return MergedTrianglesOf(ConstruitTore({})); }, 8},
        StripCase{"Teapot", [] { return MergedTrianglesOf(ConstruitTeapot()); }, 8},
        StripCase{"RegularGrid", [] { return RegularGrid(16, 16); }, 8},
        StripCase{"RandomGrid", [] { return RandomGrid(12, 9, 1, 0); }, 2.5},
        StripCase{"RandomGridMixedWinding", [] { return RandomGrid(10, 10, 2, 0.3); }, 1.5},
        StripCase{"RandomGridSmall", [] { return RandomGrid(3, 2, 3, 0.5); }, 1},
        StripCase{
            "SharedEdgeFan",
            [] { return std::vector<std::uint32_t>{0, 1, 2, 1, 0, 3, 1, 0, 4, 0, 1, 5, 3, 3, 1}; },
            1}),
    [](const testing::TestParamInfo<StripCase>& test) { return test.param.name; });

// --- Drawing meshes
// -------------------------------------------------------------------------------

glm::vec3 FaceNormal(const ShapeMesh& mesh, std::size_t t) {
  // t is an offset into indices, a multiple of 3, not a triangle number.
  const glm::vec3 a = mesh.positions[mesh.indices[t]], b = mesh.positions[mesh.indices[t + 1]],
                  c = mesh.positions[mesh.indices[t + 2]];
  return glm::normalize(glm::cross(b - a, c - a));
}

TEST(ToShapeMesh, CubeHasFlatFaces) {
  // At the default crease angle the cube keeps four corners per face, 24 in all, and each corner
  // carries its face's normal.
  const ShapeMesh cube = ToShapeMesh(ConstruitCube({}));
  EXPECT_EQ(cube.positions.size(), 24u);
  ASSERT_EQ(cube.normals.size(), 24u);
  ASSERT_EQ(cube.indices.size(), 36u);
  for (std::size_t t = 0; t < cube.indices.size(); t += 3)
    for (int k = 0; k < 3; ++k)
      EXPECT_THAT(cube.normals[cube.indices[t + k]], Near(FaceNormal(cube, t)));
}

TEST(ToShapeMesh, WideCreaseSmoothsTheCubeEvenly) {
  // Each face weighs by its angle at the corner, however it is split into triangles.
  const ShapeMesh cube = ToShapeMesh(ConstruitCube({}), 180);
  // With a 180 degree crease all faces join and weld back to the 8 corners, whose normals then
  // point away from the centre.
  ASSERT_EQ(cube.positions.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_THAT(cube.normals[i], Near(glm::normalize(cube.positions[i])));
}

TEST(ToShapeMesh, SphereIsSmoothAndWeldedAtSeamAndPoles) {
  const ShapeMesh sphere = ToShapeMesh(ConstruitSphere({}));
  // Two pole vertices plus 15 rings of 16 each, with the seam welded rather than doubled.
  EXPECT_EQ(sphere.positions.size(), 2u + 15 * 16);
  EXPECT_EQ(sphere.indices.size(), 3u * (16 * 16 * 2 - 2 * 16));  // pole triangles have no area
  // A cosine above 0.99 keeps every normal within about 8 degrees of the radial direction.
  for (std::size_t i = 0; i < sphere.positions.size(); ++i)
    EXPECT_GT(glm::dot(sphere.normals[i], glm::normalize(sphere.positions[i])), 0.99f);
}

TEST(ToShapeMesh, CylinderKeepsItsRimsSharp) {
  const ShapeMesh cylinder = ToShapeMesh(ConstruitCylindre({}));
  // Side and cap vertices stay separate at the rims, so positions there are duplicated.
  EXPECT_EQ(cylinder.positions.size(), 5u * 16 + 2 * (16 + 1));
  for (std::size_t i = 0; i < cylinder.positions.size(); ++i) {
    const glm::vec3 p = cylinder.positions[i], n = cylinder.normals[i];
    // Cap normals point straight up or down by the sign of y, and side normals point outward in
    // the x-z plane.
    const glm::vec3 expected = std::abs(n.y) > 0.5f ? glm::vec3(0, p.y > 0 ? 1 : -1, 0)
                                                    : glm::normalize(glm::vec3(p.x, 0, p.z));
    EXPECT_THAT(n, Near(expected)) << "at " << p.x << " " << p.y << " " << p.z;
  }
}

TEST(ToShapeMesh, DropsZeroAreaTriangles) {
  const ShapeMesh cone = ToShapeMesh(ConstruitCone({}));
  EXPECT_EQ(cone.indices.size(), 3u * (4 * 16 * 2 + 16 - 16));
  // Every triangle that remains must have a nonzero cross product, so none of them is degenerate.
  for (std::size_t t = 0; t < cone.indices.size(); t += 3)
    EXPECT_GT(glm::length(glm::cross(
                  cone.positions[cone.indices[t + 1]] - cone.positions[cone.indices[t]],
                  cone.positions[cone.indices[t + 2]] - cone.positions[cone.indices[t]])),
              0.f);
}

TEST(ToShapeMesh, NormalsFaceTheWayTheTrianglesDo) {
  for (const BuiltTriangles& built :
       {ConstruitTeapot(), ConstruitTore({}), ConstruitDodecaedre(), ConstruitDisque({})}) {
    const ShapeMesh mesh = ToShapeMesh(built);
    ASSERT_FALSE(mesh.indices.empty());
    // Every corner normal must lie within about 66 degrees of its triangle's face normal, so none
    // points against the winding.
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3)
      for (int k = 0; k < 3; ++k)
        EXPECT_GT(glm::dot(mesh.normals[mesh.indices[t + k]], FaceNormal(mesh, t)), 0.4f);
  }
}

}  // namespace
}  // namespace zelmor
