#include "scene/assimp_import.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <assimp/BaseImporter.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>

#include "base/file_error.h"
#include "base/file_names.h"
#include "base/safe_file.h"
#include "scene/mesh_file_io.h"

namespace zelmor {

namespace fs = std::filesystem;

namespace {

// An in-memory file handed to assimp.
class StringStream : public Assimp::IOStream {
 public:
  explicit StringStream(std::string bytes) : bytes_(std::move(bytes)) {}

  size_t Read(void* buffer, size_t size, size_t count) override {
    if (size == 0) return 0;
    const size_t items = std::min(count, (bytes_.size() - pos_) / size);
    std::memcpy(buffer, bytes_.data() + pos_, items * size);
    pos_ += items * size;
    return items;
  }
  size_t Write(const void*, size_t, size_t) override { return 0; }
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    size_t target = 0;
    switch (origin) {
      case aiOrigin_SET:
        target = offset;
        break;
      case aiOrigin_CUR:
        target = pos_ + offset;
        break;
      case aiOrigin_END:
        if (offset > bytes_.size()) return aiReturn_FAILURE;
        target = bytes_.size() - offset;
        break;
      default:
        return aiReturn_FAILURE;
    }
    if (target > bytes_.size()) return aiReturn_FAILURE;
    pos_ = target;
    return aiReturn_SUCCESS;
  }
  size_t Tell() const override { return pos_; }
  size_t FileSize() const override { return bytes_.size(); }
  void Flush() override {}

 private:
  std::string bytes_;
  size_t pos_ = 0;
};

// Lets assimp open the files a model names (an OBJ's material library, a glTF's buffers), but
// only inside the model's own folder, and only for reading: by file name, or, with
// relativePaths, by a relative path that never climbs out of it.
class FolderIOSystem : public Assimp::IOSystem {
 public:
  FolderIOSystem(fs::path folder, bool relativePaths)
      : folder_(std::move(folder)), relativePaths_(relativePaths) {}

  bool Exists(const char* file) const override { return !Resolve(file).empty(); }
  char getOsSeparator() const override { return '/'; }

  Assimp::IOStream* Open(const char* file, const char* mode) override {
    if (mode == nullptr || std::strchr(mode, 'w') || std::strchr(mode, 'a') ||
        std::strchr(mode, '+'))
      return nullptr;
    const fs::path resolved = Resolve(file);
    if (resolved.empty()) return nullptr;
    try {
      return std::make_unique<StringStream>(ReadMeshFileBytes(resolved)).release();
    } catch (const FileError&) {
      return nullptr;  // assimp reports the missing companion in its own way
    }
  }
  void Close(Assimp::IOStream* stream) override { std::unique_ptr<Assimp::IOStream>{stream}; }

 private:
  fs::path Resolve(const char* file) const {
    if (file == nullptr) return {};
    fs::path candidate;
    if (relativePaths_) {
      candidate = RelativePathInFolder(folder_, file).value_or(fs::path());
    } else if (const std::string name = FileNameInFolder(file); !name.empty()) {
      candidate = folder_ / name;
    }
    if (candidate.empty()) return {};
    std::error_code ec;
    if (!fs::is_regular_file(candidate, ec)) return {};
    return candidate;
  }

  fs::path folder_;
  bool relativePaths_;
};

// Names assimp gives to the material it makes up for faces that have none.
bool IsMadeUpMaterial(std::string_view name) {
  return name == AI_DEFAULT_MATERIAL_NAME || name == "%%%DEFAULT";
}

// What the import needs to know of the model file besides its bytes.
struct ModelSource {
  fs::path path;
  bool gltf = false;
};

std::string MaterialName(const aiScene& scene, unsigned index, const ModelSource& source) {
  if (index >= scene.mNumMaterials || scene.mMaterials[index] == nullptr) return {};
  aiString name;
  std::string result;
  if (scene.mMaterials[index]->Get(AI_MATKEY_NAME, name) == aiReturn_SUCCESS) result = name.C_Str();
  // glTF materials often have no name: named after the file, so that their colours reach the
  // library and those of two models do not mix.
  if (result.empty() && source.gltf)
    return source.path.filename().string() + "#" + std::to_string(index);
  return IsMadeUpMaterial(result) ? std::string() : result;
}

// An embedded picture ("*n") written beside the model as "<model file>.<n>.<format>", where the
// renderer reads pictures from; a file already there with the same bytes is kept. Empty when it
// cannot be written (a read-only folder): the material is then untextured.
std::string WriteEmbeddedPicture(const aiScene& scene, const char* reference,
                                 const ModelSource& source) {
  const aiTexture* texture = scene.GetEmbeddedTexture(reference);
  // Raw texels (height > 0) are not written: glTF embeds only encoded pictures.
  if (texture == nullptr || texture->mHeight != 0 || texture->mWidth == 0 || !texture->pcData)
    return {};
  std::string format;
  for (const char c : std::string_view(texture->achFormatHint))
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) format += c;
  if (format.empty()) format = "png";
  const std::string_view bytes(reinterpret_cast<const char*>(texture->pcData), texture->mWidth);
  const std::string index(reference + 1);
  if (index.empty() || index.find_first_not_of("0123456789") != std::string::npos) return {};
  const fs::path file =
      source.path.parent_path() / (source.path.filename().string() + "." + index + "." + format);
  try {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || ReadMeshFileBytes(file) != bytes)
      WriteFileSafely(file, bytes);
  } catch (const FileError&) {
    return {};
  }
  return file.string();
}

// The picture a material's texture names: an embedded one written out, a glTF one by its path
// inside the model's folder (refused when it leads out of it), others by file name.
std::string PictureOf(const aiScene& scene, const char* reference, const ModelSource& source) {
  if (reference[0] == '*') return WriteEmbeddedPicture(scene, reference, source);
  if (!source.gltf) return FileNameInFolder(reference);
  const auto file = RelativePathInFolder(source.path.parent_path(), reference);
  std::error_code ec;
  return file && fs::is_regular_file(*file, ec) ? file->string() : std::string();
}

glm::vec4 ToVec4(const aiColor4D& c) {
  return {c.r, c.g, c.b, c.a};
}

void AddMaterials(const aiScene& scene, const ModelSource& model, TGLMaterialLibrary& library) {
  for (unsigned i = 0; i < scene.mNumMaterials; ++i) {
    const std::string name = MaterialName(scene, i, model);
    if (name.empty() || library.Find(name) != nullptr) continue;
    const aiMaterial& source = *scene.mMaterials[i];
    TGLMaterial material;
    aiColor4D colour;
    if (source.Get(AI_MATKEY_COLOR_AMBIENT, colour) == aiReturn_SUCCESS)
      material.FrontProperties.Ambient = ToVec4(colour);
    if (source.Get(AI_MATKEY_COLOR_DIFFUSE, colour) == aiReturn_SUCCESS)
      material.FrontProperties.Diffuse = ToVec4(colour);
    if (source.Get(AI_MATKEY_COLOR_EMISSIVE, colour) == aiReturn_SUCCESS)
      material.FrontProperties.Emission = ToVec4(colour);
    float opacity = 1.0f;
    if (source.Get(AI_MATKEY_OPACITY, opacity) == aiReturn_SUCCESS && opacity >= 0.0f &&
        opacity < 1.0f) {
      material.FrontProperties.Diffuse.a = opacity;
      material.BlendingMode = TBlendingMode::bmTransparency;
    }
    // glTF gives its opacity as the base colour's alpha, blended only in the "BLEND" mode.
    aiString alphaMode;
    if (model.gltf && source.Get("$mat.gltf.alphaMode", 0, 0, alphaMode) == aiReturn_SUCCESS &&
        std::string_view(alphaMode.C_Str()) == "BLEND" && material.FrontProperties.Diffuse.a < 1.0f)
      material.BlendingMode = TBlendingMode::bmTransparency;
    aiString texture;
    if (source.GetTexture(aiTextureType_DIFFUSE, 0, &texture) == aiReturn_SUCCESS &&
        texture.length > 0) {
      const std::string picture = PictureOf(scene, texture.C_Str(), model);
      if (!picture.empty()) {
        material.Texture.PictureFileName = picture;
        material.Texture.Disabled = false;
        material.Texture.TextureMode = TTextureMode::tmModulate;
      }
    }
    library.Add(name, material);
  }
}

MeshObject ConvertMesh(const aiScene& scene, const aiMesh& mesh, const std::string& nodeName,
                       const aiMatrix4x4& transform, const ModelSource& source) {
  MeshObject object;
  object.name = nodeName.empty() ? std::string(mesh.mName.C_Str()) : nodeName;
  const unsigned count = mesh.mVertices ? mesh.mNumVertices : 0;
  object.vertices.reserve(count);
  for (unsigned v = 0; v < count; ++v) {
    const aiVector3D p = transform * mesh.mVertices[v];
    object.vertices.emplace_back(p.x, p.y, p.z);
  }
  if (mesh.mNormals && count > 0) {
    aiMatrix3x3 normalMatrix(transform);
    normalMatrix.Inverse().Transpose();
    object.normals.reserve(count);
    for (unsigned v = 0; v < count; ++v) {
      aiVector3D n = normalMatrix * mesh.mNormals[v];
      if (n.SquareLength() > 0) n.Normalize();
      object.normals.emplace_back(n.x, n.y, n.z);
    }
  }
  if (mesh.mTextureCoords[0] && count > 0) {
    object.texCoords.reserve(count);
    for (unsigned v = 0; v < count; ++v)
      object.texCoords.emplace_back(mesh.mTextureCoords[0][v].x, mesh.mTextureCoords[0][v].y);
  }
  FaceGroup& group = object.faceGroups.emplace_back();
  group.mode = FaceGroupMode::Triangles;
  group.materialName = MaterialName(scene, mesh.mMaterialIndex, source);
  group.indices.reserve(static_cast<std::size_t>(mesh.mNumFaces) * 3);
  for (unsigned f = 0; f < mesh.mNumFaces && mesh.mFaces; ++f) {
    const aiFace& face = mesh.mFaces[f];
    if (face.mNumIndices != 3) continue;  // points and lines have no surface to draw
    if (face.mIndices[0] >= count || face.mIndices[1] >= count || face.mIndices[2] >= count)
      continue;
    group.indices.insert(group.indices.end(), face.mIndices, face.mIndices + 3);
  }
  return object;
}

// Leaves the importer only the reader of the format the extension names: a file called .stl is
// read as STL or not at all, never guessed as some other format from its content. Where two
// readers take the extension, preferredReader names the one kept (assimp's name for it).
void KeepOnlyReaderFor(Assimp::Importer& importer, const std::string& extension,
                       std::string_view preferredReader) {
  std::size_t keep = importer.GetImporterIndex(extension.c_str());
  if (keep == static_cast<std::size_t>(-1)) return;  // ReadFile then reports the format unknown
  if (!preferredReader.empty()) {
    keep = static_cast<std::size_t>(-1);
    for (std::size_t i = 0; i < importer.GetImporterCount(); ++i)
      if (const aiImporterDesc* info = importer.GetImporterInfo(i);
          info && info->mName && preferredReader == info->mName)
        keep = i;
    // Without it, no reader is left and ReadFile reports the format unknown.
  }
  const Assimp::BaseImporter* kept =
      keep == static_cast<std::size_t>(-1) ? nullptr : importer.GetImporter(keep);
  std::vector<Assimp::BaseImporter*> others;
  for (std::size_t i = 0; i < importer.GetImporterCount(); ++i)
    if (importer.GetImporter(i) != kept) others.push_back(importer.GetImporter(i));
  for (Assimp::BaseImporter* other : others)
    if (importer.UnregisterLoader(other) == aiReturn_SUCCESS)
      std::unique_ptr<Assimp::BaseImporter>{other};  // unregistering hands it back to us
}

MeshData ConvertScene(const aiScene& scene, bool keepFileAxes, const ModelSource& source) {
  MeshData data;
  std::vector<bool> placed(scene.mNumMeshes, false);
  // Depth first with an explicit stack: a deep node tree cannot exhaust the call stack.
  std::vector<std::pair<const aiNode*, aiMatrix4x4>> stack;
  if (scene.mRootNode) {
    // The 3DS reader turns its Z-up axes to Y-up on the root; the model object pitches 3DS
    // models itself, so those come in the file's own axes.
    stack.emplace_back(scene.mRootNode,
                       keepFileAxes ? aiMatrix4x4() : scene.mRootNode->mTransformation);
  }
  while (!stack.empty()) {
    const auto [node, transform] = stack.back();
    stack.pop_back();
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
      const unsigned m = node->mMeshes[i];
      if (m >= scene.mNumMeshes || scene.mMeshes[m] == nullptr) continue;
      placed[m] = true;
      data.objects.push_back(
          ConvertMesh(scene, *scene.mMeshes[m], node->mName.C_Str(), transform, source));
    }
    // Pushed in reverse so children come out in their order.
    for (unsigned c = node->mNumChildren; c-- > 0;) {
      const aiNode* child = node->mChildren[c];
      if (child) stack.emplace_back(child, transform * child->mTransformation);
    }
  }
  for (unsigned m = 0; m < scene.mNumMeshes; ++m)
    if (!placed[m] && scene.mMeshes[m])
      data.objects.push_back(ConvertMesh(scene, *scene.mMeshes[m], {}, aiMatrix4x4(), source));
  return data;
}

}  // namespace

MeshData ImportWithAssimp(std::string_view bytes, std::string_view formatHint, const fs::path& path,
                          TGLMaterialLibrary* materialsOut) {
  const std::string file = path.string();
  if (bytes.empty()) throw FileError(file, "file is empty");
  try {
    Assimp::Importer importer;
    // No logger is created here, so assimp writes nothing to the console. Our IO system is the
    // only way assimp reaches other files.
    const ModelSource source{path, formatHint == "glb" || formatHint == "gltf"};
    // glTF names its buffers by relative paths, which may go into subfolders.
    importer.SetIOHandler(
        std::make_unique<FolderIOSystem>(path.parent_path(), source.gltf).release());
    // Triangulation and normals only: nothing that merges or splits vertices.
    const unsigned flags =
        aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_ValidateDataStructure;
    const std::string hint(formatHint);
    KeepOnlyReaderFor(importer, hint, source.gltf ? "glTF2 Importer" : "");
    const aiScene* scene =
        importer.ReadFileFromMemory(bytes.data(), bytes.size(), flags, hint.c_str());
    if (scene == nullptr) {
      std::string why = importer.GetErrorString();
      throw FileError(file, "cannot read the model" + (why.empty() ? "" : ": " + why));
    }
    const bool keepFileAxes = formatHint == "3ds" || formatHint == "prj";
    MeshData data = ConvertScene(*scene, keepFileAxes, source);
    if (materialsOut) AddMaterials(*scene, source, *materialsOut);
    return data;
  } catch (const FileError&) {
    throw;
  } catch (const std::exception& e) {
    throw FileError(file, std::string("cannot read the model: ") + e.what());
  }
}

}  // namespace zelmor
