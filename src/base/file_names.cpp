#include "base/file_names.h"

namespace zelmor {

std::string FileNameInFolder(std::string_view name) {
  const auto cut = name.find_last_of("/\\");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  if (name == "." || name == "..") return {};
  return std::string(name);
}

std::optional<std::filesystem::path> PathInFolder(const std::filesystem::path& folder,
                                                  std::string_view name) {
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return std::nullopt;
  std::filesystem::path path = folder;
  while (!name.empty()) {
    const std::size_t cut = name.find_first_of("/\\");
    const std::string_view part = name.substr(0, cut);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") path /= std::string(part);
    if (cut == std::string_view::npos) break;
    name.remove_prefix(cut + 1);
  }
  return path;
}

}  // namespace zelmor
