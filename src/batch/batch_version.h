#pragma once

#include <string>

namespace zelmor {

// The version `zelmor --version` tells: the project's, followed by "+" and the git commit the
// program was built from when it was built from a git tree ("0.9+7385e73", "0.9+7385e73-dirty").
std::string VersionName();

}  // namespace zelmor
