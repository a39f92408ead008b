#include "persistence/recovery_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <system_error>
#include <utility>

#include "base/file_error.h"
#include "base/safe_file.h"

namespace zelmor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSessionPrefix = "session-";
constexpr std::string_view kLockName = "session.lock";
constexpr std::string_view kCopyName = "monde.anm";
constexpr std::string_view kObjectsCopyName = "monde.bjt";

bool IsCopyName(const fs::path& name) {
  return name == kCopyName || name == kObjectsCopyName;
}

// The copy in a session folder, of either kind; empty when there is none.
fs::path CopyIn(const fs::path& folder) {
  for (const std::string_view name : {kCopyName, kObjectsCopyName}) {
    struct stat info {};
    const fs::path file = folder / name;
    if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return file;
  }
  return {};
}

std::string ErrnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// A name no other editor uses at the same moment.
std::string UniqueSuffix() {
  std::random_device random;
  return std::to_string(::getpid()) + "-" + std::to_string(random());
}

// Folders are renamed out of the sessions' names before they are deleted, so that an editor
// looking at the folder meanwhile never sees half a session.
void DeleteFolder(const fs::path& root, const fs::path& folder) {
  std::error_code ec;
  const fs::path trash = root / (".trash-" + UniqueSuffix());
  fs::rename(folder, trash, ec);
  fs::remove_all(ec ? folder : trash, ec);
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(std::exchange(fd, -1));
}

// The recovery copy must carry the models and pictures it names: a hard link costs nothing,
// a copy is made where links cannot be. A file already there is kept, as a save does.
void PlaceFilesBeside(const std::vector<fs::path>& files, const fs::path& folder) {
  for (const fs::path& file : files) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    const fs::path destination = folder / file.filename();
    if (fs::exists(destination, ec)) continue;
    fs::create_hard_link(file, destination, ec);
    if (ec) fs::copy_file(file, destination, ec);  // a failed copy is skipped, as a save does
  }
}

}  // namespace

fs::path DefaultRecoveryFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && fs::path(state).is_absolute()) return fs::path(state) / "zelmor" / "recovery";
  const char* home = std::getenv("HOME");
  if (home && fs::path(home).is_absolute())
    return fs::path(home) / ".local" / "state" / "zelmor" / "recovery";
  std::error_code ec;
  return fs::temp_directory_path(ec) / ("zelmor-recovery-" + std::to_string(::getuid()));
}

RecoverySnapshot TakeRecoverySnapshot(const TGLBaseSceneObject& world,
                                      const WorldAnimations* animations,
                                      const WorldContext& context,
                                      std::vector<std::string> buffers) {
  RecoverySnapshot snapshot;
  auto next = [&buffers] {
    if (buffers.empty()) return std::string();
    std::string buffer = std::move(buffers.back());
    buffers.pop_back();
    return buffer;
  };
  WorldFileText(
      world, animations, context, "recovery copy",
      [&](std::string& chunk) {
        snapshot.chunks.push_back(std::move(chunk));
        chunk = next();
        chunk.clear();
      },
      next());
  snapshot.files = FilesToCopy(world);
  snapshot.animations = animations && animations->HasAnimations();
  return snapshot;
}

RecoveryStore::RecoveryStore(fs::path root) : root_(std::move(root)) {
  std::error_code ec;
  fs::create_directories(root_, ec);
  if (!fs::is_directory(root_, ec))
    throw FileError(root_.string(), "the recovery folder cannot be made");
  // Made under a name no one looks at, locked, then renamed: no editor can take a session
  // without its lock for a dead one.
  const std::string suffix = UniqueSuffix();
  const fs::path fresh = root_ / (".new-" + suffix);
  if (::mkdir(fresh.c_str(), 0700) != 0)
    throw FileError(fresh.string(), "cannot be made: " + ErrnoText(errno));
  const fs::path lockPath = fresh / kLockName;
  lock_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    CloseFd(lock_);
    fs::remove_all(fresh, ec);
    throw FileError(lockPath.string(), "cannot be locked: " + ErrnoText(error));
  }
  // The process id, for a person looking at the folder; the lock is what counts.
  const std::string pid = std::to_string(::getpid()) + "\n";
  const ssize_t written = ::write(lock_, pid.data(), pid.size());
  (void)written;  // without the id the lock works all the same
  session_ = root_ / (std::string(kSessionPrefix) + suffix);
  fs::rename(fresh, session_, ec);
  if (ec) {
    CloseFd(lock_);
    fs::remove_all(fresh, ec);
    throw FileError(session_.string(), "cannot be made: " + ec.message());
  }
  writer_ = std::thread([this] { Run(); });
}

RecoveryStore::~RecoveryStore() {
  Stop();
  CloseFd(lock_);
  ReleaseClaims();
}

fs::path RecoveryStore::CopyFile() const {
  const fs::path copy = CopyIn(session_);
  return copy.empty() ? session_ / kCopyName : copy;
}

std::optional<RecoveryCopy> RecoveryStore::FindUnclean() {
  std::optional<RecoveryCopy> newest;
  int newestClaim = -1;
  std::error_code ec;
  for (fs::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path folder = it->path();
    const std::string name = folder.filename().string();
    if (!it->is_directory(ec)) continue;
    // Leftovers of an editor that died while it deleted a session folder, or made one (a folder
    // being made has its lock taken, or no lock file yet: that one is left alone).
    if (name.starts_with(".trash-") || name.starts_with(".new-")) {
      const int lock = ::open((folder / kLockName).c_str(), O_RDWR | O_CLOEXEC);
      const bool free = lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0;
      if (name.starts_with(".trash-") || free) fs::remove_all(folder, ec);
      if (lock >= 0) ::close(lock);
      ec.clear();
      continue;
    }
    if (!name.starts_with(kSessionPrefix) || folder == session_) continue;
    // A lock this process cannot take belongs to a running editor, or to a copy already claimed.
    int claim = ::open((folder / kLockName).c_str(), O_RDWR | O_CLOEXEC);
    if (claim >= 0 && ::flock(claim, LOCK_EX | LOCK_NB) != 0) {
      ::close(claim);
      continue;
    }
    const fs::path copy = CopyIn(folder);
    struct stat info {};
    if (copy.empty() || ::stat(copy.c_str(), &info) != 0) {
      // A session that died with nothing to recover.
      DeleteFolder(root_, folder);
      CloseFd(claim);
      continue;
    }
    const auto written = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) +
            std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    if (!newest || written > newest->written) {
      CloseFd(newestClaim);
      newest = RecoveryCopy{copy, written, folder};
      newestClaim = claim;
    } else {
      CloseFd(claim);
    }
  }
  if (newest) claims_.emplace_back(newest->session, newestClaim);
  return newest;
}

fs::path RecoveryStore::Adopt(const RecoveryCopy& copy) {
  Flush();
  std::lock_guard lock(mutex_);  // the writer stays away while the files move
  std::error_code ec;
  for (fs::directory_iterator it(copy.session, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path name = it->path().filename();
    if (name == kLockName) continue;
    std::error_code moved;
    fs::rename(it->path(), session_ / name, moved);
    if (moved && IsCopyName(name))
      throw FileError(copy.file.string(), "cannot be taken over: " + moved.message());
  }
  if (ec) throw FileError(copy.session.string(), "cannot be read: " + ec.message());
  Drop(copy);
  return CopyFile();
}

void RecoveryStore::Drop(const RecoveryCopy& copy) {
  DeleteFolder(root_, copy.session);
  std::erase_if(claims_, [&](std::pair<fs::path, int>& claim) {
    if (claim.first != copy.session) return false;
    CloseFd(claim.second);
    return true;
  });
}

RecoverySnapshot RecoveryStore::Snapshot(const TGLBaseSceneObject& world,
                                         const WorldAnimations* animations,
                                         const WorldContext& context) {
  std::vector<std::string> buffers;
  {
    std::lock_guard lock(mutex_);
    buffers = std::move(spare_);
    spare_.clear();
  }
  return TakeRecoverySnapshot(world, animations, context, std::move(buffers));
}

void RecoveryStore::Save(RecoverySnapshot snapshot) {
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    if (pending_) Recycle(*pending_);
    pending_ = std::move(snapshot);
  }
  changed_.notify_all();
}

void RecoveryStore::Discard() {
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    if (pending_) Recycle(*pending_);
    pending_.reset();
    discard_ = true;
  }
  changed_.notify_all();
}

void RecoveryStore::Recycle(RecoverySnapshot& snapshot) {
  // Kept for the next snapshot: their pages are mapped already. Bounded by the largest world
  // of the session.
  for (std::string& chunk : snapshot.chunks) {
    chunk.clear();
    if (spare_.size() < 256) spare_.push_back(std::move(chunk));
  }
  snapshot.chunks.clear();
}

void RecoveryStore::Flush() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !pending_ && !discard_ && !busy_; });
}

std::optional<std::string> RecoveryStore::TakeError() {
  std::lock_guard lock(mutex_);
  return std::exchange(error_, std::nullopt);
}

void RecoveryStore::CloseCleanly() {
  Stop();
  if (lock_ < 0) return;
  DeleteFolder(root_, session_);
  CloseFd(lock_);
  ReleaseClaims();
}

void RecoveryStore::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (writer_.joinable()) writer_.join();
}

void RecoveryStore::ReleaseClaims() {
  for (auto& [folder, fd] : claims_) CloseFd(fd);
  claims_.clear();
}

void RecoveryStore::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || discard_ || stop_; });
    // What was handed over is done before stopping: a copy asked for is never lost.
    if (!pending_ && !discard_) break;
    const bool discard = std::exchange(discard_, false);
    std::optional<RecoverySnapshot> snapshot = std::exchange(pending_, std::nullopt);
    busy_ = true;
    lock.unlock();
    std::optional<std::string> error;
    try {
      if (discard) {
        for (const std::string_view name : {kCopyName, kObjectsCopyName}) {
          std::error_code ec;
          fs::remove(session_ / name, ec);
          if (ec) error = (session_ / name).string() + ": cannot be removed: " + ec.message();
        }
      }
      if (snapshot) Write(*snapshot);
    } catch (const std::exception& e) {
      error = e.what();
    }
    lock.lock();
    if (snapshot) Recycle(*snapshot);
    busy_ = false;
    if (error) error_ = std::move(error);
    changed_.notify_all();
  }
}

void RecoveryStore::Write(RecoverySnapshot& snapshot) {
  PlaceFilesBeside(snapshot.files, session_);
  const fs::path copy = session_ / (snapshot.animations ? kCopyName : kObjectsCopyName);
  PendingFile pending(copy);
  for (const std::string& chunk : snapshot.chunks) pending.Append(chunk);
  pending.Commit();
  // The copy of the other kind is older now.
  std::error_code ec;
  fs::remove(session_ / (snapshot.animations ? kObjectsCopyName : kCopyName), ec);
}

}  // namespace zelmor
