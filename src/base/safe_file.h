#pragma once

#include <filesystem>
#include <string_view>

namespace zelmor {

// Every file the program writes goes through here: the bytes go to a temporary file beside the
// target (same folder, so the rename stays on one file system), which is flushed to the disk,
// renamed over the target, and the folder flushed after it. Whatever fails, and whenever the
// machine stops, the target holds either its old content or the new one, complete.
//
// A temporary is named ".<stem>.zelmor-tmp-<process id>-<number><extension>": a process killed
// part way leaves it behind, and the next save into that folder removes it once no process of
// that id runs any more (RemoveAbandonedTemporaries).
class PendingFile {
 public:
  // Reserves the temporary (created exclusively, keeping the target's extension), after the
  // abandoned temporaries of the folder went when `sweepFolder`. Throws FileError(target) when
  // it cannot be created in the target's folder.
  explicit PendingFile(std::filesystem::path target, bool sweepFolder = true);
  // Removes the temporary unless Commit() put it in place.
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const std::filesystem::path& path() const { return temp_; }
  const std::filesystem::path& target() const { return target_; }

  // Adds bytes at the end of the temporary. Throws FileError(target).
  void Append(std::string_view bytes);
  // Flushes the temporary to the disk and closes it, so that many can wait for their Commit
  // without holding a descriptor each. Throws FileError(target). Append is refused after it.
  void Seal();
  // Seals the temporary (when not sealed yet), renames it over the target (replacing any file of
  // that name, whose permissions the new file takes) and flushes the folder. Throws
  // FileError(target); before the rename the target is untouched and the temporary goes at
  // destruction.
  void Commit();

 private:
  void CloseFile();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  bool sealed_ = false;
  bool committed_ = false;
};

// Removes the temporaries of safe saves in `folder` whose process is gone (killed part way):
// only names of the PendingFile pattern, only regular files, never this process's own nor those
// of a process that still runs. Quiet: a temporary that cannot be removed stays.
void RemoveAbandonedTemporaries(const std::filesystem::path& folder);
// The id of the process whose temporary this file name is; 0 when it is not one of ours.
long TemporaryOwner(std::string_view fileName);

// Writes bytes to path through a PendingFile. Throws FileError(path); the old file stays intact.
void WriteFileSafely(const std::filesystem::path& path, std::string_view bytes);

// The steps of a safe save, for tests that make one of them fail.
enum class SaveStep { Create, Write, Sync, Close, Rename, SyncFolder };
// Called before each step; returning true makes that step fail as an input/output error would.
// Null (the default) in the program; a test sets it and clears it again.
using SaveFaultHook = bool (*)(SaveStep step);
void SetSaveFaultHook(SaveFaultHook hook);

}  // namespace zelmor
