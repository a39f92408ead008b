#pragma once

#include <filesystem>
#include <string>

#include <glm/vec3.hpp>

#include "scene/material.h"
#include "scene/mesh_data.h"

namespace zelmor {

// Loads a model by its extension, in any case: glsm (ours), 3ds, prj (a 3D Studio project: the
// same chunks as 3ds), obj, objf (read as OBJ), stl, glb and gltf (glTF 2.0). Throws
// FileError(path, fault) for a missing, unreadable or malformed file and for an unknown
// extension. 3DS models keep their file's axes.
MeshData LoadMeshFile(const std::filesystem::path& path);
// The same; the materials the file brings (OBJ .mtl, 3DS materials) are added to materialsOut
// when it is given, a name it already holds being left as it is. A .glsm brings none: its
// materials live in the .gll beside it. A glTF's unnamed materials are named "<file name>#<n>";
// its embedded pictures are written beside the model as "<file name>.<n>.<format>" and its
// materials name their pictures by full path.
MeshData LoadMeshFile(const std::filesystem::path& path, TGLMaterialLibrary* materialsOut);

// Writes a .glsm file (the only mesh format written) through a temporary file and a rename.
void SaveMeshFile(const MeshData& mesh, const std::filesystem::path& path);

struct Extents {
  glm::vec3 min{0};
  glm::vec3 max{0};
  bool empty = true;
};
// Over all vertices of all mesh objects; a mesh without vertices gives empty, min = max = 0.
Extents MeshExtents(const MeshData& mesh);

// The open-dialog filter of the model formats: an entry for all of them, then one per format.
std::string ModelFileFilter();

TGLMaterialLibrary LoadMaterialLibraryFile(const std::filesystem::path& path);  // .gll
// Writes a .gll file through a temporary file and a rename.
void SaveMaterialLibraryFile(const TGLMaterialLibrary& library, const std::filesystem::path& path);

}  // namespace zelmor
