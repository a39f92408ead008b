#pragma once

#include <filesystem>
#include <string_view>

namespace zelmor {

// A temporary file beside a target, in the same folder so that the final rename stays on one
// file system. The name is reserved at construction (created empty, exclusively) and keeps the
// target's extension, so writers that pick a format by extension accept it. Unless Commit()
// renamed it over the target, the temporary is removed at destruction.
class PendingFile {
 public:
  // Throws FileError(target) when no temporary can be created in the target's folder.
  explicit PendingFile(std::filesystem::path target);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const std::filesystem::path& path() const { return temp_; }
  const std::filesystem::path& target() const { return target_; }

  // Writes bytes into the temporary, replacing what it holds. Throws FileError(target).
  void Write(std::string_view bytes);
  // Renames the temporary over the target, replacing any file of that name. Throws
  // FileError(target); the temporary is then removed at destruction.
  void Commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  bool committed_ = false;
};

// Writes bytes to a temporary file beside path, then renames it over path: a failed write leaves
// any old file intact and no temporary behind. Throws FileError(path).
void WriteFileSafely(const std::filesystem::path& path, std::string_view bytes);

}  // namespace zelmor
