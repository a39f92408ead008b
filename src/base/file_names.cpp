#include "base/file_names.h"

#include <algorithm>

#include "base/text.h"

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

std::optional<std::filesystem::path> RelativePathInFolder(const std::filesystem::path& folder,
                                                          std::string_view reference) {
  // A scheme is letters, digits, '+', '-' or '.' before a ':' that comes before any '/'.
  const auto colon = reference.find(':');
  if (colon != std::string_view::npos && colon < reference.find_first_of("/\\")) return {};
  std::string decoded;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    char c = reference[i];
    if (c == '%' && i + 2 < reference.size() && HexDigit(reference[i + 1]) >= 0 &&
        HexDigit(reference[i + 2]) >= 0) {
      c = static_cast<char>(HexDigit(reference[i + 1]) * 16 + HexDigit(reference[i + 2]));
      i += 2;
    }
    if (c == '\0') return {};
    decoded += c;
  }
  // Escapes decoded may hide a scheme or a drive ("C%3A/..."): a colon is refused after decoding.
  if (decoded.find(':') != std::string::npos) return {};
  const auto file = PathInFolder(folder, decoded);
  if (!file || *file == folder) return {};
  // A link inside the folder may lead out of it: an existing file must really lie inside.
  std::error_code ec;
  if (std::filesystem::exists(*file, ec)) {
    const auto real = std::filesystem::canonical(*file, ec);
    const auto base = std::filesystem::canonical(folder.empty() ? "." : folder, ec);
    if (ec) return {};
    const auto inside = real.lexically_relative(base);
    if (inside.empty() || *inside.begin() == "..") return {};
  }
  return file;
}

}  // namespace zelmor
