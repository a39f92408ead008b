#pragma once

// Stereolithography files, ASCII and binary. A binary file is 80 header bytes, a u32 triangle
// count and 50 bytes per triangle (normal, three corners, attribute word), its size matching
// the count exactly; anything else starting with "solid" is read as ASCII text.

#include <string>
#include <string_view>

#include "scene/mesh_data.h"

namespace zelmor {

// One mesh object per solid: three vertices per facet, each with the facet's normal (computed
// from the corners when the file's normal is zero), one triangle face group without a material.
// Throws FileError(file, what is wrong and where) on any fault.
MeshData DecodeStl(std::string_view bytes, const std::string& file);

}  // namespace zelmor
