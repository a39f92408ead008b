#pragma once

#include <string>
#include <utility>
#include <vector>

#include "scene/material.h"
#include "scene/scene_object.h"

namespace zelmor {

class EditorSession;

// What colour, texture and transparency commands change on one object: its material and, for a
// model, the library its mesh takes its materials from.
struct MaterialState {
  TGLMaterial material;
  TGLMaterialLibrary* library = nullptr;
  std::string libraryName;

  static MaterialState Of(const TGLCustomSceneObject& object);
  void ApplyTo(TGLCustomSceneObject& object) const;
  // The texture's file name: what the history holds beyond the state's own size.
  std::size_t HeldBytes() const;
  friend bool operator==(const MaterialState&, const MaterialState&) = default;
};

// Sets the materials of many objects in one recorded edit; consecutive calls on the same objects
// in one transaction fold into one edit (a slider moved many times).
void SetMaterials(EditorSession& session,
                  const std::vector<std::pair<TGLCustomSceneObject*, MaterialState>>& changes);

// The objects with a material in the subtree (the object included), depth first; the children
// of a mesh are left out when `intoMeshes` is false.
std::vector<TGLCustomSceneObject*> MaterialObjects(TGLBaseSceneObject& root, bool intoMeshes);

}  // namespace zelmor
