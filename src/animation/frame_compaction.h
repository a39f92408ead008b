#pragma once

#include <vector>

#include "animation/obj_simple.h"

namespace zelmor {

// Compaction keeps in a frame only the states that differ from the previous frame; expansion
// restores the full frame from the previous one.

// Removes from `target` every state equal to the reference's state at the same index. A state is
// equal when it belongs to the same object, has the same values and, once its own equal children
// are removed the same way, has no children left.
void DropUnchanged(const std::vector<TObjSimple>& reference, std::vector<TObjSimple>& target);

// Inserts, at each position of the reference list, a copy of the reference's state unless the
// target's state there belongs to the object at the same place in the scene tree, whose children
// are then completed the same way.
void CompleteFrom(const std::vector<TObjSimple>& reference, std::vector<TObjSimple>& target);

}  // namespace zelmor
