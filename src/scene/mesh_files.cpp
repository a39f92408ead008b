/*
 * Chooses a model reader by lower-cased extension. The format table gates loading before any byte
 * is read. The bytes then go to the glsm, STL or OBJ readers, or to the assimp import; glTF bytes
 * are checked before assimp sees them. Only the glsm format is written, and material libraries
 * pass through the gll reader and writer. The same table drives the open-dialog filter.
 */
#include "scene/mesh_files.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <glm/common.hpp>

#include "base/file_error.h"
#include "base/safe_file.h"
#include "scene/assimp_import.h"
#include "scene/gll_format.h"
#include "scene/glsm_format.h"
#include "scene/gltf_check.h"
#include "scene/mesh_file_io.h"
#include "scene/obj_format.h"
#include "scene/stl_format.h"

namespace zelmor {

namespace fs = std::filesystem;

namespace {

struct ModelFormat {
  std::string_view extension;
  std::string_view description;
};

// Registration order: the filter lists them so.
constexpr std::array<ModelFormat, 8> kModelFormats{{
    {"glsm", "GLScene Mesh"},
    {"3ds", "3D Studio files"},
    {"prj", "3D Studio project files"},
    {"obj", "WaveFront model file"},
    {"objf", "Stripe model file"},
    {"stl", "Stereolithography files"},
    {"glb", "glTF 2.0 binary files"},
    {"gltf", "glTF 2.0 files"},
}};

}  // namespace

MeshData LoadMeshFile(const fs::path& path) {
  return LoadMeshFile(path, nullptr);
}

MeshData LoadMeshFile(const fs::path& path, TGLMaterialLibrary* materialsOut) {
  const std::string ext = LowerExtension(path);
  // The extension is checked before the file is read, so an unknown or missing extension fails
  // without touching the disk.
  const bool known = std::any_of(kModelFormats.begin(), kModelFormats.end(),
                                 [&](const ModelFormat& f) { return f.extension == ext; });
  if (!known)
    throw FileError(path.string(), ext.empty() ? "no file extension to tell the model format"
                                               : "unknown model format '." + ext + "'");
  const std::string bytes = ReadMeshFileBytes(path);
  // An empty file is refused here rather than handed to any reader.
  if (bytes.empty()) throw FileError(path.string(), "file is empty");
  if (ext == "glsm") return DecodeGlsm(bytes, path.string());
  // OBJ and STL have readers of our own: assimp's leak memory on malformed files.
  if (ext == "stl") return DecodeStl(bytes, path.string());
  // OBJ gets the path so that its mtllib files can be found in the model's folder.
  if (ext == "obj" || ext == "objf") return DecodeObj(bytes, path, materialsOut);
  // Checked first: assimp trusts the sizes and references a glTF gives.
  if (ext == "glb" || ext == "gltf") CheckGltf(bytes, ext == "glb", path);
  // 3ds and prj end here, and so do glb and gltf once CheckGltf has returned.
  return ImportWithAssimp(bytes, ext, path, materialsOut);
}

void SaveMeshFile(const MeshData& mesh, const fs::path& path) {
  if (LowerExtension(path) != "glsm")
    throw FileError(path.string(), "meshes are written only as .glsm files");
  std::string bytes;
  try {
    bytes = EncodeGlsm(mesh);
  } catch (const FileError& e) {
    // A fault from the encoder is thrown again with this path as the file.
    throw FileError(path.string(), e.fault());
  }
  WriteFileSafely(path, bytes);
}

Extents MeshExtents(const MeshData& mesh) {
  Extents extents;
  for (const MeshObject& object : mesh.objects) {
    for (const glm::vec3& v : object.vertices) {
      // The first vertex sets both corners; later ones widen them per axis. For example, (1, 5, 0)
      // and (3, 2, -1) give min (1, 2, -1) and max (3, 5, 0).
      if (extents.empty) {
        extents.min = extents.max = v;
        extents.empty = false;
      } else {
        extents.min = glm::min(extents.min, v);
        extents.max = glm::max(extents.max, v);
      }
    }
  }
  return extents;
}

std::string ModelFileFilter() {
  std::string patterns;
  for (const ModelFormat& format : kModelFormats) {
    // A ';' goes between patterns, with none before the first.
    if (!patterns.empty()) patterns += ';';
    patterns += "*.";
    patterns += format.extension;
  }
  // The filter starts "All model files (*.glsm;*.3ds;...)|*.glsm;*.3ds;..." and is followed by
  // "|GLScene Mesh (*.glsm)|*.glsm" and the like, so labels and patterns alternate.
  std::string filter = "All model files (" + patterns + ")|" + patterns;
  for (const ModelFormat& format : kModelFormats) {
    const std::string pattern = "*." + std::string(format.extension);
    filter += '|';
    filter += format.description;
    filter += " (" + pattern + ")|" + pattern;
  }
  return filter;
}

TGLMaterialLibrary LoadMaterialLibraryFile(const fs::path& path) {
  // There is no extension check here: any readable file goes to the gll decoder.
  const std::string text = ReadMeshFileBytes(path);
  return DecodeGll(text, path.string());
}

void SaveMaterialLibraryFile(const TGLMaterialLibrary& library, const fs::path& path) {
  WriteFileSafely(path, EncodeGll(library));
}

}  // namespace zelmor
