#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "scene/class_registry.h"
#include "scene/component_record.h"
#include "scene/scene_object.h"

namespace zelmor {

// An object with its children as a component record: every streamed property of its class
// chain, base class first, that differs from a new instance's value.
ComponentRecord ObjectToRecord(const TGLBaseSceneObject& object);

// The properties ObjectToRecord keeps for the object itself (not its children), in the same
// order, each handed to visit with a value it may change.
void ForEachStreamedValue(const TGLBaseSceneObject& object,
                          const std::function<void(const PropertyInfo&, StreamValue&)>& visit);

// Re-creates an object with its children. An unknown class, an unknown property or a value of
// the wrong kind throws FileError(source, fault).
ObjectPtr ObjectFromRecord(const ComponentRecord& record, const ClassRegistry& classes,
                           const std::string& source);

// The same through the binary component stream.
std::string WriteObjectStream(const TGLBaseSceneObject& object);
ObjectPtr ReadObjectStream(std::string_view bytes, const ClassRegistry& classes,
                           const std::string& source);

// The streamed properties of a class, base class first.
std::vector<const PropertyInfo*> AllProperties(const ClassInfo& cls);

// The properties of a class by stream name as a reader looks them up: exact names, a derived
// class's property hiding a base class's of the same name.
class PropertyTable {
 public:
  explicit PropertyTable(const ClassInfo& cls);
  // `next` carries the place after the last name found: a stream lists the properties in the
  // table's order, so the name looked for is usually the next entry. Start it at 0.
  const PropertyInfo* Find(std::string_view name, std::size_t& next) const;

 private:
  std::vector<const PropertyInfo*> entries_;  // base class first, as written
};

// Made once per class.
const PropertyTable& PropertyTableOf(const ClassInfo& cls);

}  // namespace zelmor
