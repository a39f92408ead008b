#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zelmor::test {

// The built editor executable.
std::filesystem::path ZelmorExecutable();

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

struct RunOptions {
  std::filesystem::path folder;  // the working folder; the test's own when empty
  // "NAME=value" entries set in the environment (in place of an inherited NAME); a bare "NAME"
  // leaves NAME out.
  std::vector<std::string> environment;
};

// Runs the executable with stdout and stderr captured in files in scratch, with no display in
// its environment, so a window toolkit object made by mistake would fail the run.
RunResult RunZelmor(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                    const RunOptions& options = {});

}  // namespace zelmor::test
