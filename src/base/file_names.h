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

// A relative path read from a file (the help file, the tutorials' folder, a tutorial's data
// folder) as a path inside `folder`: '/' and '\' both separate its parts, "." and empty parts are
// skipped. None when it is absolute or has a ".." part, so that its name never leads outside the
// folder (links inside the folder are the caller's to check where that matters).
std::optional<std::filesystem::path> PathInFolder(const std::filesystem::path& folder,
                                                  std::string_view name);

// A relative reference read from a model (a glTF "uri") as a path inside folder: percent escapes
// are decoded, then read as PathInFolder reads a name. Nothing for a reference that could leave
// the folder or that names no file there: one with a scheme ("data:", "http:"), an absolute path,
// a ".." part, an empty name, or a link that leads out of the folder.
std::optional<std::filesystem::path> RelativePathInFolder(const std::filesystem::path& folder,
                                                          std::string_view reference);

}  // namespace zelmor
