#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scene/scene_object.h"

namespace zelmor {

// True for a letter or underscore followed by letters, digits and underscores (ASCII only).
bool IsValidIdentifier(std::string_view name);

// The names borne under a root (root excluded), counted without regard to case, so that naming
// many objects costs a hash look-up per candidate instead of a walk of the tree.
//
// The index mirrors the tree only through its own calls: NommeObjet keeps it right for an
// object under the root; whoever attaches or detaches a subtree tells it with AddSubtree or
// RemoveSubtree.
class NameIndex {
 public:
  explicit NameIndex(const TGLBaseSceneObject& root);

  const TGLBaseSceneObject& Root() const { return *root_; }

  // True when an object under the root bears the name, or when the name may not be given at
  // all (a reserved component name).
  bool IsTaken(std::string_view name) const;
  int Count(std::string_view name) const;

  void Add(std::string_view name);
  void Remove(std::string_view name);
  // The object and its descendants.
  void AddSubtree(const TGLBaseSceneObject& object);
  void RemoveSubtree(const TGLBaseSceneObject& object);

  // Forgets every name (the root stays).
  void Clear();
  // Room for this many names in all, so a known number of additions never regrows the table.
  void Reserve(std::size_t names) { Grow(names); }
  // Distinct names counted.
  std::size_t Size() const { return used_; }

  // The smallest counter >= 1 such that base + counter is free (base ends with a non-digit).
  long long FirstFreeCounter(std::string_view base);

 private:
  static std::string Key(std::string_view name);
  // A name freed (count down to zero) or taken again (count up from zero).
  void Freed(std::string_view name);
  void Retaken(std::string_view name);

  // The counts by name (case ignored), in one open-addressed table: names as first met, with
  // their hash, so a look-up costs one probe run and no folded copy.
  struct Slot {
    std::string name;
    std::uint64_t hash = 0;
    int count = 0;  // 0: free slot
  };
  static std::uint64_t Hash(std::string_view name);
  static bool SameName(std::string_view a, std::string_view b);
  // The slot holding the name, or the free slot where it would go.
  std::size_t Probe(std::string_view name, std::uint64_t hash) const;
  void Grow(std::size_t at_least);
  void EraseSlot(std::size_t slot);

  // What is known of the counters of one base: every counter from 1 below the frontier is
  // taken, except the holes. Looking a base up scans from the frontier once; removals and
  // additions keep the holes, so renaming many objects stays linear overall.
  struct Counters {
    long long frontier = 1;
    std::set<long long> holes;
  };

  const TGLBaseSceneObject* root_;
  std::vector<Slot> slots_;  // size a power of two, at most half used
  std::size_t used_ = 0;
  std::unordered_map<std::string, Counters> counters_;  // by lower-case base
  Counters* CountersOf(std::string_view name, long long& counter);
};

// Gives the object a name that no other object under the root bears (case ignored):
// the base (or "SansNom" when empty) when free, else the base without its trailing digits,
// followed by the first counter from 1 that makes it free.
//
// The main window's component names (reserved_names.h) count as taken, so "World" becomes
// "World1"; a base that is not an identifier is replaced by "SansNom", so every object keeps a
// valid name.
void NommeObjet(TGLBaseSceneObject& root, TGLBaseSceneObject& object, std::string_view baseName);
// The same with an index over the root shared by many calls.
void NommeObjet(NameIndex& index, TGLBaseSceneObject& object, std::string_view baseName);

// NommeObjet(root, object, its own name) for every object under the root (root excluded), depth
// first, each object before its children, children from last to first: an object is renamed
// when another one still bears its name at its visit, so objects just appended to the root are
// renamed and the older ones keep their names.
void NomsUniques(TGLBaseSceneObject& root);
// The same with an index that already counts every name under its root.
void NomsUniques(NameIndex& index);

}  // namespace zelmor
