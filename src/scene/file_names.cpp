#include "scene/file_names.h"

#include <algorithm>

namespace zelmor {

std::string FileNameInFolder(std::string_view name) {
  const auto cut = name.find_last_of("/\\");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  if (name == "." || name == "..") return {};
  return std::string(name);
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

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
    decoded += c == '\\' ? '/' : c;
  }
  // Escapes decoded may hide a scheme or a drive ("C%3A/..."): a colon is refused after decoding.
  if (decoded.empty() || decoded.front() == '/' || decoded.find(':') != std::string::npos)
    return {};
  std::filesystem::path relative;
  std::size_t start = 0;
  while (start <= decoded.size()) {
    const std::size_t end = std::min(decoded.find('/', start), decoded.size());
    const std::string part = decoded.substr(start, end - start);
    if (part == "..") return {};
    if (!part.empty() && part != ".") relative /= part;
    start = end + 1;
  }
  if (relative.empty()) return {};
  // A link inside the folder may lead out of it: an existing file must really lie inside.
  std::error_code ec;
  const std::filesystem::path file = folder / relative;
  if (std::filesystem::exists(file, ec)) {
    const auto real = std::filesystem::canonical(file, ec);
    const auto base = std::filesystem::canonical(folder.empty() ? "." : folder, ec);
    if (ec) return {};
    const auto inside = real.lexically_relative(base);
    if (inside.empty() || *inside.begin() == "..") return {};
  }
  return file;
}

}  // namespace zelmor
