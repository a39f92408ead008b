#include "persistence/mesh_export.h"

#include <string>
#include <system_error>

#include <glm/mat4x4.hpp>

#include "base/file_error.h"
#include "base/safe_file.h"
#include "scene/gll_format.h"
#include "scene/glsm_format.h"
#include "scene/mesh_file_io.h"
#include "scene/mesh_files.h"
#include "scene/mesh_optimize.h"
#include "scene/primitives.h"
#include "scene/shape_builders.h"

namespace zelmor {

namespace fs = std::filesystem;

namespace {

bool IsMeshedKind(const TGLBaseSceneObject& object) {
  // Groups, the world root, teapots and models contribute nothing (their children still do).
  if (!Is<TGLSceneObject>(object)) return false;
  return Is<TGLCube>(object) || Is<TGLSphere>(object) || Is<TGLCylinder>(object) ||
         Is<TGLCone>(object) || Is<TGLTorus>(object) || Is<TGLDodecahedron>(object) ||
         Is<TGLPlane>(object) || Is<TGLDisk>(object);
}

// The object's triangles in its own frame; tested in this order so a derived class counts as
// its first base in the list.
BuiltTriangles BuildShape(const TGLCustomSceneObject& object) {
  if (auto* cube = As<TGLCube>(&object)) return ConstruitCube(cube->Params);
  if (auto* sphere = As<TGLSphere>(&object)) {
    // The exported sphere always has radius 0.5 before its transform; Radius is not used.
    BuiltTriangles built = ConstruitSphere(sphere->Params);
    for (glm::vec3& p : built.points) p *= 0.5f;
    return built;
  }
  if (auto* plane = As<TGLPlane>(&object)) return ConstruitPlan(plane->Params);
  if (auto* cone = As<TGLCone>(&object)) return ConstruitCone(cone->Params);
  if (auto* cylinder = As<TGLCylinder>(&object)) return ConstruitCylindre(cylinder->Params);
  if (Is<TGLDodecahedron>(object)) return ConstruitDodecaedre();
  // Older exports built nothing for a torus, which silently lost it from the mesh; the real
  // triangulation keeps it.
  if (auto* torus = As<TGLTorus>(&object)) return ConstruitTore(torus->Params);
  if (auto* disk = As<TGLDisk>(&object)) return ConstruitDisque(disk->Params);
  return {};
}

}  // namespace

TGLMaterial MaterialMaillage(const TGLCustomSceneObject& object) {
  TGLMaterial material;
  material.FrontProperties.Diffuse = object.Material.FrontProperties.Diffuse;
  material.FrontProperties.Emission = {0.2f, 0.2f, 0.2f, 0.0f};
  material.BlendingMode = object.Material.BlendingMode;
  return material;
}

void OptimiseObjetMaillage(const TGLCustomSceneObject& object, std::size_t working,
                           TGLFreeForm& mesh) {
  // Three positions per triangle, in face-group order.
  std::vector<glm::vec3> corners;
  {
    const MeshObject& source = mesh.Mesh.objects.at(working);
    for (const FaceGroup& group : source.faceGroups)
      for (std::uint32_t index : group.indices) corners.push_back(source.vertices.at(index));
  }
  const IndexedTriangles merged = MergeVertices(corners);
  std::vector<glm::vec3> normals = VertexNormals(merged);
  const Strips strips = Stripify(merged.triangles);

  MeshObject& emptied = mesh.Mesh.objects[working];
  emptied.vertices.clear();
  emptied.normals.clear();
  emptied.texCoords.clear();
  emptied.faceGroups.clear();

  TGLMaterialLibrary& library = *mesh.MaterialLibrary;
  const std::string materialName = std::to_string(library.Materials.size());
  library.Add(materialName, MaterialMaillage(object));

  MeshObject result;
  result.vertices = merged.vertices;
  result.normals = std::move(normals);
  result.faceGroups.push_back({FaceGroupMode::Triangles, strips.looseTriangles, materialName});
  for (const std::vector<std::uint32_t>& strip : strips.strips)
    result.faceGroups.push_back({FaceGroupMode::TriangleStrip, strip, materialName});
  mesh.Mesh.objects.push_back(std::move(result));
}

void ConstruitObjetMaillage(const TGLCustomSceneObject& object, TGLFreeForm& mesh) {
  const std::size_t working = mesh.Mesh.objects.size();
  mesh.Mesh.objects.emplace_back();
  {
    BuiltTriangles built = BuildShape(object);
    const glm::mat4 matrix = object.AbsoluteMatrix();
    MeshObject& target = mesh.Mesh.objects[working];
    target.vertices.reserve(built.points.size());
    for (const glm::vec3& p : built.points) target.vertices.emplace_back(matrix * glm::vec4(p, 1));
    target.faceGroups.push_back({FaceGroupMode::Triangles, std::move(built.corners), {}});
  }
  OptimiseObjetMaillage(object, working, mesh);
  mesh.StructureChanged();
}

void AjouteObjetsMaillage(const TGLBaseSceneObject& object, TGLFreeForm& mesh) {
  if (IsMeshedKind(object)) ConstruitObjetMaillage(*As<TGLCustomSceneObject>(&object), mesh);
  for (int i = object.Count() - 1; i >= 0; --i) AjouteObjetsMaillage(object.Child(i), mesh);
}

void ExporteMaillage(const TGLBaseSceneObject& world, const fs::path& path,
                     TGLMaterialLibrary* library) {
  if (LowerExtension(path) != "glsm")
    throw FileError(path.string(), "meshes are written only as .glsm files");
  TGLMaterialLibrary own;
  TGLFreeForm mesh;
  mesh.MaterialLibrary = library ? library : &own;
  mesh.UseMeshMaterials = true;
  mesh.MaterialLibrary->Clear();
  // The root itself is walked like any object: a group adds nothing but its subtree.
  AjouteObjetsMaillage(world, mesh);
  mesh.StructureChanged();

  fs::path libraryPath = path;
  libraryPath.replace_extension(".gll");
  // Both files are written under temporary names first and put in place only once both are
  // complete, so a failure leaves no half export (nor a mesh paired with an old library).
  PendingFile meshFile(path);
  PendingFile libraryFile(libraryPath);
  try {
    meshFile.Append(EncodeGlsm(mesh.Mesh));
  } catch (const FileError& e) {
    throw FileError(path.string(), e.fault());
  }
  libraryFile.Append(EncodeGll(*mesh.MaterialLibrary));
  // A folder in the way of either name would fail the second rename after the first one: refuse
  // it before either file is put in place.
  for (const fs::path& target : {path, libraryPath}) {
    std::error_code ec;
    if (fs::is_directory(target, ec))
      throw FileError(target.string(), "cannot replace the file: it is a folder");
  }
  meshFile.Commit();
  libraryFile.Commit();
}

}  // namespace zelmor
