#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelmor {

// A file name read from a file (a model, a texture picture, a language file) as a name inside the
// folder it is looked up in: any folder part, with '/' or '\' separators (files of the older
// platform use backslashes), is dropped, and "." or ".." give "", so the name never reaches
// outside that folder.
std::string FileNameInFolder(std::string_view name);

// A relative reference read from a model (a glTF "uri") as a path inside folder: percent escapes
// are decoded and '\\' counts as '/'. Nothing for a reference that could leave the folder or that
// names no file there: one with a scheme ("data:", "http:"), an absolute path, a ".." part, an
// empty name, or a link that leads out of the folder.
std::optional<std::filesystem::path> RelativePathInFolder(const std::filesystem::path& folder,
                                                          std::string_view reference);

}  // namespace zelmor
