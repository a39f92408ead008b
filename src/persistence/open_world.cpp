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
  OuvreFichier(world, true, read, world, file, context);
  NomsUniques(world);
}

}  // namespace zelmor
