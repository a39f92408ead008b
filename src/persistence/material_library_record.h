#pragma once

#include "scene/component_record.h"
#include "scene/material.h"

namespace zelmor {

// A material library as a component record: its name and a collection "Materials" whose items
// hold each material's name and the material properties that differ from the defaults.
ComponentRecord MaterialLibraryToRecord(const TGLMaterialLibrary& library);

}  // namespace zelmor
