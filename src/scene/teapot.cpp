#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "scene/shape_builders.h"

// The teapot: a lathed body and lid, and a spout and a handle swept along planar curves. Each
// piece is a closed surface; the spout and handle start inside the body.

namespace zelmor {
namespace {

constexpr double kPi = std::numbers::pi;

struct ProfilePoint {
  double r, y;
  bool corner;  // the curve bends sharply here
};

// Bottom centre to knob top, (radius, height); the fit at the end scales it to the box.
const std::vector<ProfilePoint> kProfile = {
    {0.0, -0.25, true},     {0.15, -0.25, false},  {0.24, -0.245, false}, {0.28, -0.228, false},
    {0.315, -0.195, false}, {0.338, -0.14, false}, {0.35, -0.075, false}, {0.347, -0.015, false},
    {0.333, 0.04, false},   {0.305, 0.088, false}, {0.27, 0.118, false},  {0.24, 0.132, true},
    {0.25, 0.138, true},    {0.23, 0.155, false},  {0.18, 0.172, false},  {0.12, 0.182, false},
    {0.06, 0.188, true},    {0.032, 0.196, false}, {0.027, 0.207, false}, {0.04, 0.22, false},
    {0.049, 0.233, false},  {0.036, 0.246, false}, {0.0, 0.25, true},
};

// Catmull-Rom through the control points; at a corner the curve starts afresh.
std::vector<glm::dvec2> SmoothProfile(const std::vector<ProfilePoint>& controls, int steps) {
  std::vector<glm::dvec2> out;
  const auto at = [&](std::size_t i) { return glm::dvec2(controls[i].r, controls[i].y); };
  for (std::size_t i = 0; i + 1 < controls.size(); ++i) {
    const glm::dvec2 p1 = at(i), p2 = at(i + 1);
    const bool startsFresh = i == 0 || controls[i].corner;
    const bool endsSharp = i + 2 >= controls.size() || controls[i + 1].corner;
    const glm::dvec2 p0 = startsFresh ? 2.0 * p1 - p2 : at(i - 1);
    const glm::dvec2 p3 = endsSharp ? 2.0 * p2 - p1 : at(i + 2);
    out.push_back(p1);
    for (int s = 1; s < steps; ++s) {
      const double t = static_cast<double>(s) / steps, t2 = t * t, t3 = t2 * t;
      glm::dvec2 p = 0.5 * (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t2 +
                            (3.0 * p1 - p0 - 3.0 * p2 + p3) * t3);
      p.x = std::max(p.x, 1e-4);  // only the poles lie on the axis
      out.push_back(p);
    }
  }
  out.push_back(at(controls.size() - 1));
  return out;
}

std::uint32_t Add(BuiltTriangles& built, const glm::dvec3& p) {
  built.points.emplace_back(p);
  return static_cast<std::uint32_t>(built.points.size() - 1);
}

// The quad a-b-c-d as two triangles, leaving out the one that collapses at a pole.
void AddQuad(BuiltTriangles& built, std::uint32_t a, std::uint32_t b, std::uint32_t c,
             std::uint32_t d) {
  if (a != b && b != c && c != a) built.corners.insert(built.corners.end(), {a, b, c});
  if (a != c && c != d && d != a) built.corners.insert(built.corners.end(), {a, c, d});
}

// Turns the profile about the y axis; a profile point on the axis becomes a single pole point.
void AddLathe(BuiltTriangles& built, const std::vector<glm::dvec2>& profile, int segments) {
  std::vector<std::uint32_t> rowStart;
  for (const glm::dvec2& p : profile) {
    rowStart.push_back(static_cast<std::uint32_t>(built.points.size()));
    if (p.x == 0) {
      Add(built, {0, p.y, 0});
      continue;
    }
    for (int j = 0; j < segments; ++j) {
      const double theta = 2 * kPi * j / segments;
      Add(built, {p.x * std::sin(theta), p.y, p.x * std::cos(theta)});
    }
  }
  const auto index = [&](std::size_t k, int j) {
    return profile[k].x == 0 ? rowStart[k] : rowStart[k] + static_cast<std::uint32_t>(j % segments);
  };
  for (std::size_t k = 0; k + 1 < profile.size(); ++k)
    for (int j = 0; j < segments; ++j)
      AddQuad(built, index(k, j), index(k, j + 1), index(k + 1, j + 1), index(k + 1, j));
}

struct Bezier {
  glm::dvec2 p0, p1, p2, p3;
  glm::dvec2 At(double t) const {
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
  }
  glm::dvec2 Tangent(double t) const {
    const double u = 1 - t;
    return 3 * u * u * (p1 - p0) + 6 * u * t * (p2 - p1) + 3 * t * t * (p3 - p2);
  }
};

// A closed tube along a curve in the z = 0 plane. Its cross-section is an ellipse with half-size
// inPlane(t) within that plane and depth(t) along z; both ends are capped.
void AddTube(BuiltTriangles& built, const Bezier& curve, int rings, int sides,
             const std::function<double(double)>& inPlane,
             const std::function<double(double)>& depth) {
  const auto ringStart = static_cast<std::uint32_t>(built.points.size());
  for (int i = 0; i <= rings; ++i) {
    const double t = static_cast<double>(i) / rings;
    const glm::dvec2 c = curve.At(t);
    const glm::dvec2 tangent = glm::normalize(curve.Tangent(t));
    const glm::dvec3 normal(-tangent.y, tangent.x, 0);
    for (int j = 0; j < sides; ++j) {
      const double psi = 2 * kPi * j / sides;
      Add(built, glm::dvec3(c, 0) + inPlane(t) * std::cos(psi) * normal +
                     depth(t) * std::sin(psi) * glm::dvec3(0, 0, 1));
    }
  }
  const auto index = [&](int i, int j) {
    return ringStart + static_cast<std::uint32_t>(i * sides + j % sides);
  };
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < sides; ++j)
      AddQuad(built, index(i, j), index(i, j + 1), index(i + 1, j + 1), index(i + 1, j));
  const std::uint32_t startCentre = Add(built, glm::dvec3(curve.At(0), 0));
  const std::uint32_t endCentre = Add(built, glm::dvec3(curve.At(1), 0));
  for (int j = 0; j < sides; ++j) {
    built.corners.insert(built.corners.end(), {startCentre, index(0, j + 1), index(0, j)});
    built.corners.insert(built.corners.end(), {endCentre, index(rings, j), index(rings, j + 1)});
  }
}

double SmoothStep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Scales and moves the points so that they span exactly [-0.55, 0.55] in x and [-0.25, 0.25] in
// y; z follows the x scale as long as it stays within 0.35.
void FitToBox(BuiltTriangles& built) {
  glm::dvec3 lo(1e30), hi(-1e30);
  for (const glm::vec3& p : built.points) {
    lo = glm::min(lo, glm::dvec3(p));
    hi = glm::max(hi, glm::dvec3(p));
  }
  const double sx = 1.1 / (hi.x - lo.x), sy = 0.5 / (hi.y - lo.y);
  const double sz = std::min(sx, 0.35 / std::max(std::abs(lo.z), std::abs(hi.z)));
  for (glm::vec3& p : built.points)
    p = glm::vec3((p.x - lo.x) * sx - 0.55, (p.y - lo.y) * sy - 0.25, p.z * sz);
}

}  // namespace

BuiltTriangles ConstruitTeapot() {
  BuiltTriangles built;
  AddLathe(built, SmoothProfile(kProfile, 3), 32);

  // The spout leaves the lower body, narrows, and flares a little at its raised tip (+x).
  const Bezier spout{{0.20, -0.11}, {0.44, -0.10}, {0.38, 0.09}, {0.52, 0.16}};
  const auto spoutWidth = [](double base, double neck, double tip) {
    return [=](double t) {
      return t < 0.85 ? base + (neck - base) * SmoothStep(t / 0.85)
                      : neck + (tip - neck) * (t - 0.85) / 0.15;
    };
  };
  AddTube(built, spout, 24, 16, spoutWidth(0.09, 0.045, 0.055), spoutWidth(0.07, 0.04, 0.05));

  // The handle: a flattened loop on the back (-x), both ends sunk into the body.
  const Bezier handle{{-0.25, 0.10}, {-0.62, 0.17}, {-0.62, -0.19}, {-0.26, -0.13}};
  AddTube(
      built, handle, 32, 12, [](double) { return 0.022; }, [](double) { return 0.035; });

  FitToBox(built);
  return built;
}

}  // namespace zelmor
