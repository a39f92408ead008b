#pragma once

#include <filesystem>
#include <string>

#include "scene/mesh_data.h"
#include "scene/scene_object.h"

namespace zelmor {

enum MeshAutoCentering : unsigned char { macCenterX = 1, macCenterY = 2, macCenterZ = 4 };

// A mesh loaded from a model file.
class TGLFreeForm : public TGLSceneObject {
  ZELMOR_SCENE_CLASS(TGLFreeForm)
 public:
  MeshData Mesh;
  // The library the mesh's face groups name their materials in (not owned).
  TGLMaterialLibrary* MaterialLibrary = nullptr;
  std::string MaterialLibraryName;  // what streams when no library is attached
  bool UseMeshMaterials = true;
  unsigned char AutoCentering = 0;

  // Replaces the mesh with the file's, by its extension; throws FileError. Materials the file
  // brings are added to MaterialLibrary when there is one.
  void LoadFromFile(const std::filesystem::path& path);
  void Clear() { Mesh.objects.clear(); }
  // Bounds of the mesh's vertices in the object's own axes; zero when empty.
  void GetExtents(glm::vec3& min, glm::vec3& max) const;

  glm::vec3 AxisAlignedHalfSizes() const override;
  std::shared_ptr<const ShapeMesh> Triangulation() const override;
  // Marks the mesh as changed so its drawable form is rebuilt.
  void StructureChanged() { drawable_.reset(); }

 private:
  mutable std::shared_ptr<const ShapeMesh> drawable_;
};

}  // namespace zelmor
