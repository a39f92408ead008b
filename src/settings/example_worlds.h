#pragma once

#include <filesystem>

namespace zelmor {

// Name of the folder that receives the example worlds in a files folder of the user's own.
inline constexpr const char* kExampleWorldsFolder = "Zelmor";

// On a first run whose files folder is not the program's Fichiers folder (an installation the
// user cannot write to), the example worlds and their pictures are copied into a folder of that
// name in the files folder, so the open dialogs find them there. Files already there are kept;
// a copy that fails is passed over. Returns the folder the examples are in, or empty when there
// was nothing to copy.
std::filesystem::path CopyExampleWorlds(const std::filesystem::path& programFiles,
                                        const std::filesystem::path& filesFolder);

}  // namespace zelmor
