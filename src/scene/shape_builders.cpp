/*
 * Triangulates each primitive into a BuiltTriangles of points and corner indices. Curved shapes
 * are laid out on a regular grid of angles or heights from Lerp, and SinCosDegrees turns each grid
 * step into coordinates, so equal steps give equal bits. Band stitches two rows into a strip and
 * Fan closes a ring around a centre. Both append their own points as they go and index only those,
 * so a band or fan shares no points with anything built before it. The cube and dodecahedron push
 * fixed corners face by face, while the torus builds one grid of points and wraps its indices so
 * its seams reuse points.
 */
#include "scene/shape_builders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace zelmor {
namespace {

// Clamps a requested count into [lowest, kMaxShapeDivisions]: 0 or a negative count becomes 1 (3
// for the torus), and 5000 becomes 1024. This also keeps every Lerp divisor below nonzero.
int Divisions(int n, int lowest = 1) {
  return std::clamp(n, lowest, kMaxShapeDivisions);
}

struct SinCos {
  double s, c;
};

// Exact values on the axes, so that points meant to coincide (poles, seams at 0 and 360 degrees,
// a ring of radius 0) are bit-for-bit equal and merge.
SinCos SinCosDegrees(double degrees) {
  // fmod keeps the sign of degrees, so -90 stays -90 and is shifted to 270, which then takes the
  // exact {-1, 0} branch; 360 and 720 reduce to 0.
  double r = std::fmod(degrees, 360.0);
  if (r < 0) r += 360.0;
  if (r == 0) return {0, 1};
  if (r == 90) return {1, 0};
  if (r == 180) return {0, -1};
  if (r == 270) return {-1, 0};
  const double radians = r * std::numbers::pi / 180.0;
  return {std::sin(radians), std::cos(radians)};
}

// Value i of n equal steps from a to b; exactly a at 0 and exactly b at n.
double Lerp(double a, double b, int i, int n) {
  // Weighting both ends avoids error that would build up from repeated steps: Lerp(0, 360, 3, 12)
  // = 1080 / 12 = 90 exactly, so SinCosDegrees takes its exact branch. n must be nonzero, which
  // the clamped counts guarantee.
  return (a * (n - i) + b * i) / n;
}

glm::vec3 Vec(double x, double y, double z) {
  // Coordinates are computed in double and narrowed to float only here.
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

std::uint32_t AddPoint(BuiltTriangles& built, glm::vec3 point) {
  built.points.push_back(point);
  // Index of the point just appended, which later triangles refer to.
  return static_cast<std::uint32_t>(built.points.size() - 1);
}

void AddTriangle(BuiltTriangles& built, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  built.corners.insert(built.corners.end(), {a, b, c});
}

// A band between two rows of points given column by column (upper, lower): each column adds its
// upper then its lower point, and each column after the first closes the cell to its left with
// (previous upper, new lower, new upper) and (new lower, previous upper, previous lower).
class Band {
 public:
  explicit Band(BuiltTriangles& built) : built_(built) {}
  // n + 1 columns give n cells: 2n triangles over 2(n + 1) new points.
  void Column(glm::vec3 upper, glm::vec3 lower) {
    const std::uint32_t u = AddPoint(built_, upper);
    const std::uint32_t l = AddPoint(built_, lower);
    if (started_) {
      AddTriangle(built_, previousUpper_, l, u);
      AddTriangle(built_, l, previousUpper_, previousLower_);
    }
    previousUpper_ = u;
    previousLower_ = l;
    started_ = true;
  }

 private:
  BuiltTriangles& built_;
  // Indices of the previous column's points, meaningful only once started_ is set.
  std::uint32_t previousUpper_ = 0, previousLower_ = 0;
  bool started_ = false;
};

// A fan around a centre point: each ring point after the first adds (centre, previous, new), or
// (centre, new, previous) when reversed.
class Fan {
 public:
  // The centre is appended at construction, so it precedes the ring's points; a ring of n + 1
  // points gives n triangles.
  Fan(BuiltTriangles& built, glm::vec3 centre, bool reversed)
      : built_(built), centre_(AddPoint(built, centre)), reversed_(reversed) {}
  void Point(glm::vec3 point) {
    const std::uint32_t p = AddPoint(built_, point);
    if (started_) {
      // Reversed flips the winding, so the same ring order faces the other way; the cylinder's top
      // fan uses it with the bottom's walk.
      if (reversed_)
        AddTriangle(built_, centre_, p, previous_);
      else
        AddTriangle(built_, centre_, previous_, p);
    }
    previous_ = p;
    started_ = true;
  }

 private:
  BuiltTriangles& built_;
  std::uint32_t centre_;
  bool reversed_;
  std::uint32_t previous_ = 0;
  bool started_ = false;
};

// Unit-sphere point: latitude sets the height y = sin and the ring radius cos, while longitude 0
// points along +z and 90 along +x.
glm::vec3 SpherePoint(double latitude, double longitude) {
  const SinCos phi = SinCosDegrees(latitude);
  const SinCos theta = SinCosDegrees(longitude);
  return Vec(phi.c * theta.s, phi.s, phi.c * theta.c);
}

// Same angle convention as SpherePoint: 0 degrees on +z, 90 on +x.
glm::vec3 RingPoint(double radius, double y, double degrees) {
  const SinCos theta = SinCosDegrees(degrees);
  return Vec(radius * theta.s, y, radius * theta.c);
}

// The cylinder builder shared by cylinders and cones.
BuiltTriangles BuildCylinder(double topRadius, double bottomRadius, double height, int slicesIn,
                             int stacksIn, bool sides, bool bottom, bool top) {
  const int slices = Divisions(slicesIn);
  const int stacks = Divisions(stacksIn);
  const double halfHeight = height / 2;
  BuiltTriangles built;
  if (sides) {
    // Stacks run from the top (y = +height/2, topRadius) down to the bottom, with the radius
    // interpolated linearly per row, so a cone's sides are straight.
    for (int k = 0; k < stacks; ++k) {
      const double upperY = Lerp(halfHeight, -halfHeight, k, stacks);
      const double lowerY = Lerp(halfHeight, -halfHeight, k + 1, stacks);
      const double upperR = Lerp(topRadius, bottomRadius, k, stacks);
      const double lowerR = Lerp(topRadius, bottomRadius, k + 1, stacks);
      Band band(built);
      // j runs to slices inclusive: the last column at 360 degrees gets the same bits as the first
      // at 0, closing the seam with a duplicate column.
      for (int j = 0; j <= slices; ++j) {
        const double theta = Lerp(0, 360, j, slices);
        band.Column(RingPoint(upperR, upperY, theta), RingPoint(lowerR, lowerY, theta));
      }
    }
  }
  if (bottom) {
    Fan fan(built, Vec(0, -halfHeight, 0), false);
    // Walking the ring from 360 down to 0 with (centre, previous, new) faces -y. For example,
    // previous at 90 degrees is (r, 0, 0) from the centre and new at 0 is (0, 0, r), which cross
    // to (0, -r², 0).
    for (int j = slices; j >= 0; --j)
      fan.Point(RingPoint(bottomRadius, -halfHeight, Lerp(0, 360, j, slices)));
  }
  if (top) {
    // Same walk with reversed winding, so the top faces +y.
    Fan fan(built, Vec(0, halfHeight, 0), true);
    for (int j = slices; j >= 0; --j)
      fan.Point(RingPoint(topRadius, halfHeight, Lerp(0, 360, j, slices)));
  }
  return built;
}

}  // namespace

BuiltTriangles ConstruitCube(const CubeParams& params) {
  struct Face {
    std::uint8_t part;
    std::array<glm::vec3, 4> signs;
  };
  // Corner signs per face, counter-clockwise seen from outside: the front's first three,
  // (-1,-1,1), (1,-1,1) and (1,1,1), cross to +z. Multiplied by the half-sizes, they centre the
  // box on the origin.
  static constexpr std::array<Face, 6> kFaces{{
      {cpFront, {{{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}}},
      {cpBack, {{{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}}},
      {cpTop, {{{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}}},
      {cpBottom, {{{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}}},
      {cpRight, {{{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}}},
      {cpLeft, {{{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}}},
  }};
  const glm::vec3 half(params.width / 2, params.height / 2, params.depth / 2);
  BuiltTriangles built;
  for (const Face& face : kFaces) {
    // A face whose bit is clear in parts is skipped, so parts 0 gives an empty result.
    if ((params.parts & face.part) == 0) continue;
    // c0 is the index of the face's first new point; each face gets its own four points and two
    // triangles.
    const auto c0 = static_cast<std::uint32_t>(built.points.size());
    for (const glm::vec3& sign : face.signs) built.points.push_back(sign * half);
    AddTriangle(built, c0, c0 + 1, c0 + 2);
    AddTriangle(built, c0 + 2, c0 + 3, c0);
  }
  return built;
}

BuiltTriangles ConstruitSphere(const SphereParams& params) {
  const int slices = Divisions(params.slices);
  const int stacks = Divisions(params.stacks);
  // Integer degree bounds become doubles here: start 0, stop 360 and 16 slices give 22.5-degree
  // steps.
  const auto longitude = [&](int j) { return Lerp(params.start, params.stop, j, slices); };
  const bool capped[2] = {params.topCap != CapType::ctNone, params.bottomCap != CapType::ctNone};
  BuiltTriangles built;
  // At top 90 the rim is the pole itself, so no cap is built. ctFlat puts the centre at the rim's
  // height sin(top), making a flat disc, while ctCenter puts it at the origin, making a cone to
  // the centre.
  if (params.top < 90 && capped[0]) {
    const double y = params.topCap == CapType::ctFlat ? SinCosDegrees(params.top).s : 0.0;
    Fan fan(built, Vec(0, y, 0), false);
    for (int j = 0; j <= slices; ++j) fan.Point(SpherePoint(params.top, longitude(j)));
  }
  // Bands run from the top latitude down to the bottom; at a pole a row collapses to one point
  // because cos 90 is exactly 0.
  for (int k = 0; k < stacks; ++k) {
    const double upper = Lerp(params.top, params.bottom, k, stacks);
    const double lower = Lerp(params.top, params.bottom, k + 1, stacks);
    Band band(built);
    for (int j = 0; j <= slices; ++j)
      band.Column(SpherePoint(upper, longitude(j)), SpherePoint(lower, longitude(j)));
  }
  if (params.bottom > -90 && capped[1]) {
    const double y = params.bottomCap == CapType::ctFlat ? SinCosDegrees(params.bottom).s : 0.0;
    Fan fan(built, Vec(0, y, 0), false);
    // Walked in reverse, so the bottom cap faces -y with a non-reversed fan.
    for (int j = slices; j >= 0; --j) fan.Point(SpherePoint(params.bottom, longitude(j)));
  }
  return built;
}

BuiltTriangles ConstruitCylindre(const CylinderParams& params) {
  return BuildCylinder(params.topRadius, params.bottomRadius, params.height, params.slices,
                       params.stacks, (params.parts & cySides) != 0, (params.parts & cyBottom) != 0,
                       (params.parts & cyTop) != 0);
}

BuiltTriangles ConstruitCone(const ConeParams& params) {
  // Top radius 0 draws the sides to a point on the axis, and the top cap is never built.
  return BuildCylinder(0, params.bottomRadius, params.height, params.slices, params.stacks,
                       (params.parts & coSides) != 0, (params.parts & coBottom) != 0, false);
}

BuiltTriangles ConstruitPlan(const PlaneParams& params) {
  const double halfW = params.width / 2.0, halfH = params.height / 2.0;
  BuiltTriangles built;
  // Four corners and two triangles, both facing +z; xTiles and yTiles play no part in this style.
  if (params.style == PlaneStyle::psSingleQuad) {
    built.points = {Vec(halfW, halfH, 0), Vec(-halfW, halfH, 0), Vec(-halfW, -halfH, 0),
                    Vec(halfW, -halfH, 0)};
    AddTriangle(built, 1, 2, 0);
    AddTriangle(built, 0, 2, 3);
    return built;
  }
  const int xTiles = Divisions(params.xTiles);
  const int yTiles = Divisions(params.yTiles);
  // Rows run upwards from -height/2, with the higher row as the Band's upper one, so cells face
  // +z: (0,1), (1,0), (1,1) cross to +z.
  for (int j = 1; j <= yTiles; ++j) {
    const double lower = Lerp(-halfH, halfH, j - 1, yTiles);
    const double upper = Lerp(-halfH, halfH, j, yTiles);
    Band band(built);
    for (int i = 0; i <= xTiles; ++i) {
      const double x = Lerp(-halfW, halfW, i, xTiles);
      band.Column(Vec(x, upper, 0), Vec(x, lower, 0));
    }
  }
  return built;
}

BuiltTriangles ConstruitDisque(const DiskParams& params) {
  const int slices = Divisions(params.slices);
  const int loops = Divisions(params.loops);
  BuiltTriangles built;
  // Lies in the XY plane, with angle 0 along +x and 90 along +y.
  const auto point = [](double radius, double degrees) {
    const SinCos alpha = SinCosDegrees(degrees);
    return Vec(radius * alpha.c, radius * alpha.s, 0);
  };
  for (int k = 0; k < loops; ++k) {
    // Loops step from the outer radius inwards; an inner radius of 0 puts the last loop's inner
    // row at the origin.
    const double outer = Lerp(params.outerRadius, params.innerRadius, k, loops);
    const double inner = Lerp(params.outerRadius, params.innerRadius, k + 1, loops);
    Band band(built);
    // From the sweep angle down to the start angle.
    for (int j = slices; j >= 0; --j) {
      // The angles go from startAngle to sweepAngle as the span's two ends, and walking from j =
      // slices downwards keeps the cells facing +z.
      const double alpha = Lerp(params.startAngle, params.sweepAngle, j, slices);
      band.Column(point(outer, alpha), point(inner, alpha));
    }
  }
  return built;
}

BuiltTriangles ConstruitDodecaedre() {
  // The table holds the cube corners (±s, ±s, ±s) and cyclic arrangements of (±p, 0, ±q), with p =
  // 0.3φ and q = 0.3/φ.
  const double phi = (1 + std::sqrt(5.0)) / 2;
  const auto p = static_cast<float>(0.3 * phi);
  const auto q = static_cast<float>(0.3 / phi);
  const float s = 0.3f;
  const std::array<glm::vec3, 20> vertices{{
      {-p, 0, q},  {-p, 0, -q}, {p, 0, -q},  {p, 0, q},   {q, -p, 0}, {-q, -p, 0}, {-q, p, 0},
      {q, p, 0},   {0, q, -p},  {0, -q, -p}, {0, -q, p},  {0, q, p},  {-s, -s, s}, {-s, -s, -s},
      {s, -s, -s}, {s, -s, s},  {-s, s, s},  {-s, s, -s}, {s, s, -s}, {s, s, s},
  }};
  // Each row gives one pentagon's five vertex indices, which the fan below takes in order around
  // the face.
  static constexpr std::array<std::array<int, 5>, 12> kFaces{{
      {0, 12, 10, 11, 16},
      {1, 17, 8, 9, 13},
      {2, 14, 9, 8, 18},
      {3, 19, 11, 10, 15},
      {4, 14, 2, 3, 15},
      {5, 12, 0, 1, 13},
      {6, 17, 1, 0, 16},
      {7, 19, 3, 2, 18},
      {8, 17, 6, 7, 18},
      {9, 14, 4, 5, 13},
      {10, 12, 5, 4, 15},
      {11, 19, 7, 6, 16},
  }};
  BuiltTriangles built;
  for (const auto& face : kFaces) {
    // Each face copies its five corners, so 12 faces give 60 points; a fan from the first corner
    // makes 3 triangles per face, 36 in all.
    const auto c0 = static_cast<std::uint32_t>(built.points.size());
    for (int index : face) built.points.push_back(vertices[static_cast<std::size_t>(index)]);
    AddTriangle(built, c0, c0 + 1, c0 + 2);
    AddTriangle(built, c0, c0 + 2, c0 + 3);
    AddTriangle(built, c0, c0 + 3, c0 + 4);
  }
  return built;
}

BuiltTriangles ConstruitTore(const TorusParams& params) {
  const int rings = Divisions(params.rings, 3);
  const int sides = Divisions(params.sides, 3);
  BuiltTriangles built;
  // rings × sides points exactly: the default 25 × 15 gives 375 points and 750 triangles.
  built.points.reserve(static_cast<std::size_t>(rings) * static_cast<std::size_t>(sides));
  for (int i = 0; i < rings; ++i) {
    // i stops before rings, so 360 degrees is never generated; the modulo below closes the seam
    // onto ring 0 instead.
    const SinCos theta = SinCosDegrees(Lerp(0, 360, i, rings));
    for (int j = 0; j < sides; ++j) {
      const SinCos psi = SinCosDegrees(Lerp(0, 360, j, sides));
      // Distance from the Z axis: majorRadius + minorRadius at the outer equator, majorRadius -
      // minorRadius at the inner.
      const double distance = params.majorRadius + params.minorRadius * psi.c;
      built.points.push_back(
          Vec(distance * theta.c, distance * theta.s, params.minorRadius * psi.s));
    }
  }
  // Row-major: ring i occupies [i × sides, (i + 1) × sides), and 1024 × 1024 fits the uint32 cast.
  const auto index = [sides](int i, int j) { return static_cast<std::uint32_t>(i * sides + j); };
  for (int i = 0; i < rings; ++i) {
    // The wrap to 0 joins the last ring to the first, and nextJ likewise closes each tube.
    const int nextI = (i + 1) % rings;
    for (int j = 0; j < sides; ++j) {
      const int nextJ = (j + 1) % sides;
      // Around the ring first, then around the tube: the quad faces away from the tube's centre.
      AddTriangle(built, index(i, j), index(nextI, j), index(nextI, nextJ));
      AddTriangle(built, index(i, j), index(nextI, nextJ), index(i, nextJ));
    }
  }
  return built;
}

}  // namespace zelmor
