#include "world/naming.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "base/text.h"
#include "world/reserved_names.h"

namespace zelmor {

namespace {

constexpr std::string_view kDefaultBase = "SansNom";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

std::string_view WithoutTrailingDigits(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0 && IsDigit(s[end - 1])) --end;
  return s.substr(0, end);
}

}  // namespace

bool IsValidIdentifier(std::string_view name) {
  if (name.empty() || !IsIdentStart(name[0])) return false;
  for (char c : name)
    if (!IsIdentStart(c) && !IsDigit(c)) return false;
  return true;
}

// --- NameIndex

NameIndex::NameIndex(const TGLBaseSceneObject& root) : root_(&root) {
  // Sized once: growing a large table step by step costs more than walking the tree twice.
  std::size_t objects = 0;
  std::vector<const TGLBaseSceneObject*> stack{&root};
  while (!stack.empty()) {
    const TGLBaseSceneObject* o = stack.back();
    stack.pop_back();
    objects += o->Children().size();
    // Only objects with children wait on the stack.
    for (const auto& child : o->Children())
      if (!child->Children().empty()) stack.push_back(child.get());
  }
  Grow(objects);
  for (const auto& child : root.Children()) AddSubtree(*child);
}

void NameIndex::Clear() {
  slots_ = {};
  used_ = 0;
  counters_.clear();
}

std::string NameIndex::Key(std::string_view name) {
  return AsciiLowered(name);
}

std::uint64_t NameIndex::Hash(std::string_view name) {
  return NoCaseHash(name);
}

bool NameIndex::SameName(std::string_view a, std::string_view b) {
  return SameTextNoCase(a, b);
}

std::size_t NameIndex::Probe(std::string_view name, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>(hash) & mask;
  while (slots_[i].count != 0) {
    if (slots_[i].hash == hash && SameName(slots_[i].name, name)) return i;
    i = (i + 1) & mask;
  }
  return i;
}

void NameIndex::Grow(std::size_t at_least) {
  std::size_t size = 16;
  while (size < 2 * at_least) size *= 2;
  if (size <= slots_.size()) return;
  std::vector<Slot> old = std::move(slots_);
  slots_ = std::vector<Slot>(size);
  for (Slot& slot : old) {
    if (slot.count == 0) continue;
    slots_[Probe(slot.name, slot.hash)] = std::move(slot);
  }
}

// Backward-shift deletion: later entries of the probe run move up, so no run is ever cut.
void NameIndex::EraseSlot(std::size_t slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = slot;
  for (std::size_t j = (hole + 1) & mask; slots_[j].count != 0; j = (j + 1) & mask) {
    const std::size_t home = static_cast<std::size_t>(slots_[j].hash) & mask;
    // The entry stays when its home lies cyclically in (hole, j].
    const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (stays) continue;
    slots_[hole] = std::move(slots_[j]);
    hole = j;
  }
  slots_[hole] = Slot();
  --used_;
}

int NameIndex::Count(std::string_view name) const {
  if (slots_.empty()) return 0;
  return slots_[Probe(name, Hash(name))].count;
}

bool NameIndex::IsTaken(std::string_view name) const {
  return Count(name) > 0 || IsReservedName(name);
}

void NameIndex::Add(std::string_view name) {
  if (2 * (used_ + 1) > slots_.size()) Grow(used_ + 1);
  const std::uint64_t hash = Hash(name);
  Slot& slot = slots_[Probe(name, hash)];
  if (slot.count == 0) {
    slot.name.assign(name);
    slot.hash = hash;
    ++used_;
  }
  if (++slot.count == 1) Retaken(name);
}

void NameIndex::Remove(std::string_view name) {
  if (slots_.empty()) return;
  const std::size_t at = Probe(name, Hash(name));
  if (slots_[at].count == 0) return;
  if (--slots_[at].count > 0) return;
  EraseSlot(at);
  Freed(name);
}

namespace {

// Splits base + counter; false for a name that no counter of its base gives: no digits, or a
// leading zero (counters are written without one).
bool SplitCounter(std::string_view key, std::string_view& base, long long& counter) {
  base = WithoutTrailingDigits(key);
  std::string_view digits = key.substr(base.size());
  if (digits.empty() || digits[0] == '0') return false;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), counter);
  return ec == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

// The counters known for the base of a name with a counter, and that counter; none when no
// look-up of the base happened yet.
NameIndex::Counters* NameIndex::CountersOf(std::string_view name, long long& counter) {
  if (counters_.empty()) return nullptr;  // no base looked up yet
  const std::string key = Key(name);
  std::string_view base;
  if (!SplitCounter(key, base, counter)) return nullptr;
  auto it = counters_.find(std::string(base));
  return it == counters_.end() ? nullptr : &it->second;
}

void NameIndex::Freed(std::string_view name) {
  long long k = 0;
  if (Counters* counters = CountersOf(name, k); counters && k < counters->frontier)
    counters->holes.insert(k);
}

void NameIndex::Retaken(std::string_view name) {
  long long k = 0;
  if (Counters* counters = CountersOf(name, k)) counters->holes.erase(k);
}

void NameIndex::AddSubtree(const TGLBaseSceneObject& object) {
  Add(object.Name);
  std::vector<const TGLBaseSceneObject*> stack{&object};
  while (!stack.empty()) {
    const TGLBaseSceneObject* o = stack.back();
    stack.pop_back();
    // Only objects with children wait on the stack.
    for (const auto& child : o->Children()) {
      Add(child->Name);
      if (!child->Children().empty()) stack.push_back(child.get());
    }
  }
}

void NameIndex::RemoveSubtree(const TGLBaseSceneObject& object) {
  std::vector<const TGLBaseSceneObject*> stack{&object};
  while (!stack.empty()) {
    const TGLBaseSceneObject* o = stack.back();
    stack.pop_back();
    Remove(o->Name);
    for (const auto& child : o->Children()) stack.push_back(child.get());
  }
}

long long NameIndex::FirstFreeCounter(std::string_view base) {
  Counters& known = counters_[Key(base)];
  std::string candidate(base);
  auto spell = [&](long long counter) -> const std::string& {
    candidate.resize(base.size());
    candidate += std::to_string(counter);
    return candidate;
  };
  // A hole may be a reserved name: that one stays taken for good.
  while (!known.holes.empty()) {
    long long hole = *known.holes.begin();
    if (!IsTaken(spell(hole))) return hole;
    known.holes.erase(known.holes.begin());
  }
  long long counter = known.frontier;
  while (IsTaken(spell(counter))) ++counter;
  known.frontier = counter;
  return counter;
}

// --- naming

namespace {

// The object already bears a name that only it bears and that may be given: naming it again
// would give the same name.
bool KeepsItsName(const NameIndex& index, const TGLBaseSceneObject& object,
                  std::string_view baseName) {
  return !baseName.empty() && baseName == object.Name && index.Count(baseName) == 1 &&
         IsValidIdentifier(baseName) && !IsReservedName(baseName);
}

// `counted`: the object is under the index's root, so its names are in the index.
void NameObject(NameIndex& index, TGLBaseSceneObject& object, std::string baseName, bool counted) {
  // Keeping a name that only this object bears is what the steps below give; taken first, it
  // spares the index a removal and an addition per object in NomsUniques.
  if (counted && KeepsItsName(index, object, baseName)) return;
  if (counted) index.Remove(object.Name);
  object.Name.clear();

  // A name the component library would refuse is never given: the object is named like an
  // unnamed one instead.
  std::string_view base =
      baseName.empty() || !IsValidIdentifier(baseName) ? kDefaultBase : std::string_view(baseName);
  std::string name;
  if (!index.IsTaken(base)) {
    name = base;
  } else {
    base = WithoutTrailingDigits(base);
    if (!index.IsTaken(base))
      name = base;
    else
      name = std::string(base) + std::to_string(index.FirstFreeCounter(base));
  }
  object.Name = std::move(name);
  if (counted) index.Add(object.Name);
}

}  // namespace

void NommeObjet(NameIndex& index, TGLBaseSceneObject& object, std::string_view baseName) {
  // The base is copied first: it may be the object's own name, which is cleared.
  NameObject(index, object, std::string(baseName), index.Root().IsAncestorOf(object));
}

void NommeObjet(TGLBaseSceneObject& root, TGLBaseSceneObject& object, std::string_view baseName) {
  NameIndex index(root);
  NommeObjet(index, object, baseName);
}

void NomsUniques(TGLBaseSceneObject& root) {
  NameIndex index(root);
  NomsUniques(index);
}

void NomsUniques(NameIndex& index) {
  const TGLBaseSceneObject& root = index.Root();
  std::vector<TGLBaseSceneObject*> stack;
  for (const auto& child : root.Children()) stack.push_back(child.get());
  while (!stack.empty()) {
    TGLBaseSceneObject* o = stack.back();
    stack.pop_back();
    // Most names of an opened world are unique already: checked without a copy of the name.
    if (!KeepsItsName(index, *o, o->Name)) NameObject(index, *o, o->Name, true);
    for (const auto& child : o->Children()) stack.push_back(child.get());
  }
}

}  // namespace zelmor
