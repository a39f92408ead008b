#pragma once

#include <stdexcept>
#include <string>

namespace zelmor {

// The one error every reader and writer throws: it names the file and what is wrong with it.
class FileError : public std::runtime_error {
 public:
  FileError(std::string file, std::string fault)
      : std::runtime_error(file.empty() ? fault : file + ": " + fault),
        file_(std::move(file)),
        fault_(std::move(fault)) {}

  const std::string& file() const { return file_; }
  const std::string& fault() const { return fault_; }

 private:
  std::string file_;
  std::string fault_;
};

}  // namespace zelmor
