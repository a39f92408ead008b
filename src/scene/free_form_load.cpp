/*
 * Loads a mesh file into a local copy and shifts its vertices so that the chosen axes are centred
 * on zero. Only after that does it replace Mesh and drop the cached drawable, so a LoadMeshFile
 * that throws leaves Mesh as it was.
 */
#include "scene/free_form.h"
#include "scene/mesh_files.h"

namespace zelmor {

void TGLFreeForm::LoadFromFile(const std::filesystem::path& path) {
  MeshData loaded = LoadMeshFile(path, MaterialLibrary);
  if (AutoCentering != 0) {
    Extents e = MeshExtents(loaded);
    glm::vec3 centre = (e.min + e.max) * 0.5f;
    glm::vec3 shift(AutoCentering & macCenterX ? -centre.x : 0.0f,
                    AutoCentering & macCenterY ? -centre.y : 0.0f,
                    AutoCentering & macCenterZ ? -centre.z : 0.0f);
    for (auto& object : loaded.objects)
      for (auto& v : object.vertices) v += shift;
  }
  Mesh = std::move(loaded);
  StructureChanged();
}

}  // namespace zelmor
