/*
 * Defines the Texts destructor and the MapTexts look-up by key.
 */
#include "world/texts.h"

namespace zelmor {

Texts::~Texts() = default;

std::string MapTexts::TextAtPath(std::string_view key) const {
  // The transparent std::less<> comparator lets find take the view directly, without building a
  // std::string key.
  auto it = texts_.find(key);
  return it == texts_.end() ? std::string() : it->second;
}

}  // namespace zelmor
