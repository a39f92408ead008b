/*
 * Looks materials up by name in a library, the first match winning, and appends new ones without
 * checking whether the name is already there.
 */
#include "scene/material.h"

namespace zelmor {

const TGLLibMaterial* TGLMaterialLibrary::Find(std::string_view name) const {
  for (const auto& m : Materials)
    if (m.Name == name) return &m;
  return nullptr;
}

TGLLibMaterial& TGLMaterialLibrary::Add(std::string name, const TGLMaterial& material) {
  Materials.push_back({std::move(name), material});
  return Materials.back();
}

}  // namespace zelmor
