/*
 * Converts scene objects to component records and back, either directly or through the binary
 * component stream. Saving walks each class chain base first and keeps only the values that differ
 * from those of a cached prototype of the class. Loading creates each class through the registry,
 * resolves every recorded name through a per-class PropertyTable, and builds the children before
 * calling Loaded. The two per-class caches (Defaults and PropertyTableOf) are filled on first use
 * under their own mutex and keyed by ClassInfo address; std::map nodes never move, so the
 * references they hand out stay valid.
 */
#include "scene/object_streaming.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "base/file_error.h"
#include "scene/component_stream.h"

namespace zelmor {

namespace {

// A class's streamed properties and a new instance's value of each: the defaults that are not
// written. Made once per class, as building the values again for every object saved is most of
// a save's work.
struct ClassDefaults {
  // Base class first; index i here matches values[i].
  std::vector<const PropertyInfo*> properties;
  std::vector<StreamValue> values;  // empty when the class cannot be instantiated
  // The instance the default values were read from, kept alive with its entry.
  ObjectPtr prototype;
};

std::vector<const PropertyInfo*> PropertiesOf(const ClassInfo& cls);

// try_emplace inserts an empty entry, which is filled only on first sight of the class while the
// lock is still held. A class without create gets no values, so ForEachStreamedValue hands out
// every property of that class.
const ClassDefaults& Defaults(const ClassInfo& cls) {
  static std::mutex mutex;
  static std::map<const ClassInfo*, ClassDefaults> defaults;
  std::lock_guard lock(mutex);
  auto [it, inserted] = defaults.try_emplace(&cls);
  if (inserted) {
    ClassDefaults& d = it->second;
    d.properties = PropertiesOf(cls);
    if (cls.create) {
      d.prototype = cls.create();
      for (const PropertyInfo* p : d.properties) d.values.push_back(p->get(*d.prototype));
    }
  }
  return it->second;
}

// Searches from the class itself up through its parents, so a derived property hides a base one of
// the same name; returns nullptr when no class in the chain has the name.
const PropertyInfo* FindProperty(const ClassInfo& cls, std::string_view name) {
  for (const ClassInfo* c = &cls; c; c = c->parent)
    for (const auto& p : c->properties)
      if (p.name == name) return &p;
  return nullptr;
}

// Records nested more than 256 levels below the root throw instead of recursing further.
constexpr int kMaxDepth = 256;

// The root record is depth 0, so a record 257 levels down throws. Properties are set in record
// order, and the same `next` is passed to every lookup so each search starts just after the
// previous match. Children are added before Loaded, so Loaded sees the whole subtree.
ObjectPtr FromRecord(const ComponentRecord& record, const ClassRegistry& classes,
                     const std::string& source, int depth) {
  if (depth > kMaxDepth) throw FileError(source, "objects nested too deeply");
  const ClassInfo* cls = classes.Find(record.className);
  if (!cls || !cls->create) throw FileError(source, "unknown class \"" + record.className + "\"");
  ObjectPtr object = cls->create();
  object->Name = record.name;
  const PropertyTable& table = PropertyTableOf(*cls);
  std::size_t next = 0;
  for (const auto& property : record.properties) {
    const PropertyInfo* info = table.Find(property.name, next);
    if (!info)
      throw FileError(source,
                      "class " + record.className + " has no property \"" + property.name + "\"");
    try {
      info->set(*object, property.value);
    } catch (const std::exception& e) {
      throw FileError(source, "property " + property.name + " of " + record.className + " \"" +
                                  record.name + "\": " + e.what());
    }
  }
  for (const auto& child : record.children)
    object->AddChild(FromRecord(child, classes, source, depth + 1));
  object->Loaded();
  return object;
}

}  // namespace

namespace {

// The chain is gathered derived to base and then read in reverse. For C deriving from B deriving
// from A, the result is A's properties, then B's, then C's, each in declaration order.
std::vector<const PropertyInfo*> PropertiesOf(const ClassInfo& cls) {
  std::vector<const ClassInfo*> chain;
  for (const ClassInfo* c = &cls; c; c = c->parent) chain.push_back(c);
  std::vector<const PropertyInfo*> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& p : (*it)->properties) out.push_back(&p);
  return out;
}

}  // namespace

std::vector<const PropertyInfo*> AllProperties(const ClassInfo& cls) {
  return PropertiesOf(cls);
}

PropertyTable::PropertyTable(const ClassInfo& cls) {
  // Each entry resolved as by name, so a hidden base property gives the derived one.
  for (const PropertyInfo* p : PropertiesOf(cls)) entries_.push_back(FindProperty(cls, p->name));
}

// A circular search starting at next. With n = 5 and next = 3, entries are tried in the order 3,
// 4, 0, 1, 2. A hit sets next to i + 1, which can equal n; the next call wraps it to 0. A miss
// leaves next unchanged.
const PropertyInfo* PropertyTable::Find(std::string_view name, std::size_t& next) const {
  const std::size_t n = entries_.size();
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t i = next + k;
    if (i >= n) i -= n;
    if (entries_[i]->name == name) {
      next = i + 1;
      return entries_[i];
    }
  }
  return nullptr;
}

// The PropertyTable is constructed only when this class is inserted for the first time.
const PropertyTable& PropertyTableOf(const ClassInfo& cls) {
  static std::mutex mutex;
  static std::map<const ClassInfo*, PropertyTable> tables;
  std::lock_guard lock(mutex);
  return tables.try_emplace(&cls, cls).first->second;
}

void ForEachStreamedValue(const TGLBaseSceneObject& object,
                          const std::function<void(const PropertyInfo&, StreamValue&)>& visit) {
  const ClassDefaults& defaults = Defaults(object.Class());
  for (std::size_t i = 0; i < defaults.properties.size(); ++i) {
    const PropertyInfo* p = defaults.properties[i];
    StreamValue value = p->get(object);
    // Index i pairs each property with the prototype value read in the same order.
    if (!defaults.values.empty() && defaults.values[i] == value) continue;
    visit(*p, value);
  }
}

// Recurses into children with no depth limit.
ComponentRecord ObjectToRecord(const TGLBaseSceneObject& object) {
  ComponentRecord record;
  record.className = std::string(object.ClassName());
  record.name = object.Name;
  ForEachStreamedValue(object, [&](const PropertyInfo& p, StreamValue& value) {
    record.properties.push_back({std::string(p.name), std::move(value)});
  });
  record.children.reserve(object.Children().size());
  for (const auto& child : object.Children()) record.children.push_back(ObjectToRecord(*child));
  return record;
}

ObjectPtr ObjectFromRecord(const ComponentRecord& record, const ClassRegistry& classes,
                           const std::string& source) {
  return FromRecord(record, classes, source, 0);
}

std::string WriteObjectStream(const TGLBaseSceneObject& object) {
  return WriteComponentStream(ObjectToRecord(object));
}

ObjectPtr ReadObjectStream(std::string_view bytes, const ClassRegistry& classes,
                           const std::string& source) {
  return ObjectFromRecord(ReadComponentStream(bytes, source), classes, source);
}

}  // namespace zelmor
