#include "world/editing_state.h"

#include <algorithm>

namespace zelmor {

EditingState::EditingState(TGLBaseSceneObject& world, std::vector<TGLBaseSceneObject*> fixedObjects)
    : ObjetsFixes(std::move(fixedObjects)), world_(&world), groupeCourant_(&world) {}

bool EditingState::IsFixed(const TGLBaseSceneObject& object) const {
  return std::find(ObjetsFixes.begin(), ObjetsFixes.end(), &object) != ObjetsFixes.end();
}

void ChangeEchelleMonde(TGLBaseSceneObject& root, float factor) {
  for (const auto& child : root.Children()) {
    child->Scale.Scale(factor);
    child->Position.Scale(factor);
  }
}

}  // namespace zelmor
