#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace zelmor {

// The whole content of a file, read-only. A large regular file is mapped rather than copied:
// its pages come from the system's file cache, many to a fault, where a copy would fault in
// every page of fresh memory (a world of 100,000 objects is 16 MB of text). Other files are read.
class FileBytes {
 public:
  // Throws FileError for a folder or a file that cannot be opened or read.
  explicit FileBytes(const std::filesystem::path& file);
  ~FileBytes();
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&&) = delete;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  std::string_view View() const { return view_; }
  bool Empty() const { return view_.empty(); }

 private:
  void* map_ = nullptr;
  std::size_t mapped_ = 0;
  std::string read_;
  std::string_view view_;
};

}  // namespace zelmor
