#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "scene/material.h"
#include "scene/mesh_data.h"

namespace zelmor {

// Reads a model (3DS, PRJ, glTF 2.0) from its bytes with assimp. formatHint is the extension
// assimp should take the bytes for ("3ds", "prj", "glb", "gltf"); only that format's reader is
// tried. Any file assimp asks for besides the bytes is looked up in the model's folder only (by
// file name; a glTF's by a relative path that stays inside the folder); path
// serves for that and for errors. Each mesh placed in the node tree becomes one mesh object, its
// vertices in model coordinates, with one triangle face group naming its material. When
// materialsOut is given, the model's named materials are added to it (a name it already holds is
// left as it is).
MeshData ImportWithAssimp(std::string_view bytes, std::string_view formatHint,
                          const std::filesystem::path& path, TGLMaterialLibrary* materialsOut);

}  // namespace zelmor
