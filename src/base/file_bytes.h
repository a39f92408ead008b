#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

namespace zelmor {

// The whole content of a file, read-only, read in one go into storage that is not cleared
// first: clearing a large buffer only to overwrite it touches every page twice, and in a fresh
// process each first touch is a page fault (a world of 100,000 objects is 16 MB of text).
class FileBytes {
 public:
  // Throws FileError for a folder or a file that cannot be opened or read.
  explicit FileBytes(const std::filesystem::path& file);

  std::string_view View() const { return {bytes_.get(), size_}; }
  bool Empty() const { return size_ == 0; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

}  // namespace zelmor
