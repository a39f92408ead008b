/*
 * Picks the material an object is drawn with: the first library material that a free-form mesh's
 * face groups name, otherwise the object's own material, and none for an object that is not a
 * custom scene object.
 */
#include "scene/drawn_material.h"

#include "scene/free_form.h"
#include "scene/primitives.h"

namespace zelmor {

const TGLMaterial* DrawnMaterial(const TGLBaseSceneObject& object) {
  const auto* custom = As<TGLCustomSceneObject>(&object);
  if (!custom) return nullptr;
  if (const auto* mesh = As<TGLFreeForm>(&object);
      mesh && mesh->UseMeshMaterials && mesh->MaterialLibrary) {
    for (const auto& part : mesh->Mesh.objects)
      for (const auto& group : part.faceGroups)
        if (!group.materialName.empty())
          if (const auto* found = mesh->MaterialLibrary->Find(group.materialName))
            return &found->Material;
  }
  return &custom->Material;
}

}  // namespace zelmor
