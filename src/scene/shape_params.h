/*
 * Plain parameter records for each primitive, with the defaults a new object gets and defaulted
 * member-wise equality. Part masks are bit sets tested with &, and angles are in degrees. Division
 * counts are clamped by the builders, not here.
 */
#pragma once

#include <cstdint>

namespace zelmor {

// Shape parameters of the primitives, shared by the object kinds and the triangulation builders.

enum CubePart : std::uint8_t {
  // One bit per cube face; ConstruitCube skips a face whose bit is clear.
  cpTop = 1 << 0,
  cpBottom = 1 << 1,
  cpFront = 1 << 2,
  cpBack = 1 << 3,
  cpLeft = 1 << 4,
  cpRight = 1 << 5,
};
// All six bits, 63.
constexpr std::uint8_t kAllCubeParts = cpTop | cpBottom | cpFront | cpBack | cpLeft | cpRight;

struct CubeParams {
  float width = 1, height = 1, depth = 1;
  std::uint8_t parts = kAllCubeParts;
  friend bool operator==(const CubeParams&, const CubeParams&) = default;
};

enum class CapType : std::uint8_t { ctNone, ctCenter, ctFlat };

struct SphereParams {
  float radius = 0.5f;
  int slices = 16, stacks = 16;
  // top 90 is the pole, where no top cap is built even if one is asked for.
  int top = 90, bottom = -90;  // degrees of latitude
  int start = 0, stop = 360;   // degrees of longitude
  // ctCenter caps meet at the sphere's centre, while ctFlat caps lie in the rim's plane.
  CapType topCap = CapType::ctNone, bottomCap = CapType::ctNone;
  friend bool operator==(const SphereParams&, const SphereParams&) = default;
};

enum CylinderPart : std::uint8_t { cySides = 1, cyBottom = 2, cyTop = 4 };
enum ConePart : std::uint8_t { coSides = 1, coBottom = 2 };
enum class CylinderAlignment : std::uint8_t { caCenter, caTop, caBottom };

struct CylinderParams {
  float topRadius = 0.5f, bottomRadius = 0.5f, height = 1;
  int slices = 16, stacks = 4, loops = 1;
  std::uint8_t parts = cySides | cyBottom | cyTop;  // CylinderPart bits
  CylinderAlignment alignment = CylinderAlignment::caCenter;
  friend bool operator==(const CylinderParams&, const CylinderParams&) = default;
};

struct ConeParams {
  float bottomRadius = 0.5f, height = 1;
  int slices = 16, stacks = 4, loops = 1;
  std::uint8_t parts = coSides | coBottom;  // ConePart bits
  friend bool operator==(const ConeParams&, const ConeParams&) = default;
};

// The torus lies in its XY plane, its axis along Z.
struct TorusParams {
  float majorRadius = 0.4f, minorRadius = 0.1f;
  int rings = 25, sides = 15;
  friend bool operator==(const TorusParams&, const TorusParams&) = default;
};

// psSingleQuad ignores xTiles and yTiles.
enum class PlaneStyle : std::uint8_t { psSingleQuad, psTileTexture };

struct PlaneParams {
  float width = 1, height = 1;
  int xTiles = 1, yTiles = 1;
  PlaneStyle style = PlaneStyle::psSingleQuad;
  friend bool operator==(const PlaneParams&, const PlaneParams&) = default;
};

struct DiskParams {
  // innerRadius 0 gives a full disc, and a larger one a ring.
  float outerRadius = 0.5f, innerRadius = 0;
  int slices = 16, loops = 2;
  // The two ends of the drawn span, in degrees.
  float startAngle = 0, sweepAngle = 360;
  friend bool operator==(const DiskParams&, const DiskParams&) = default;
};

}  // namespace zelmor
