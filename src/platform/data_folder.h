#pragma once

#include <filesystem>

namespace zelmor {

// The folder of the program's own files (Langues/, Aide/, Didacticiel/, Fichiers/, the toolbar
// pictures) for an executable:
// - its own folder when that holds Langues/ (a build tree, where the build copies data/);
// - else <its folder>/../share/zelmor when that does (an installation under any prefix, moved
//   or not, since only the executable's place counts);
// - else its own folder, where the missing files are then reported.
// Plain C++, so the tutorial player and the tests use it without a window toolkit.
std::filesystem::path DataFolderOf(const std::filesystem::path& executable);

}  // namespace zelmor
