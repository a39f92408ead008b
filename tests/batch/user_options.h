#pragma once

#include <filesystem>

#include "settings/options.h"

namespace zelmor::test {

// The user's options folder `config` afresh: empty, or with an options file that names
// `languageFile` when one is given.
inline void ResetUserOptions(const std::filesystem::path& config, const char* languageFile) {
  std::filesystem::remove_all(config);
  if (!languageFile) return;
  std::filesystem::create_directories(config / "zelmor");
  TOptions options;
  options.FilePath = config / "zelmor" / "ConfigZelmor.xml";
  options.SetOptLangage(languageFile);
  options.WriteOptions();
}

}  // namespace zelmor::test
