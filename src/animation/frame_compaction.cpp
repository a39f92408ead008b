#include "animation/frame_compaction.h"

#include <algorithm>

namespace zelmor {

namespace {

bool Redundant(const TObjSimple& reference, TObjSimple& target) {
  DropUnchanged(reference.Children, target.Children);
  // The same object too: after the world's structure changed, equal values at one index may
  // belong to two different objects, and dropping one would hand its place to the other.
  return target.Children.empty() && target.SceneObject == reference.SceneObject &&
         target.Position == reference.Position && target.Direction == reference.Direction &&
         target.Up == reference.Up && target.Scale == reference.Scale &&
         target.Couleur == reference.Couleur && target.Transparence == reference.Transparence;
}

// Whether two objects sit at the same index among their parents' children.
bool SameSlot(const TGLBaseSceneObject* a, const TGLBaseSceneObject* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->Parent() == b->Parent()) return false;  // two children of one parent
  return a->Index() == b->Index();
}

}  // namespace

void DropUnchanged(const std::vector<TObjSimple>& reference, std::vector<TObjSimple>& target) {
  // Each comparison depends only on its own index, so one forward pass can keep the survivors.
  const std::size_t common = std::min(reference.size(), target.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (i < common && Redundant(reference[i], target[i])) continue;
    if (kept != i) target[kept] = std::move(target[i]);
    ++kept;
  }
  target.resize(kept);
}

void CompleteFrom(const std::vector<TObjSimple>& reference, std::vector<TObjSimple>& target) {
  if (reference.empty()) return;
  std::vector<TObjSimple> full;
  full.reserve(std::max(reference.size(), target.size()));
  std::size_t next = 0;  // the first target state not placed yet
  for (const TObjSimple& s : reference) {
    if (next < target.size() && SameSlot(target[next].SceneObject, s.SceneObject)) {
      CompleteFrom(s.Children, target[next].Children);
      full.push_back(std::move(target[next++]));
    } else {
      full.push_back(s);
    }
  }
  for (; next < target.size(); ++next) full.push_back(std::move(target[next]));
  target = std::move(full);
}

}  // namespace zelmor
