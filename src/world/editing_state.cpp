/*
 * Starts the editing context at the world and finds fixed objects by a linear search on their
 * addresses.
 */
#include "world/editing_state.h"

#include <algorithm>

namespace zelmor {

EditingState::EditingState(TGLBaseSceneObject& world, std::vector<TGLBaseSceneObject*> fixedObjects)
    : ObjetsFixes(std::move(fixedObjects)), world_(&world), groupeCourant_(&world) {}

bool EditingState::IsFixed(const TGLBaseSceneObject& object) const {
  return std::find(ObjetsFixes.begin(), ObjetsFixes.end(), &object) != ObjetsFixes.end();
}

}  // namespace zelmor
