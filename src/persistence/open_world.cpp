#include "persistence/open_world.h"

#include "world/naming.h"

namespace zelmor {

bool IsAnimationFile(const std::filesystem::path& file) {
  return file.extension() == ".anm";
}

void OuvreMonde(TGLBaseSceneObject& world, const std::filesystem::path& file, WorldContext& context,
                WorldAnimations* animations) {
  world.DeleteChildren();
  WorldAnimations* read = IsAnimationFile(file) ? animations : nullptr;
  // One index serves the reading and the unique-name pass after it.
  NameIndex names(world);
  OuvreFichier(names, true, read, world, file, context);
  NomsUniques(names);
}

}  // namespace zelmor
