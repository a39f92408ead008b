#include "batch/batch_version.h"

#include <string_view>

// Both come from the build: the project's version, and the commit read when the build was
// configured (empty outside a git tree).
#ifndef ZELMOR_VERSION
#error "ZELMOR_VERSION must be defined by the build"
#endif
#ifndef ZELMOR_COMMIT
#define ZELMOR_COMMIT ""
#endif

namespace zelmor {

std::string VersionName() {
  const std::string_view commit = ZELMOR_COMMIT;
  std::string name = ZELMOR_VERSION;
  if (!commit.empty()) name += "+" + std::string(commit);
  return name;
}

}  // namespace zelmor
