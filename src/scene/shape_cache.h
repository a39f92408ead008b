#pragma once

#include <memory>

#include "scene/mesh_data.h"
#include "scene/shape_params.h"

namespace zelmor {

// Drawable triangulations of the primitives, in their own frame and at their own size. Shapes of
// equal parameters share one triangulation for as long as any object uses it.
struct ShapeCache {
  static std::shared_ptr<const ShapeMesh> Cube(const CubeParams&);
  static std::shared_ptr<const ShapeMesh> Sphere(const SphereParams&);
  static std::shared_ptr<const ShapeMesh> Cylinder(const CylinderParams&);
  static std::shared_ptr<const ShapeMesh> Cone(const ConeParams&);
  static std::shared_ptr<const ShapeMesh> Torus(const TorusParams&);
  static std::shared_ptr<const ShapeMesh> Dodecahedron();
  static std::shared_ptr<const ShapeMesh> Teapot();
  static std::shared_ptr<const ShapeMesh> Plane(const PlaneParams&);
  static std::shared_ptr<const ShapeMesh> Disk(const DiskParams&);
};

}  // namespace zelmor
