#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

// The calls of the executable that need no display: --dump, --convert, --export-pov and
// --export-mesh. Plain C++: they run before any window toolkit object exists.

// True when the first argument (after the program name) names a batch call.
bool IsBatchCall(int argc, const char* const* argv);
// True when an editor start carries an argument that looks like an option ("--bogus", "-x"):
// the editor takes only a file.
bool HasUnknownOption(int argc, const char* const* argv);
// The usage text, one call per line.
std::string_view Usage();

// Runs one batch call; args are the arguments after the program name. Messages go to err as
// one line each. Returns the exit status: 0 done, 1 a file could not be read or written (no
// output file left behind), 2 wrong usage.
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zelmor
