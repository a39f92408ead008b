#include "base/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/file_error.h"

namespace zelmor {

namespace {

std::string Fault(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Closes the descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

FileBytes::FileBytes(const std::filesystem::path& file) {
  std::error_code error;
  if (std::filesystem::is_directory(file, error))
    throw FileError(file.string(), "is a folder, not a file");
  const Descriptor in{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) throw FileError(file.string(), Fault("cannot be opened"));
  struct stat info {};
  // Room for the size the file has and one byte more, to see its end in the first read; a file
  // that grew meanwhile (or has no size, as a pipe) is read on to its end.
  std::size_t capacity = ::fstat(in.fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0
                             ? static_cast<std::size_t>(info.st_size) + 1
                             : std::size_t{64} * 1024;
  bytes_ = std::make_unique_for_overwrite<char[]>(capacity);
  for (;;) {
    if (size_ == capacity) {
      const std::size_t larger = capacity * 2;
      auto grown = std::make_unique_for_overwrite<char[]>(larger);
      std::copy_n(bytes_.get(), size_, grown.get());
      bytes_ = std::move(grown);
      capacity = larger;
    }
    const ssize_t got = ::read(in.fd, bytes_.get() + size_, capacity - size_);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw FileError(file.string(), Fault("cannot be read"));
    }
    if (got == 0) break;
    size_ += static_cast<std::size_t>(got);
  }
}

}  // namespace zelmor
