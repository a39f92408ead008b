#pragma once

#include <string>
#include <string_view>

namespace zelmor {

// A file name read from a file (a model, a texture picture, a language file) as a name inside the
// folder it is looked up in: any folder part, with '/' or '\' separators (files of the older
// platform use backslashes), is dropped, and "." or ".." give "", so the name never reaches
// outside that folder.
std::string FileNameInFolder(std::string_view name);

}  // namespace zelmor
