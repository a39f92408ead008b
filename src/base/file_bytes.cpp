#include "base/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/file_error.h"

namespace zelmor {

namespace {

// Below this a read costs less than setting up a mapping.
constexpr std::size_t kMapFrom = 256 * 1024;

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
  if (::fstat(in.fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::size_t>(info.st_size) >= kMapFrom) {
    const auto size = static_cast<std::size_t>(info.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, in.fd, 0);
    if (map != MAP_FAILED) {
      ::madvise(map, size, MADV_SEQUENTIAL);
      map_ = map;
      mapped_ = size;
      view_ = std::string_view(static_cast<const char*>(map), size);
      return;
    }
  }
  // One read of the size the file has; a file that grew meanwhile (or has no size) is read on
  // to its end.
  std::size_t used = 0;
  std::size_t chunk = S_ISREG(info.st_mode) && info.st_size > 0
                          ? static_cast<std::size_t>(info.st_size) + 1
                          : std::size_t{64} * 1024;
  for (;;) {
    read_.resize(used + chunk);
    const ssize_t got = ::read(in.fd, read_.data() + used, chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw FileError(file.string(), Fault("cannot be read"));
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) == chunk && chunk < std::size_t{16} << 20) chunk *= 2;
  }
  read_.resize(used);
  view_ = read_;
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : map_(std::exchange(other.map_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      read_(std::move(other.read_)),
      view_(map_ ? std::exchange(other.view_, {}) : std::string_view(read_)) {
  other.view_ = {};
}

FileBytes::~FileBytes() {
  if (map_) ::munmap(map_, mapped_);
}

}  // namespace zelmor
