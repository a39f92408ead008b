#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelmor {

// An animation's name holds at most this many characters.
inline constexpr std::size_t kMaxAnimationName = 20;

// The first `count` characters of a UTF-8 text (a character is a code point, so a multi-byte
// sequence is never split).
std::string FirstCharacters(std::string_view text, std::size_t count);

// The number of characters (code points) of a UTF-8 text.
std::size_t CharacterCount(std::string_view text);

}  // namespace zelmor
