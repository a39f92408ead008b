/*
 * Declares the primitive scene classes. Each derives from the drawn object class, keeps its shape
 * settings in a Params field, and reports its own-frame box through AxisAlignedHalfSizes and its
 * triangles through Triangulation. The dummy cube derives from the base object instead, so it
 * carries no material and keeps the base triangulation, which is null, meaning no surface is
 * drawn. The teapot has no Params; its box is fixed.
 */
#pragma once

#include "scene/scene_object.h"
#include "scene/shape_params.h"

namespace zelmor {

// A group or marker without a surface of its own.
class TGLDummyCube : public TGLBaseSceneObject {
  ZELMOR_SCENE_CLASS(TGLDummyCube)
 public:
  // Full edge length; the reported half-size is half of it on every axis, so a CubeSize of 2 gives
  // 1, 1, 1.
  float CubeSize = 1;
  glm::vec3 AxisAlignedHalfSizes() const override { return glm::vec3(CubeSize * 0.5f); }
};

class TGLCube : public TGLSceneObject {
  ZELMOR_SCENE_CLASS(TGLCube)
 public:
  CubeParams Params;
  glm::vec3 AxisAlignedHalfSizes() const override;
  std::shared_ptr<const ShapeMesh> Triangulation() const override;
};

class TGLSphere : public TGLSceneObject {
  ZELMOR_SCENE_CLASS(TGLSphere)
 public:
  SphereParams Params;
  // The box is exactly as wide as the sphere: radius 0.5 gives half-sizes 0.5 on every axis, a
  // unit box.
  glm::vec3 AxisAlignedHalfSizes() const override { return glm::vec3(Params.radius); }
  std::shared_ptr<const ShapeMesh> Triangulation() const override;
};

class TGLCylinder : public TGLSceneObject {
  ZELMOR_SCENE_CLASS(TGLCylinder)
 public:
  CylinderParams Params;
  glm::vec3 AxisAlignedHalfSizes() const override;
  std::shared_ptr<const ShapeMesh> Triangulation() const override;
};

class TGLCone : public TGLSceneObject {
  ZELMOR_SCENE_CLASS(TGLCone)
 public:
  ConeParams Params;
  glm::vec3 AxisAlignedHalfSizes() const override;
  std::shared_ptr<const ShapeMesh> Triangulation() const override;
};

class TGLTorus : public TGLSceneObject {
  ZELMOR_SCENE_CLASS(TGLTorus)
 public:
  TorusParams Params;
  glm::vec3 AxisAlignedHalfSizes() const override;
  std::shared_ptr<const ShapeMesh> Triangulation() const override;
};

// No AxisAlignedHalfSizes override, so the base half-size of 0.5 on every axis applies; the plane
// and disk below do the same.
class TGLDodecahedron : public TGLSceneObject {
  ZELMOR_SCENE_CLASS(TGLDodecahedron)
 public:
  std::shared_ptr<const ShapeMesh> Triangulation() const override;
};

class TGLTeapot : public TGLSceneObject {
  ZELMOR_SCENE_CLASS(TGLTeapot)
 public:
  // Fixed half-sizes that no setting can change, unlike the primitives that carry Params.
  glm::vec3 AxisAlignedHalfSizes() const override { return {0.55f, 0.25f, 0.35f}; }
  std::shared_ptr<const ShapeMesh> Triangulation() const override;
};

class TGLPlane : public TGLSceneObject {
  ZELMOR_SCENE_CLASS(TGLPlane)
 public:
  PlaneParams Params;
  std::shared_ptr<const ShapeMesh> Triangulation() const override;
};

class TGLDisk : public TGLSceneObject {
  ZELMOR_SCENE_CLASS(TGLDisk)
 public:
  DiskParams Params;
  std::shared_ptr<const ShapeMesh> Triangulation() const override;
};

}  // namespace zelmor
