#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace zelmor {

// Checks a glTF 2.0 model (.glb when binary, else .gltf) before assimp reads it: the binary
// header and chunks, the JSON, and that every buffer, view and accessor stays within the bytes
// it refers to, every reference names an existing item and node trees have no cycles. A buffer
// file must lie inside the model's folder. Throws FileError(path, fault).
void CheckGltf(std::string_view bytes, bool binary, const std::filesystem::path& path);

// The files a .gltf names beside itself (buffers and pictures by relative paths inside its
// folder) that exist; none for an unreadable or malformed file. Data URIs name no file.
std::vector<std::filesystem::path> GltfCompanionFiles(const std::filesystem::path& gltf);

}  // namespace zelmor
