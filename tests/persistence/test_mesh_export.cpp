/*
 * Tests that exporting a scene tree writes a mesh file and a material library that load back as
 * the built mesh. MeshWorld builds objects under a root dummy cube in a temporary folder, runs
 * ExporteMaillage and rereads the .glsm and the .gll beside it, so each check sees what reached
 * disk. Triangles flattens each face group, whether list, strip or fan, into index triples, so
 * counts and windings can be checked whatever mode the exporter chose. ObjectMesh relies on the
 * layout these tests assert, with the exported objects at odd positions after an emptied working
 * object.
 */
#include "persistence/mesh_export.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "base/file_error.h"
#include "scene/mesh_files.h"
#include "scene/primitives.h"
#include "support/temp_dir.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;

// Tolerance for float comparisons after transforms and normal averaging.
constexpr float kEps = 1e-5f;

// The triangles of one mesh object, three indices each, strips unrolled with their alternating
// winding.
std::vector<std::uint32_t> Triangles(const MeshObject& object) {
  std::vector<std::uint32_t> out;
  for (const FaceGroup& group : object.faceGroups) {
    const auto& s = group.indices;
    if (group.mode == FaceGroupMode::Triangles) {
      out.insert(out.end(), s.begin(), s.end());
    } else if (group.mode == FaceGroupMode::TriangleStrip) {
      // Odd steps swap the first two indices so every triangle keeps the strip's winding: the
      // strip 0,1,2,3 gives (0,1,2) and (2,1,3). Groups of fewer than three indices give nothing.
      for (std::size_t i = 0; i + 2 < s.size(); ++i) {
        if (i % 2 == 0)
          out.insert(out.end(), {s[i], s[i + 1], s[i + 2]});
        else
          out.insert(out.end(), {s[i + 1], s[i], s[i + 2]});
      }
    } else {
      // Any other mode is read as a fan around the first index: 0,1,2,3 gives (0,1,2) and (0,2,3).
      for (std::size_t i = 1; i + 1 < s.size(); ++i) out.insert(out.end(), {s[0], s[i], s[i + 1]});
    }
  }
  return out;
}

std::size_t TriangleCount(const MeshData& mesh) {
  std::size_t count = 0;
  // Counts triangles over all objects, so each face group's mode is already unrolled.
  for (const MeshObject& object : mesh.objects) count += Triangles(object).size() / 3;
  return count;
}

// A world root with helpers to export it and read the files back.
struct MeshWorld {
  test::TempDir dir;
  TGLDummyCube world;
  // The library is written beside this file with the same stem, as Library reads it.
  fs::path file = dir / "monde.glsm";

  template <class T>
  T& Add(TGLBaseSceneObject& parent) {
    // AddNewChild returns the new child by reference, so callers can configure it in place.
    return parent.AddNewChild<T>();
  }
  template <class T>
  T& Add() {
    return Add<T>(world);
  }
  MeshData Export() {
    // Writes, then reloads, so tests compare what was on disk and not the in-memory mesh.
    ExporteMaillage(world, file);
    return LoadMeshFile(file);
  }
  TGLMaterialLibrary Library() const { return LoadMaterialLibraryFile(dir / "monde.gll"); }
};

const MeshObject& ObjectMesh(const MeshData& mesh, std::size_t exported) {
  // at() throws when the object is missing, failing the test instead of reading past the end;
  // exported 1 reads index 3.
  return mesh.objects.at(2 * exported + 1);
}

TEST(MeshExport, EmptyWorldWritesNoMeshObjectsAndAnEmptyLibrary) {
  MeshWorld w;
  // Groups and teapots contribute nothing themselves.
  w.Add<TGLTeapot>(w.Add<TGLDummyCube>());
  // Neither the group nor the teapot inside it is exported, so no mesh object and no material is
  // written.
  EXPECT_TRUE(w.Export().objects.empty());
  EXPECT_TRUE(w.Library().Materials.empty());
}

TEST(MeshExport, DefaultCubeGivesEightSmoothedVerticesAndTwelveTriangles) {
  MeshWorld w;
  w.Add<TGLCube>();
  const MeshData mesh = w.Export();
  ASSERT_EQ(mesh.objects.size(), 2u);
  // The working mesh object stays, emptied.
  EXPECT_TRUE(mesh.objects[0].vertices.empty());
  EXPECT_TRUE(mesh.objects[0].faceGroups.empty());
  const MeshObject& cube = mesh.objects[1];
  ASSERT_EQ(cube.vertices.size(), 8u);
  ASSERT_EQ(cube.normals.size(), 8u);
  const std::vector<std::uint32_t> triangles = Triangles(cube);
  ASSERT_EQ(triangles.size(), 36u);
  // Every triangle kept its outward winding through the strips.
  for (std::size_t t = 0; t < triangles.size(); t += 3) {
    const glm::vec3 a = cube.vertices[triangles[t]], b = cube.vertices[triangles[t + 1]],
                    c = cube.vertices[triangles[t + 2]];
    // a+b+c is three times the centroid, and the cube is centred on the origin, so a positive dot
    // with the face normal means the triangle faces outward.
    EXPECT_GT(glm::dot(glm::cross(b - a, c - a), a + b + c), 0) << "triangle " << t / 3;
  }
  // First a plain triangle list, then one strip per face group.
  ASSERT_FALSE(cube.faceGroups.empty());
  EXPECT_EQ(cube.faceGroups[0].mode, FaceGroupMode::Triangles);
  for (std::size_t g = 0; g < cube.faceGroups.size(); ++g) {
    // Each face group names its material by its position in the library, "0" for the only object.
    EXPECT_EQ(cube.faceGroups[g].materialName, "0");
    if (g > 0) {
      EXPECT_EQ(cube.faceGroups[g].mode, FaceGroupMode::TriangleStrip);
    }
  }
  // A corner's normal counts a face once per triangle using it: only where each face is used
  // equally often is it along the diagonal.
  const auto normalAt = [&](glm::vec3 p) {
    for (std::size_t v = 0; v < cube.vertices.size(); ++v)
      if (glm::length(cube.vertices[v] - p) < kEps) return cube.normals[v];
    ADD_FAILURE() << "no vertex at " << p.x << ", " << p.y << ", " << p.z;
    return glm::vec3(0);
  };
  // A cube corner's normal lies on the diagonal only when its three faces are counted equally
  // often.
  const glm::vec3 diagonal = normalAt({0.5f, 0.5f, 0.5f});
  EXPECT_NEAR(glm::dot(diagonal, glm::normalize(glm::vec3(1))), 1, kEps);
  const glm::vec3 other = normalAt({-0.5f, -0.5f, 0.5f});
  EXPECT_NEAR(glm::length(other), 1, kEps);
  // Here one face is counted more often, so the normal is unit length yet off the diagonal.
  EXPECT_LT(glm::dot(other, glm::normalize(glm::vec3(-1, -1, 1))), 0.99f);
}

TEST(MeshExport, ShapesGiveTheirVertexAndTriangleCounts) {
  struct Case {
    const char* what;
    std::function<void(MeshWorld&)> add;
    std::size_t vertices, triangles;
  };
  // A 2 x 3 tiled plane has 3 x 4 = 12 vertices and 2 x 3 quads of two triangles, 12 in all. The
  // torus grid wraps, so 25 x 15 vertices make as many quads, each split in two.
  const std::vector<Case> cases{
      {"cube with its top only", [](MeshWorld& w) { w.Add<TGLCube>().Params.parts = cpTop; }, 4, 2},
      {"plane as a single quad", [](MeshWorld& w) { w.Add<TGLPlane>(); }, 4, 2},
      {"plane tiled 2 x 3",
       [](MeshWorld& w) {
         auto& plane = w.Add<TGLPlane>();
         plane.Params.style = PlaneStyle::psTileTexture;
         plane.Params.xTiles = 2;
         plane.Params.yTiles = 3;
       },
       12, 12},
      {"dodecahedron", [](MeshWorld& w) { w.Add<TGLDodecahedron>(); }, 20, 36},
      // Built for real: a torus is not lost from the exported mesh.
      {"torus", [](MeshWorld& w) { w.Add<TGLTorus>(); }, 25 * 15, 25 * 15 * 2},
  };
  for (const Case& c : cases) {
    MeshWorld w;
    c.add(w);
    const MeshData mesh = w.Export();
    ASSERT_EQ(mesh.objects.size(), 2u) << c.what;
    EXPECT_EQ(ObjectMesh(mesh, 0).vertices.size(), c.vertices) << c.what;
    EXPECT_EQ(TriangleCount(mesh), c.triangles) << c.what;
    // One material is written per exported object.
    EXPECT_EQ(w.Library().Materials.size(), 1u) << c.what;
  }
}

TEST(MeshExport, ObjectsAreExportedFromTheLastChildWithAMaterialEach) {
  MeshWorld w;
  auto& first = w.Add<TGLCube>();
  first.Material.FrontProperties.Diffuse = {1, 0, 0, 1};
  auto& last = w.Add<TGLSphere>();
  last.Material.FrontProperties.Diffuse = {0, 0.5f, 1, 0.25f};
  last.Material.BlendingMode = TBlendingMode::bmTransparency;
  const MeshData mesh = w.Export();
  ASSERT_EQ(mesh.objects.size(), 4u);
  // Materials are numbered in export order, so the sphere, exported first, gets "0".
  for (const FaceGroup& group : ObjectMesh(mesh, 0).faceGroups) EXPECT_EQ(group.materialName, "0");
  for (const FaceGroup& group : ObjectMesh(mesh, 1).faceGroups) EXPECT_EQ(group.materialName, "1");
  // The sphere, last child, comes first: its mesh object holds many more vertices than 8.
  EXPECT_GT(ObjectMesh(mesh, 0).vertices.size(), 8u);
  EXPECT_EQ(ObjectMesh(mesh, 1).vertices.size(), 8u);

  const TGLMaterialLibrary library = w.Library();
  ASSERT_EQ(library.Materials.size(), 2u);
  EXPECT_EQ(library.Materials[0].Name, "0");
  EXPECT_EQ(library.Materials[1].Name, "1");
  const TGLMaterial& sphere = library.Materials[0].Material;
  EXPECT_EQ(sphere.FrontProperties.Diffuse, glm::vec4(0, 0.5f, 1, 0.25f));
  EXPECT_EQ(sphere.FrontProperties.Emission, glm::vec4(0.2f, 0.2f, 0.2f, 0));
  EXPECT_EQ(sphere.BlendingMode, TBlendingMode::bmTransparency);
  const TGLMaterial& cube = library.Materials[1].Material;
  EXPECT_EQ(cube.FrontProperties.Diffuse, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(cube.BlendingMode, TBlendingMode::bmOpaque);
}

TEST(MeshExport, SphereHasRadiusHalfBeforeItsTransformWhateverItsRadius) {
  MeshWorld w;
  auto& sphere = w.Add<TGLSphere>();
  sphere.Params.radius = 3;
  // The radius of 3 is ignored: a half radius scaled by 2 and moved to (1,0,0) puts every vertex
  // at distance 1 from that point.
  sphere.Scale.SetVector({2, 2, 2, 0});
  sphere.Position.SetPoint(1, 0, 0);
  const MeshData mesh = w.Export();
  const MeshObject& object = ObjectMesh(mesh, 0);
  ASSERT_FALSE(object.vertices.empty());
  for (const glm::vec3& v : object.vertices)
    ASSERT_NEAR(glm::length(v - glm::vec3(1, 0, 0)), 1, kEps);
}

TEST(MeshExport, ObjectsInGroupsAreWrittenInWorldCoordinates) {
  MeshWorld w;
  auto& group = w.Add<TGLDummyCube>();
  group.Position.SetPoint(0, 0, 5);
  group.Scale.SetVector({2, 2, 2, 0});
  // The cube's centre (1,0,0) is scaled to (2,0,0), turned to (0,0,-2) and moved to (0,0,3); its
  // half size 0.5 becomes 1, so it spans z from 2 to 4.
  group.SetTurnAngle(90);  // own +x now points along world -z
  w.Add<TGLCube>(group).Position.SetPoint(1, 0, 0);
  const MeshData mesh = w.Export();
  const Extents extents = MeshExtents(mesh);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(extents.min[i], glm::vec3(-1, -1, 2)[i], kEps) << "axis " << i;
    EXPECT_NEAR(extents.max[i], glm::vec3(1, 1, 4)[i], kEps) << "axis " << i;
  }
}

TEST(MeshExport, WrittenFileLoadsBackAsTheBuiltMesh) {
  MeshWorld w;
  auto& cone = w.Add<TGLCone>();
  cone.Position.SetPoint(-2, 1, 0.5f);
  cone.SetPitchAngle(30);
  auto& disk = w.Add<TGLDisk>();
  disk.Scale.SetVector({3, 1, 1, 0});
  w.Add<TGLCylinder>(w.Add<TGLTeapot>()).Position.SetPoint(0, 4, 0);

  TGLMaterialLibrary built;
  TGLFreeForm mesh;
  mesh.MaterialLibrary = &built;
  // Builds in memory what the export writes: the cone, the disk and the cylinder inside the teapot
  // make three objects in the two-per-object layout.
  AjouteObjetsMaillage(w.world, mesh);
  ASSERT_EQ(mesh.Mesh.objects.size(), 6u);

  const MeshData loaded = w.Export();
  EXPECT_EQ(loaded, mesh.Mesh);
  const Extents a = MeshExtents(loaded), b = MeshExtents(mesh.Mesh);
  EXPECT_FALSE(a.empty);
  EXPECT_EQ(a.min, b.min);
  EXPECT_EQ(a.max, b.max);
  EXPECT_EQ(w.Library().Materials, built.Materials);
}

TEST(MeshExport, GivenLibraryIsEmptiedAndFilled) {
  MeshWorld w;
  w.Add<TGLCube>();
  TGLMaterialLibrary library;
  library.Add("ModelMaterial");
  // A library passed in is emptied before the export fills it, so only the cube's material
  // remains.
  ExporteMaillage(w.world, w.file, &library);
  ASSERT_EQ(library.Materials.size(), 1u);
  EXPECT_EQ(library.Materials[0].Name, "0");
}

TEST(MeshExport, FailedExportLeavesOldFilesAndNoTemporaries) {
  MeshWorld w;
  w.Add<TGLCube>();
  test::WriteFile(w.file, "old mesh");
  // A folder where the library file goes: neither file may change.
  fs::create_directory(w.dir / "monde.gll");
  EXPECT_THROW(ExporteMaillage(w.world, w.file), FileError);
  // The mesh file keeps its old bytes, so a failed export does not leave a half-changed pair.
  EXPECT_EQ(test::ReadFile(w.file), "old mesh");

  // Only the .glsm format is written.
  EXPECT_THROW(ExporteMaillage(w.world, w.dir / "monde.obj"), FileError);
  // A missing parent folder fails too, without creating the folder.
  EXPECT_THROW(ExporteMaillage(w.world, w.dir / "missing" / "monde.glsm"), FileError);

  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(w.dir.path()))
    names.insert(entry.path().filename().string());
  // Only the old mesh and the blocking folder remain, so none of the failures left a temporary
  // behind.
  EXPECT_EQ(names, (std::set<std::string>{"monde.glsm", "monde.gll"}));
}

}  // namespace
}  // namespace zelmor
