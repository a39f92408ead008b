#pragma once

#include <filesystem>
#include <string>

#include "scene/free_form.h"
#include "scene/material.h"
#include "scene/primitives.h"

namespace zelmor {

// The container older world files used for a model: an inner box that outlines the mesh and
// the inner mesh itself, with a material library of its own. Worlds convert it to a
// TMyFreeForm when they are read.
class TObjet3ds : public TGLDummyCube {
  ZELMOR_SCENE_CLASS(TObjet3ds)
 public:
  static constexpr std::size_t kMaxFileNameLength = 250;

  TObjet3ds();

  // The model file's name, at most kMaxFileNameLength bytes (streamed).
  const std::string& NomFichier() const { return nomFichier_; }
  void SetNomFichier(std::string_view name);

  TGLMaterialLibrary& Library() { return library_; }
  // The inner children; null once a command has taken them out of the container.
  TGLDummyCube* InnerBox() const;
  TGLFreeForm* InnerMesh() const;

  // Empties the inner mesh and the own library.
  void Clear();
  // Loads the inner mesh and fits the inner box to it; throws FileError (also for a missing
  // file: a legacy container without its model cannot be converted).
  void Load(const std::filesystem::path& path);

  void Loaded() override;

 private:
  TGLDummyCube& AddInnerBox();
  TGLFreeForm& AddInnerMesh();

  std::string nomFichier_;
  TGLMaterialLibrary library_;
  bool innerResolved_ = false;
};

}  // namespace zelmor
