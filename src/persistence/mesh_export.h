#pragma once

#include <filesystem>

#include "scene/free_form.h"
#include "scene/material.h"
#include "scene/mesh_data.h"
#include "scene/scene_object.h"

namespace zelmor {

// The world's primitives as one triangle mesh in world coordinates, with one material per
// exported object, written as a .glsm file and a .gll material library of the same name.

// Fills the mesh and `library` from the world and writes both files. The materials are built in
// `library`, emptied first; without one the export works in a library of its own, so the
// editor's main library (which loaded models refer to) is never emptied. Both files go through
// temporaries: a failed export writes neither. Throws FileError(path or the .gll path).
void ExporteMaillage(const TGLBaseSceneObject& world, const std::filesystem::path& path,
                     TGLMaterialLibrary* library = nullptr);

// Builds the mesh of the export without writing anything: mesh.MaterialLibrary receives the
// materials (it must be set). Children are walked from the last to the first.
void AjouteObjetsMaillage(const TGLBaseSceneObject& object, TGLFreeForm& mesh);

// One object: a working mesh object with its triangles in world coordinates, then the object's
// own mesh object and material (OptimiseObjetMaillage).
void ConstruitObjetMaillage(const TGLCustomSceneObject& object, TGLFreeForm& mesh);

// Converts the triangles of mesh.Mesh.objects[working] into an indexed, stripped mesh object
// appended to the mesh, with the object's material; the working mesh object is emptied.
void OptimiseObjetMaillage(const TGLCustomSceneObject& object, std::size_t working,
                           TGLFreeForm& mesh);

// The material an exported object gets: its diffuse colour (alpha included), a faint emission
// and its blending mode.
TGLMaterial MaterialMaillage(const TGLCustomSceneObject& object);

}  // namespace zelmor
