#pragma once

#include <charconv>
#include <cstdint>

namespace zelmor {

// Reads a float as std::from_chars does (general format), with the same value to the last bit,
// the same end and the same errors: numbers of at most seven significant digits and a small
// exponent, which model files are made of, are read without the general routine.
std::from_chars_result ReadFloat(const char* first, const char* last, float& value);

// Reads a signed 64-bit integer as std::from_chars does (base 10), with the same end and errors.
std::from_chars_result ReadInt64(const char* first, const char* last, std::int64_t& value);

}  // namespace zelmor
