#pragma once

#include <string>
#include <string_view>

#include "scene/class_registry.h"
#include "scene/component_record.h"
#include "scene/scene_object.h"

namespace zelmor {

// An object with its children as a component record: every streamed property of its class
// chain, base class first, that differs from a new instance's value.
ComponentRecord ObjectToRecord(const TGLBaseSceneObject& object);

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

}  // namespace zelmor
