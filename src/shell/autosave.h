#pragma once

#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "editing/change_events.h"
#include "persistence/recovery_store.h"

namespace zelmor {

class Dialogs;
class EditorSession;
class RecoveryStore;

// Recovery copies of a modified world: every few minutes and before risky steps, written in the
// background; removed when the world is saved or emptied and when the editor closes normally.
// At start, the copy an editor left when it did not close normally is offered back.
class Autosave : public ChangeListener {
 public:
  // No store (the folder cannot be made): nothing is copied, and the user is told once.
  Autosave(EditorSession& session, Dialogs& dialogs, const std::filesystem::path& folder);
  ~Autosave() override;
  Autosave(const Autosave&) = delete;
  Autosave& operator=(const Autosave&) = delete;

  // Asks about the newest copy left by an editor that ended abnormally; when the user takes it,
  // `open` reads it (the copy stays on disk while it does; false: it could not) and the world is
  // left modified and unsaved. A declined copy is deleted. Whether a copy was taken.
  bool OfferRecovery(const std::function<bool(const std::filesystem::path&)>& open);
  // Whether a copy waits to be offered (looked for once; OfferRecovery offers that one).
  bool HasRecovery();
  // The interval in minutes (0: none); the timer starts over.
  void SetInterval(int minutes);
  // A copy now, when the world has changed since the last one.
  void SaveNow();
  // Waits until the copies handed to the background writer are on disk.
  void Flush();
  // The world on disk is the world (saved) or there is nothing to lose (new, open).
  void Clean();
  // The editor closes normally: the copies go.
  void CloseCleanly();
  // The session ends the editor: unsaved work is copied now and the copy stays for the next
  // start; nothing is copied or deleted afterwards.
  void KeepForNextStart();
  // Where the timer's copies are made (the editor runs them once it is idle); at once when unset.
  std::function<void(std::function<void()>)> Schedule;
  bool Active() const { return store_ != nullptr; }

  // Every edit is a step of the history: its change alone tells what is new since the last copy.
  void HistoryChanged() override;

 private:
  EditorSession& session_;
  Dialogs& dialogs_;
  std::unique_ptr<RecoveryStore> store_;
  QTimer timer_;
  bool changed_ = false;
  bool errorTold_ = false;
  // Opening a recovered copy empties the history first; that must not delete the copy.
  bool recovering_ = false;
  bool scheduled_ = false;
  bool frozen_ = false;
  // The copy found by HasRecovery, held (and claimed) until it is offered.
  std::optional<RecoveryCopy> found_;
  bool looked_ = false;
};

}  // namespace zelmor
