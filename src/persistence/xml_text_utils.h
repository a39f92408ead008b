#pragma once

#include <string>
#include <string_view>

namespace zelmor {

// Replaces every occurrence of `search` by `replacement`, as if the text were scanned again from
// its start after each replacement: text that a replacement forms with its neighbours is replaced
// too. When `replacement` contains `search` (where rescanning would never end) the text is
// replaced in one pass from left to right. An empty `search` changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view search,
                       std::string_view replacement);

// Skips leading delimiters, cuts the token up to the next delimiter (or the end) and removes
// both from `text`; the delimiter that ended the token stays at its front. Empty fields are
// skipped, never returned: NextToken("|", "a||b") gives "a", then "b", then "".
std::string NextToken(std::string_view delimiters, std::string& text);

}  // namespace zelmor
