#include "scene/object_streaming.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "scene/component_stream.h"
#include "scene/file_error.h"

namespace zelmor {

namespace {

// A new instance of each class gives the defaults that are not written.
const TGLBaseSceneObject* Prototype(const ClassInfo& cls) {
  static std::mutex mutex;
  static std::map<const ClassInfo*, ObjectPtr> prototypes;
  std::lock_guard lock(mutex);
  auto& slot = prototypes[&cls];
  if (!slot && cls.create) slot = cls.create();
  return slot.get();
}

const PropertyInfo* FindProperty(const ClassInfo& cls, std::string_view name) {
  for (const ClassInfo* c = &cls; c; c = c->parent)
    for (const auto& p : c->properties)
      if (p.name == name) return &p;
  return nullptr;
}

constexpr int kMaxDepth = 256;

ObjectPtr FromRecord(const ComponentRecord& record, const ClassRegistry& classes,
                     const std::string& source, int depth) {
  if (depth > kMaxDepth) throw FileError(source, "objects nested too deeply");
  const ClassInfo* cls = classes.Find(record.className);
  if (!cls || !cls->create) throw FileError(source, "unknown class \"" + record.className + "\"");
  ObjectPtr object = cls->create();
  object->Name = record.name;
  for (const auto& property : record.properties) {
    const PropertyInfo* info = FindProperty(*cls, property.name);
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

std::vector<const PropertyInfo*> AllProperties(const ClassInfo& cls) {
  std::vector<const ClassInfo*> chain;
  for (const ClassInfo* c = &cls; c; c = c->parent) chain.push_back(c);
  std::vector<const PropertyInfo*> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& p : (*it)->properties) out.push_back(&p);
  return out;
}

ComponentRecord ObjectToRecord(const TGLBaseSceneObject& object) {
  ComponentRecord record;
  record.className = std::string(object.ClassName());
  record.name = object.Name;
  const TGLBaseSceneObject* prototype = Prototype(object.Class());
  for (const PropertyInfo* p : AllProperties(object.Class())) {
    StreamValue value = p->get(object);
    if (prototype && p->get(*prototype) == value) continue;
    record.properties.push_back({std::string(p->name), std::move(value)});
  }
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
