#include "scene/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "scene/file_error.h"

namespace zelmor {

namespace fs = std::filesystem;

namespace {

std::atomic<SaveFaultHook> faultHook{nullptr};

// True (with errno set as a failing disk would) when a test makes this step fail.
bool Faulted(SaveStep step) {
  const SaveFaultHook hook = faultHook.load(std::memory_order_relaxed);
  if (!hook || !hook(step)) return false;
  errno = EIO;
  return true;
}

std::string ErrnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

void RemoveQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

void SetSaveFaultHook(SaveFaultHook hook) {
  faultHook.store(hook);
}

PendingFile::PendingFile(fs::path target) : target_(std::move(target)) {
  if (target_.filename().empty()) throw FileError(target_.string(), "is not a file name");
  // A random part keeps two processes apart; O_EXCL makes a clash a retry, never a shared file.
  // The name starts with a dot, so folder listings pass over it.
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  const fs::path folder = target_.parent_path();
  const std::string stem = target_.stem().string();
  const std::string extension = target_.extension().string();
  int lastError = 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = "." + stem + ".tmp" + std::to_string(random() % 1000000u) + "_" +
                             std::to_string(counter++) + extension;
    fs::path candidate = folder / name;
    if (Faulted(SaveStep::Create)) {
      lastError = errno;
      break;
    }
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      temp_ = std::move(candidate);
      return;
    }
    lastError = errno;
    if (lastError != EEXIST) break;
  }
  throw FileError(target_.string(), "cannot be created: " + ErrnoText(lastError));
}

PendingFile::~PendingFile() {
  CloseFile();
  if (!committed_) RemoveQuietly(temp_);
}

void PendingFile::CloseFile() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

void PendingFile::Append(std::string_view bytes) {
  if (fd_ < 0) throw FileError(target_.string(), "write error: the file is closed");
  while (!bytes.empty()) {
    const ssize_t written =
        Faulted(SaveStep::Write) ? -1 : ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw FileError(target_.string(), "write error: " + ErrnoText(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void PendingFile::Commit() {
  if (fd_ < 0) throw FileError(target_.string(), "write error: the file is closed");
  // A file that is replaced keeps its permissions (a private world stays private). Only a
  // courtesy: the save goes on with the default ones when this fails.
  struct stat old {};
  if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    (void)::fchmod(fd_, old.st_mode & 07777);
  // On the disk before the rename: otherwise a crash just after it could leave the new name on
  // an empty or partial file.
  if (Faulted(SaveStep::Sync) || ::fsync(fd_) != 0)
    throw FileError(target_.string(), "write error: " + ErrnoText(errno));
  const bool closeFaulted = Faulted(SaveStep::Close);
  const int closed = ::close(std::exchange(fd_, -1));
  if (closeFaulted || closed != 0)
    throw FileError(target_.string(), "write error: " + ErrnoText(errno));
  if (Faulted(SaveStep::Rename) || ::rename(temp_.c_str(), target_.c_str()) != 0)
    throw FileError(target_.string(), "cannot replace the file: " + ErrnoText(errno));
  committed_ = true;
  // The rename itself is on the disk once the folder is.
  fs::path folder = target_.parent_path();
  if (folder.empty()) folder = ".";
  const int dir = Faulted(SaveStep::SyncFolder)
                      ? -1
                      : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) throw FileError(target_.string(), "cannot be made durable: " + ErrnoText(errno));
  const int synced = ::fsync(dir);
  const int syncError = errno;
  ::close(dir);
  // Some file systems cannot flush a folder; the file is in place all the same.
  if (synced != 0 && syncError != EINVAL && syncError != ENOTSUP)
    throw FileError(target_.string(), "cannot be made durable: " + ErrnoText(syncError));
}

void WriteFileSafely(const fs::path& path, std::string_view bytes) {
  PendingFile pending(path);
  pending.Append(bytes);
  pending.Commit();
}

}  // namespace zelmor
