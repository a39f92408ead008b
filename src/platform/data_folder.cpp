/*
 * Picks the data folder by probing for a Langues directory beside the executable, then in
 * ../share/zelmor; failing both, it uses the executable's folder.
 */
#include "platform/data_folder.h"

#include <system_error>

namespace zelmor {
namespace {

bool HoldsLanguages(const std::filesystem::path& folder) {
  std::error_code error;
  // The error_code overload answers false for an unreadable path instead of throwing.
  return std::filesystem::is_directory(folder / "Langues", error);
}

}  // namespace

std::filesystem::path DataFolderOf(const std::filesystem::path& executable) {
  const std::filesystem::path folder = executable.parent_path();
  if (HoldsLanguages(folder)) return folder;
  const std::filesystem::path shared = folder.parent_path() / "share" / "zelmor";
  if (HoldsLanguages(shared)) return shared;
  return folder;
}

}  // namespace zelmor
