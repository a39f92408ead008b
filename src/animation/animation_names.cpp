/*
 * Counts and cuts UTF-8 text by code point: continuation bytes are never counted and never
 * separated from their lead byte.
 */
#include "animation/animation_names.h"

#include "base/text.h"

namespace zelmor {

std::string FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t n = 0; end < text.size() && n < count; ++n) {
    ++end;
    while (end < text.size() && IsUtf8Continuation(text[end])) ++end;
  }
  return std::string(text.substr(0, end));
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t n = 0;
  for (char c : text)
    if (!IsUtf8Continuation(c)) ++n;
  return n;
}

}  // namespace zelmor
