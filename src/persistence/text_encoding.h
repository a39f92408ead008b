#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelmor {

// Text files are written as UTF-8. Files of the older platform were written in Windows-1252,
// so a file that is not valid UTF-8 is read as Windows-1252.

// Every byte is one Windows-1252 character. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same code.
std::string Windows1252ToUtf8(std::string_view bytes);

// Valid UTF-8 comes back as it is (without a leading byte order mark); anything else is
// decoded as Windows-1252.
std::string DecodeTextFile(std::string_view bytes);
// The same without copying valid UTF-8: a view into bytes, or into `converted`.
std::string_view DecodeTextView(std::string_view bytes, std::string& converted);

// Characters that Windows-1252 cannot hold become '?'. Invalid UTF-8 sequences likewise.
std::string Utf8ToWindows1252(std::string_view text);

// The code point of one Windows-1252 byte.
char32_t Windows1252ToCodePoint(unsigned char byte);

// The Windows-1252 byte of a code point, or -1 when the code page has none.
int CodePointToWindows1252(char32_t code_point);

}  // namespace zelmor
