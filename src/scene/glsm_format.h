#pragma once

// The editor's own mesh file (.glsm). Binary, little-endian:
//   magic "ZGSM", version u32 (1), mesh object count u32, then per mesh object:
//     name: u32 length + UTF-8 bytes
//     vertex count u32 + 3 floats each
//     normal count u32 (0 or the vertex count) + 3 floats each
//     texture coordinate count u32 (0 or the vertex count) + 2 floats each
//     face group count u32, per face group:
//       mode u8 (0 triangles, 1 triangle strip, 2 triangle fan)
//       material name: u32 length + bytes
//       index count u32 + u32 indices, each below the vertex count
// Nothing may follow the last mesh object. Floats are IEEE-754 single precision, stored bit for
// bit, so a mesh reads back exactly as it was written.

#include <string>
#include <string_view>

#include "scene/mesh_data.h"

namespace zelmor {

std::string EncodeGlsm(const MeshData& mesh);

// Throws FileError(file, what is wrong and at which byte offset) on any fault.
MeshData DecodeGlsm(std::string_view bytes, const std::string& file);

}  // namespace zelmor
