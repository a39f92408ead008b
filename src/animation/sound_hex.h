#pragma once

#include <string>
#include <string_view>

namespace zelmor {

// A sound as the XML world files hold it: two uppercase hexadecimal digits per byte.
std::string SoundToHex(std::string_view bytes);

// Reads the text in chunks of 64 characters; each chunk gives its bytes up to the first pair
// that is not two hexadecimal digits (either case) or up to a lone last character, and the
// rest of that chunk is dropped. So damaged text gives fewer bytes, never an error.
std::string SoundFromHex(std::string_view text);

}  // namespace zelmor
