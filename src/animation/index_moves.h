#pragma once

namespace zelmor {

// Where the item at index i of a list stands once the item at `from` has moved to `to` and the
// ones between have shifted by one place. Used to keep indexes into a list (an animation's
// next animation, its sound frame, the current animation) on the items they named.
inline int IndexAfterMove(int i, int from, int to) {
  if (i == from) return to;
  if (from < to && i > from && i <= to) return i - 1;
  if (to < from && i >= to && i < from) return i + 1;
  return i;
}

}  // namespace zelmor
