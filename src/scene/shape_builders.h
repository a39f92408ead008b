#pragma once

#include "scene/mesh_data.h"
#include "scene/shape_params.h"

namespace zelmor {

// Triangulations of the primitives in the object's own frame. Every triangle is counter-clockwise
// seen from outside. Division counts (slices, stacks, loops, tiles, rings, sides) are clamped to
// [1, kMaxShapeDivisions] (the torus to at least 3) so that a hostile file cannot ask for an
// unbounded mesh.
inline constexpr int kMaxShapeDivisions = 1024;

BuiltTriangles ConstruitCube(const CubeParams& params);
// Unit radius; the caller scales (a sphere object is drawn with radius 0.5).
BuiltTriangles ConstruitSphere(const SphereParams& params);
BuiltTriangles ConstruitCylindre(const CylinderParams& params);
// The cylinder builder with top radius 0, the cone's sides and bottom parts.
BuiltTriangles ConstruitCone(const ConeParams& params);
BuiltTriangles ConstruitPlan(const PlaneParams& params);
BuiltTriangles ConstruitDisque(const DiskParams& params);
BuiltTriangles ConstruitDodecaedre();
// A ring of `rings` tube sections around Z at the major radius, each of `sides` points at the
// minor radius; lies in the XY plane.
BuiltTriangles ConstruitTore(const TorusParams& params);
// The teapot fitted into the box of half-sizes (0.55, 0.25, 0.35): spout towards +x, handle
// towards -x, y up.
BuiltTriangles ConstruitTeapot();

}  // namespace zelmor
