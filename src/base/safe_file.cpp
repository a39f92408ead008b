#include "base/safe_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "base/file_error.h"
#include "base/text.h"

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

// Between a temporary's stem and its owner's process id.
constexpr std::string_view kMarker = ".zelmor-tmp-";

// The target's stem as the temporary carries it: cut (at a character's start) so that the name
// stays within the file system's 255 bytes.
std::string ShortStem(std::string stem) {
  constexpr std::size_t kMost = 160;
  stem.resize(CutUtf8(stem, kMost).size());
  return stem;
}

// Digits only, at least one, at most `most`.
bool AllDigits(std::string_view text, std::size_t most) {
  return !text.empty() && text.size() <= most &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool ProcessIsGone(long pid) {
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

long TemporaryOwner(std::string_view name) {
  if (!name.starts_with('.')) return 0;
  const std::size_t marker = name.rfind(kMarker);
  if (marker == std::string_view::npos || marker == 0) return 0;
  std::string_view rest = name.substr(marker + kMarker.size());
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || !AllDigits(rest.substr(0, dash), 9)) return 0;
  const long pid = std::stol(std::string(rest.substr(0, dash)));
  rest.remove_prefix(dash + 1);
  const std::size_t dot = rest.find('.');
  if (!AllDigits(rest.substr(0, dot), 20)) return 0;
  // What follows the number is the target's extension, or nothing.
  if (dot != std::string_view::npos && rest.find('.', dot + 1) != std::string_view::npos) return 0;
  return pid > 0 ? pid : 0;
}

void RemoveAbandonedTemporaries(const fs::path& folder) {
  const fs::path where = folder.empty() ? fs::path(".") : folder;
  const long self = ::getpid();
  std::error_code ec;
  for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
    const long owner = TemporaryOwner(it->path().filename().string());
    if (owner == 0 || owner == self || !ProcessIsGone(owner)) continue;
    std::error_code typeError;
    if (it->symlink_status(typeError).type() != fs::file_type::regular) continue;
    RemoveQuietly(it->path());
  }
}

void SetSaveFaultHook(SaveFaultHook hook) {
  faultHook.store(hook);
}

PendingFile::PendingFile(fs::path target, bool sweepFolder) : target_(std::move(target)) {
  if (target_.filename().empty()) throw FileError(target_.string(), "is not a file name");
  const fs::path folder = target_.parent_path();
  // What a killed save left here goes before this one adds its own.
  if (sweepFolder) RemoveAbandonedTemporaries(folder);
  // The process id names the owner; a random part and a counter keep the process's own
  // temporaries apart, and O_EXCL makes a clash a retry, never a shared file. The name starts
  // with a dot, so folder listings pass over it.
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  const std::string stem = ShortStem(target_.stem().string());
  std::string extension = target_.extension().string();
  // Kept only for tools that go by it; a long one would make the name too long.
  if (extension.size() > 16) extension.clear();
  const std::string owner = std::to_string(::getpid());
  int lastError = 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = "." + stem + std::string(kMarker) + owner + "-" +
                             std::to_string(random() % 1000000u) + std::to_string(counter++) +
                             extension;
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

void PendingFile::Seal() {
  if (sealed_) return;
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
  sealed_ = true;
}

void PendingFile::Commit() {
  Seal();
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
