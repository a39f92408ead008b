/*
 * Turns a material library into a component record. Each material becomes one collection item
 * holding its name first, then the properties of a reused scene object that carries that material.
 */
#include "persistence/material_library_record.h"

#include "scene/object_streaming.h"
#include "scene/primitives.h"

namespace zelmor {

ComponentRecord MaterialLibraryToRecord(const TGLMaterialLibrary& library) {
  ComponentRecord record;
  record.className = "TGLMaterialLibrary";
  record.name = library.Name;
  // An empty library yields no Materials property at all, only the class name and the name.
  if (library.Materials.empty()) return record;
  StreamValue materials;
  materials.kind = ValueKind::Collection;
  // A material streams like the material of a scene object.
  TGLSceneObject carrier;
  for (const auto& m : library.Materials) {
    std::vector<StreamProperty> item{{"Name", StreamValue::Text(m.Name)}};
    carrier.Material = m.Material;
    for (auto& p : ObjectToRecord(carrier).properties) item.push_back(std::move(p));
    materials.collection.push_back(std::move(item));
  }
  record.properties.push_back({"Materials", std::move(materials)});
  return record;
}

}  // namespace zelmor
