/*
 * Captures and restores what material commands change on a scene object, and gathers the objects
 * those commands act on. MaterialState::Of snapshots an object's material plus, for a free-form
 * mesh, its library pointer and name. ApplyTo writes such a snapshot back and rebuilds the mesh
 * structure only when the library changed. SetMaterials hands a batch of snapshots to ValueEdit,
 * and MaterialObjects walks a subtree depth first to list the objects that hold a material.
 */
#include "editing/material_edits.h"

#include <memory>

#include "editing/editor_session.h"
#include "editing/value_edit.h"
#include "scene/free_form.h"

namespace zelmor {

MaterialState MaterialState::Of(const TGLCustomSceneObject& object) {
  MaterialState state{object.Material, nullptr, {}};
  if (const auto* mesh = As<TGLFreeForm>(&object)) {
    state.library = mesh->MaterialLibrary;
    state.libraryName = mesh->MaterialLibraryName;
  }
  return state;
}

std::size_t MaterialState::HeldBytes() const {
  return material.Texture.PictureFileName.size();
}

void MaterialState::ApplyTo(TGLCustomSceneObject& object) const {
  object.Material = material;
  if (auto* mesh = As<TGLFreeForm>(&object)) {
    const bool changed =
        mesh->MaterialLibrary != library || mesh->MaterialLibraryName != libraryName;
    mesh->MaterialLibrary = library;
    mesh->MaterialLibraryName = libraryName;
    // Only a library change triggers the structure rebuild; a colour or texture change alone
    // leaves the mesh structure as it is.
    if (changed) mesh->StructureChanged();
  }
}

namespace {

void Collect(TGLBaseSceneObject& o, bool intoMeshes, std::vector<TGLCustomSceneObject*>& into) {
  if (auto* custom = As<TGLCustomSceneObject>(&o)) into.push_back(custom);
  // The mesh itself is collected before this stop, so with intoMeshes false a model counts as one
  // object and its children are skipped.
  if (!intoMeshes && Is<TGLFreeForm>(o)) return;
  for (const auto& child : o.Children()) Collect(*child, intoMeshes, into);
}

}  // namespace

void SetMaterials(EditorSession& session,
                  const std::vector<std::pair<TGLCustomSceneObject*, MaterialState>>& changes) {
  // An empty batch returns before ValueEdit is reached, so no edit is recorded for it.
  if (changes.empty()) return;
  ValueEdit<TGLCustomSceneObject, MaterialState>::Set(session, changes);
}

std::vector<TGLCustomSceneObject*> MaterialObjects(TGLBaseSceneObject& root, bool intoMeshes) {
  std::vector<TGLCustomSceneObject*> objects;
  Collect(root, intoMeshes, objects);
  return objects;
}

}  // namespace zelmor
