#pragma once

#include <filesystem>
#include <string>

namespace zelmor::test {

// A fresh folder under the system temporary path ("zelmor-test-<process id>-..."), removed with
// its contents at destruction, or by the next TempDir of any test program once this process has
// ended without its destructors (an abort, a kill).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace zelmor::test
