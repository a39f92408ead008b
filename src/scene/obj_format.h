#pragma once

// Wavefront OBJ models and their MTL material libraries. Read: v, vt, vn, f (any polygon, cut
// into a fan of triangles), g and o (a new mesh object per name), usemtl, mtllib; in MTL files
// newmtl, Ka, Kd, Ke, d, Tr and map_Kd. Other statements (smoothing groups, lines, points,
// free-form surfaces, ...) are skipped. Faces refer to elements defined before them.

#include <filesystem>
#include <string>
#include <string_view>

#include "scene/material.h"
#include "scene/mesh_data.h"

namespace zelmor {

// One mesh object per group name, each with one triangle face group per material it uses. A
// vertex is one distinct position/texture/normal combination of the group. Normals are the
// file's when every corner of the group names one, otherwise computed as averages of the face
// normals. When materialsOut is given, the materials of the MTL files named by mtllib are added
// (a name it already holds is left as it is); an MTL file is looked up by its file name in the
// model's folder only, and one that is missing is skipped. Throws FileError on any fault.
MeshData DecodeObj(std::string_view text, const std::filesystem::path& path,
                   TGLMaterialLibrary* materialsOut);

// The materials of one MTL file, in file order.
TGLMaterialLibrary DecodeMtl(std::string_view text, const std::string& file);

}  // namespace zelmor
