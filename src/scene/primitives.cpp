/*
 * Declares the class information of the built-in shapes, the dummy cube, the grid and the light
 * source, and gives each surface shape its triangle mesh and half sizes. Each StaticClass builds
 * its ClassInfo once, from the parent's ClassInfo, a factory and the streamed properties. The
 * order of those properties is the order in which object streaming writes them and in which
 * PropertyTable expects them. Triangulation obtains meshes from ShapeCache using the shape's
 * current parameters.
 */
#include "scene/primitives.h"

#include <algorithm>

#include "scene/property_helpers.h"
#include "scene/scene_helpers.h"
#include "scene/shape_cache.h"

namespace zelmor {

namespace {
// The stream names given to the Set and Enum properties below. kCapNames serves both TopCap and
// BottomCap of the sphere.
constexpr std::array<std::string_view, 6> kCubePartNames{"cpTop",  "cpBottom", "cpFront",
                                                         "cpBack", "cpLeft",   "cpRight"};
constexpr std::array<std::string_view, 3> kCapNames{"ctNone", "ctCenter", "ctFlat"};
constexpr std::array<std::string_view, 3> kCylinderPartNames{"cySides", "cyBottom", "cyTop"};
constexpr std::array<std::string_view, 2> kConePartNames{"coSides", "coBottom"};
constexpr std::array<std::string_view, 3> kAlignmentNames{"caCenter", "caTop", "caBottom"};
constexpr std::array<std::string_view, 2> kPlaneStyleNames{"psSingleQuad", "psTileTexture"};
constexpr std::array<std::string_view, 3> kGridPartNames{"gpX", "gpY", "gpZ"};
constexpr std::array<std::string_view, 3> kLightStyleNames{"lsSpot", "lsOmni", "lsParallel"};

// The create factory of each ClassInfo. The default-constructed T it returns is also the prototype
// whose values object streaming leaves unwritten, so changing a constructor default changes what
// saved files omit.
template <class T>
ObjectPtr Make() {
  return std::make_unique<T>();
}
}  // namespace

// Builds an accessor returning a reference to the named member. T comes from each StaticClass's
// using-declaration, and nested paths such as Params.width work.
#define P(field)       \
  [](T & o) -> auto& { \
    return o.field;    \
  }

// Its parent is TGLBaseSceneObject rather than TGLSceneObject, so it inherits only the base
// class's streamed properties.
const ClassInfo& TGLDummyCube::StaticClass() {
  using T = TGLDummyCube;
  // A function-local static is initialised once, even with concurrent callers. Object streaming
  // keys its caches by this object's address.
  static const ClassInfo info{"TGLDummyCube",
                              &TGLBaseSceneObject::StaticClass(),
                              Make<T>,
                              {props::Float<T>("CubeSize", P(CubeSize))}};
  return info;
}

const ClassInfo& TGLCube::StaticClass() {
  using T = TGLCube;
  // Stream names differ from field names: CubeWidth reads and writes Params.width.
  static const ClassInfo info{"TGLCube",
                              &TGLSceneObject::StaticClass(),
                              Make<T>,
                              {props::Float<T>("CubeWidth", P(Params.width)),
                               props::Float<T>("CubeHeight", P(Params.height)),
                               props::Float<T>("CubeDepth", P(Params.depth)),
                               props::Set<T>("Parts", kCubePartNames, P(Params.parts))}};
  return info;
}

glm::vec3 TGLCube::AxisAlignedHalfSizes() const {
  // Half of each extent: width 2, height 4 and depth 6 give (1, 2, 3).
  return glm::vec3(Params.width, Params.height, Params.depth) * 0.5f;
}

const ClassInfo& TGLSphere::StaticClass() {
  using T = TGLSphere;
  static const ClassInfo info{
      "TGLSphere",
      &TGLSceneObject::StaticClass(),
      Make<T>,
      {props::Float<T>("Radius", P(Params.radius)), props::Integer<T>("Slices", P(Params.slices)),
       props::Integer<T>("Stacks", P(Params.stacks)), props::Integer<T>("Top", P(Params.top)),
       props::Integer<T>("Bottom", P(Params.bottom)), props::Integer<T>("Start", P(Params.start)),
       props::Integer<T>("Stop", P(Params.stop)),
       props::Enum<T>("TopCap", kCapNames, P(Params.topCap)),
       props::Enum<T>("BottomCap", kCapNames, P(Params.bottomCap))}};
  return info;
}

const ClassInfo& TGLCylinder::StaticClass() {
  using T = TGLCylinder;
  static const ClassInfo info{
      "TGLCylinder",
      &TGLSceneObject::StaticClass(),
      Make<T>,
      {props::Float<T>("TopRadius", P(Params.topRadius)),
       props::Float<T>("BottomRadius", P(Params.bottomRadius)),
       props::Float<T>("Height", P(Params.height)), props::Integer<T>("Slices", P(Params.slices)),
       props::Integer<T>("Stacks", P(Params.stacks)), props::Integer<T>("Loops", P(Params.loops)),
       props::Set<T>("Parts", kCylinderPartNames, P(Params.parts)),
       props::Enum<T>("Alignment", kAlignmentNames, P(Params.alignment))}};
  return info;
}

glm::vec3 TGLCylinder::AxisAlignedHalfSizes() const {
  // The wider of the two radii bounds both x and z, and the height runs along y. Top radius 1,
  // bottom radius 3 and height 4 give (3, 2, 3).
  float r = std::max(Params.topRadius, Params.bottomRadius);
  return {r, Params.height * 0.5f, r};
}

const ClassInfo& TGLCone::StaticClass() {
  using T = TGLCone;
  static const ClassInfo info{
      "TGLCone",
      &TGLSceneObject::StaticClass(),
      Make<T>,
      {props::Float<T>("BottomRadius", P(Params.bottomRadius)),
       props::Float<T>("Height", P(Params.height)), props::Integer<T>("Slices", P(Params.slices)),
       props::Integer<T>("Stacks", P(Params.stacks)), props::Integer<T>("Loops", P(Params.loops)),
       props::Set<T>("Parts", kConePartNames, P(Params.parts))}};
  return info;
}

glm::vec3 TGLCone::AxisAlignedHalfSizes() const {
  // Only the bottom radius bounds x and z. Radius 2 and height 6 give (2, 3, 2).
  return {Params.bottomRadius, Params.height * 0.5f, Params.bottomRadius};
}

const ClassInfo& TGLTorus::StaticClass() {
  using T = TGLTorus;
  static const ClassInfo info{
      "TGLTorus",
      &TGLSceneObject::StaticClass(),
      Make<T>,
      {props::Float<T>("MajorRadius", P(Params.majorRadius)),
       props::Float<T>("MinorRadius", P(Params.minorRadius)),
       props::Integer<T>("Rings", P(Params.rings)), props::Integer<T>("Sides", P(Params.sides))}};
  return info;
}

glm::vec3 TGLTorus::AxisAlignedHalfSizes() const {
  // The ring spans x and y while z only covers the tube. Major radius 2 and minor radius 0.5 give
  // (2.5, 2.5, 0.5).
  float outer = Params.majorRadius + Params.minorRadius;
  return {outer, outer, Params.minorRadius};
}

const ClassInfo& TGLDodecahedron::StaticClass() {
  // Adds no streamed properties of its own, so only those inherited from TGLSceneObject are read
  // and written.
  static const ClassInfo info{
      "TGLDodecahedron", &TGLSceneObject::StaticClass(), Make<TGLDodecahedron>, {}};
  return info;
}

const ClassInfo& TGLTeapot::StaticClass() {
  // Like the dodecahedron, it has no properties of its own.
  static const ClassInfo info{"TGLTeapot", &TGLSceneObject::StaticClass(), Make<TGLTeapot>, {}};
  return info;
}

const ClassInfo& TGLPlane::StaticClass() {
  using T = TGLPlane;
  static const ClassInfo info{
      "TGLPlane",
      &TGLSceneObject::StaticClass(),
      Make<T>,
      {props::Float<T>("Width", P(Params.width)), props::Float<T>("Height", P(Params.height)),
       props::Integer<T>("XTiles", P(Params.xTiles)), props::Integer<T>("YTiles", P(Params.yTiles)),
       props::Enum<T>("Style", kPlaneStyleNames, P(Params.style))}};
  return info;
}

const ClassInfo& TGLDisk::StaticClass() {
  using T = TGLDisk;
  static const ClassInfo info{
      "TGLDisk",
      &TGLSceneObject::StaticClass(),
      Make<T>,
      {props::Float<T>("OuterRadius", P(Params.outerRadius)),
       props::Float<T>("InnerRadius", P(Params.innerRadius)),
       props::Integer<T>("Slices", P(Params.slices)), props::Integer<T>("Loops", P(Params.loops)),
       props::Float<T>("StartAngle", P(Params.startAngle)),
       props::Float<T>("SweepAngle", P(Params.sweepAngle))}};
  return info;
}

const ClassInfo& TGLXYZGrid::StaticClass() {
  using T = TGLXYZGrid;
  // Nested fields are streamed under flat dotted names such as XSamplingScale.Min. LineColor.Color
  // maps to the LineColor member itself.
  static const ClassInfo info{"TGLXYZGrid",
                              &TGLBaseSceneObject::StaticClass(),
                              Make<T>,
                              {props::Float<T>("XSamplingScale.Min", P(XSamplingScale.Min)),
                               props::Float<T>("XSamplingScale.Max", P(XSamplingScale.Max)),
                               props::Float<T>("XSamplingScale.Step", P(XSamplingScale.Step)),
                               props::Float<T>("YSamplingScale.Min", P(YSamplingScale.Min)),
                               props::Float<T>("YSamplingScale.Max", P(YSamplingScale.Max)),
                               props::Float<T>("YSamplingScale.Step", P(YSamplingScale.Step)),
                               props::Float<T>("ZSamplingScale.Min", P(ZSamplingScale.Min)),
                               props::Float<T>("ZSamplingScale.Max", P(ZSamplingScale.Max)),
                               props::Float<T>("ZSamplingScale.Step", P(ZSamplingScale.Step)),
                               props::Set<T>("Parts", kGridPartNames, P(Parts)),
                               props::Color<T>("LineColor.Color", P(LineColor))}};
  return info;
}

const ClassInfo& TGLLightSource::StaticClass() {
  using T = TGLLightSource;
  // Streams the light's style, its ambient and diffuse colours under dotted names, and whether it
  // shines.
  static const ClassInfo info{
      "TGLLightSource",
      &TGLBaseSceneObject::StaticClass(),
      Make<T>,
      {props::Enum<T>("LightStyle", kLightStyleNames, P(LightStyle)),
       props::Color<T>("Ambient.Color", P(Ambient)), props::Color<T>("Diffuse.Color", P(Diffuse)),
       props::Boolean<T>("Shining", P(Shining))}};
  return info;
}

#undef P

// Asks ShapeCache on every call with the current Params, so a changed parameter takes effect on
// the next call without any invalidation here. Picking calls this for every visible object it
// visits.
std::shared_ptr<const ShapeMesh> TGLCube::Triangulation() const {
  return ShapeCache::Cube(Params);
}
std::shared_ptr<const ShapeMesh> TGLSphere::Triangulation() const {
  return ShapeCache::Sphere(Params);
}
std::shared_ptr<const ShapeMesh> TGLCylinder::Triangulation() const {
  return ShapeCache::Cylinder(Params);
}
std::shared_ptr<const ShapeMesh> TGLCone::Triangulation() const {
  return ShapeCache::Cone(Params);
}
std::shared_ptr<const ShapeMesh> TGLTorus::Triangulation() const {
  return ShapeCache::Torus(Params);
}
// No parameters: the dodecahedron and teapot meshes depend on nothing in the object.
std::shared_ptr<const ShapeMesh> TGLDodecahedron::Triangulation() const {
  return ShapeCache::Dodecahedron();
}
std::shared_ptr<const ShapeMesh> TGLTeapot::Triangulation() const {
  return ShapeCache::Teapot();
}
std::shared_ptr<const ShapeMesh> TGLPlane::Triangulation() const {
  // The plane's mesh depends on its size, tile counts and Style as held in Params.
  return ShapeCache::Plane(Params);
}
std::shared_ptr<const ShapeMesh> TGLDisk::Triangulation() const {
  // The disk's mesh depends on its radii, slice and loop counts, and the start and sweep angles in
  // Params.
  return ShapeCache::Disk(Params);
}

}  // namespace zelmor
