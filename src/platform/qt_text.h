#pragma once

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace zelmor {

// Strings of the core are UTF-8; this is their one way into Qt.
inline QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline QString Q(const std::string& text) {
  return Q(std::string_view(text));
}
inline QString Q(const char* text) {
  return Q(std::string_view(text));
}
inline QString Q(const std::filesystem::path& path) {
  return Q(path.string());
}

}  // namespace zelmor
