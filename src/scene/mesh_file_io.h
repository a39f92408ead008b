#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zelmor {

// The whole content of a regular file. Throws FileError for a missing file, a folder, or a file
// that cannot be read.
std::string ReadMeshFileBytes(const std::filesystem::path& path);

// The file's extension in lower case, without the dot ("" when it has none).
std::string LowerExtension(const std::filesystem::path& path);

}  // namespace zelmor
