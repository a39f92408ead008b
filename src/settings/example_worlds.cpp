/*
 * Copies the example worlds into the user's files folder and reports where they ended up.
 */
#include "settings/example_worlds.h"

#include <system_error>

namespace zelmor {

std::filesystem::path CopyExampleWorlds(const std::filesystem::path& programFiles,
                                        const std::filesystem::path& filesFolder) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (filesFolder.empty() || !fs::is_directory(programFiles, error)) return {};
  // The program's own folder already shows them.
  if (fs::equivalent(programFiles, filesFolder, error)) return {};
  const fs::path target = filesFolder / kExampleWorldsFolder;
  fs::create_directories(target, error);
  if (error) return {};
  bool any = false;
  for (const fs::directory_entry& entry : fs::directory_iterator(programFiles, error)) {
    std::error_code ignored;
    if (!entry.is_regular_file(ignored)) continue;
    const fs::path copy = target / entry.path().filename();
    // A file already in the target is never overwritten, so the user's changes survive later runs.
    if (fs::exists(copy, ignored)) continue;
    if (fs::copy_file(entry.path(), copy, ignored)) any = true;
  }
  // A later run that copies nothing still returns the folder while it holds files from an earlier
  // copy.
  return any || !fs::is_empty(target, error) ? target : fs::path();
}

}  // namespace zelmor
