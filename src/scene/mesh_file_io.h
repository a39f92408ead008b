#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zelmor {

// The whole content of a regular file. Throws FileError for a missing file, a folder, or a file
// that cannot be read.
std::string ReadMeshFileBytes(const std::filesystem::path& path);

// Writes bytes to a temporary file beside path, then renames it over path, so a failed write
// never leaves a half-written file behind. Throws FileError when anything fails.
void WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes);

// The file's extension in lower case, without the dot ("" when it has none).
std::string LowerExtension(const std::filesystem::path& path);

// The last component of a name that may carry '/' or '\' separators; "" for "." and "..".
// Names read from files pass through here so they never reach outside the file's folder.
std::string PlainFileName(std::string_view name);

}  // namespace zelmor
