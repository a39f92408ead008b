#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "persistence/world_files.h"
#include "scene/scene_object.h"

namespace zelmor {

// Recovery copies of the world being edited, so that an editor killed or crashed (or a machine
// that lost power) loses at most the work since the last copy.
//
// Use:
//   RecoveryStore store(DefaultRecoveryFolder());     // at start: marks the session running
//   while (auto copy = store.FindUnclean()) {          // copies of sessions that died
//     if (user says yes to copy->written) open store.Adopt(*copy) as a modified world;
//     else store.Drop(*copy);
//   }
//   store.Save(store.Snapshot(world, &animations, context));  // timer; serialises, then
//                                                             // returns: written meanwhile
//   store.Discard();                                   // the world was saved, or emptied
//   store.CloseCleanly();                              // normal end of the editor
//
// On disk: a folder per session under the root, holding "session.lock" (the process id, locked
// while the session runs; the lock goes with the process however it ends), the copy "monde.anm"
// (the usual world file format, animations included) and the models and pictures it names.

// $XDG_STATE_HOME/zelmor/recovery, or ~/.local/state/zelmor/recovery when that variable is unset
// or not an absolute path.
std::filesystem::path DefaultRecoveryFolder();

// What an autosave hands to the background writer.
struct RecoverySnapshot {
  std::vector<std::string> chunks;           // the world file's bytes, in order
  std::vector<std::filesystem::path> files;  // the models, libraries and pictures it names
  bool animations = false;                   // written as ".anm" (else ".bjt"), as a save would
};

// The world and its animations in the world file format, made on the calling thread: the only
// part of an autosave that must not run beside edits. The text is built in the given buffers
// when there are any (fresh memory costs a page fault per page). Throws FileError.
RecoverySnapshot TakeRecoverySnapshot(const TGLBaseSceneObject& world,
                                      const WorldAnimations* animations,
                                      const WorldContext& context,
                                      std::vector<std::string> buffers = {});

// A copy left by a session that did not end cleanly.
struct RecoveryCopy {
  std::filesystem::path file;  // the world file (".anm": its animations are read with it)
  std::chrono::system_clock::time_point written;
  std::filesystem::path session;  // that session's folder
};

class RecoveryStore {
 public:
  // Makes the root when missing and a folder for this session in it, and locks it as running.
  // Throws FileError.
  explicit RecoveryStore(std::filesystem::path root);
  // Writes what was handed over, then stops the writer and lets the lock go, leaving the files:
  // without CloseCleanly the next start finds the copy.
  ~RecoveryStore();
  RecoveryStore(const RecoveryStore&) = delete;
  RecoveryStore& operator=(const RecoveryStore&) = delete;

  const std::filesystem::path& SessionFolder() const { return session_; }
  // This session's copy: ".anm" for a world with animations, ".bjt" without (the kind a save
  // would write, so the copy opens as the world did); the ".anm" name while there is none.
  std::filesystem::path CopyFile() const;

  // The newest copy of a session that is no longer running (its lock is free), or none. It stays
  // claimed by this store (another editor starting meanwhile does not offer it) until Adopt or
  // Drop; call again for the next one. Folders of dead sessions without a copy are removed.
  std::optional<RecoveryCopy> FindUnclean();
  // The user takes the copy: it and the files beside it become this session's. Returns the file
  // to open. Throws FileError.
  std::filesystem::path Adopt(const RecoveryCopy& copy);
  // The user declines the copy: that session's folder is deleted.
  void Drop(const RecoveryCopy& copy);

  // TakeRecoverySnapshot in the buffers of the copies written before: the part of an autosave
  // that blocks the caller. Throws FileError.
  RecoverySnapshot Snapshot(const TGLBaseSceneObject& world, const WorldAnimations* animations,
                            const WorldContext& context);
  // Hands a snapshot to the background writer and returns at once. A snapshot still waiting is
  // replaced by the newer one. The copy is written atomically (never half a file).
  void Save(RecoverySnapshot snapshot);
  // The world was saved or emptied: the copy goes, after any write in progress.
  void Discard();
  // Waits until everything handed over is done.
  void Flush();
  // The last failure of the background writer, once (the next Save tries again).
  std::optional<std::string> TakeError();
  // The editor ends normally: waits for the writer, then deletes this session's folder.
  void CloseCleanly();

 private:
  void Run();
  void Stop();
  void Write(RecoverySnapshot& snapshot);
  void Recycle(RecoverySnapshot& snapshot);
  void ReleaseClaims();

  std::filesystem::path root_;
  std::filesystem::path session_;
  int lock_ = -1;
  std::vector<std::pair<std::filesystem::path, int>> claims_;  // dead sessions' locks held

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<RecoverySnapshot> pending_;
  bool discard_ = false;
  bool busy_ = false;
  bool stop_ = false;
  std::optional<std::string> error_;
  std::vector<std::string> spare_;  // buffers of written snapshots, for the next one
  std::thread writer_;
};

}  // namespace zelmor
