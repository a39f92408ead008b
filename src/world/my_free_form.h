#pragma once

#include <filesystem>
#include <string>

#include <glm/vec3.hpp>

#include "scene/free_form.h"
#include "world/dialogs.h"
#include "world/texts.h"

namespace zelmor {

// A model of the world: a mesh loaded from a model file, tied to that file by its name.
class TMyFreeForm : public TGLFreeForm {
  ZELMOR_SCENE_CLASS(TMyFreeForm)
 public:
  // The model file's name without its folder (streamed; a world is reloaded by it).
  std::string NomFichier;

  // Loads a model file. A missing file is told to the user and changes nothing (false);
  // an unreadable or malformed file throws FileError, leaving the mesh cleared.
  bool Load(const std::filesystem::path& path, Dialogs& dialogs, const Texts& texts);

  // Empties the mesh (hides the base's, to keep the cached extents right).
  void Clear();

  const glm::vec3& MinExtent() const { return min_; }
  const glm::vec3& MaxExtent() const { return max_; }
  // The full path of the last file loaded (not streamed).
  const std::filesystem::path& LastPath() const { return lastPath_; }

 private:
  void RecomputeExtents() { GetExtents(min_, max_); }

  glm::vec3 min_{0};
  glm::vec3 max_{0};
  std::filesystem::path lastPath_;
};

// The text shown when a model file is missing.
std::string MissingModelMessage(const std::filesystem::path& path, const Texts& texts);

}  // namespace zelmor
