/*
 * Drives the recovery store from the editor's history and a timer. HistoryChanged marks the world
 * as changed, or discards the copies once the world is unmodified again. Each timeout runs
 * SaveNow, through Schedule when it is set, and SaveNow writes a snapshot only if something
 * changed since the last copy. OfferRecovery is the start-up path, and HasRecovery may look for
 * its copy ahead of time. After KeepForNextStart, SaveNow and HistoryChanged no longer write or
 * discard copies.
 */
#include "shell/autosave.h"

#include <QDateTime>
#include <QLocale>

#include <chrono>
#include <utility>

#include "base/file_error.h"
#include "editing/editor_session.h"
#include "editing/file_commands.h"
#include "persistence/recovery_store.h"
#include "world/dialogs.h"

namespace zelmor {

Autosave::Autosave(EditorSession& session, Dialogs& dialogs, const std::filesystem::path& folder)
    : session_(session), dialogs_(dialogs) {
  // If the store cannot be made, store_ stays null and every store-dependent method does nothing.
  try {
    store_ = std::make_unique<RecoveryStore>(folder);
  } catch (const FileError& error) {
    dialogs_.Message(error.what());
  }
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (!Schedule) return SaveNow();
    // exchange returns the old value, so only one scheduled save can be pending at a time.
    if (std::exchange(scheduled_, true)) return;
    Schedule([this] {
      scheduled_ = false;
      SaveNow();
    });
  });
  session_.Events().Subscribe(*this);
}

Autosave::~Autosave() {
  session_.Events().Unsubscribe(*this);
}

bool Autosave::HasRecovery() {
  if (!looked_ && store_) found_ = store_->FindUnclean();
  looked_ = true;
  return found_.has_value();
}

bool Autosave::OfferRecovery(const std::function<bool(const std::filesystem::path&)>& open) {
  if (!store_) return false;
  // This reuses the copy HasRecovery found, or looks now; looked_ is reset so that a later
  // HasRecovery looks again.
  const auto copy = looked_ ? std::exchange(found_, std::nullopt) : store_->FindUnclean();
  looked_ = false;
  if (!copy) return false;
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(copy->written.time_since_epoch()).count();
  const QString when =
      QLocale().toString(QDateTime::fromSecsSinceEpoch(seconds), QLocale::ShortFormat);
  std::string question = session_.Text().TextAtPath("Divers\\Recover");
  // Only the first "%s" gets the local short date and time; a text without one is asked unchanged.
  const std::size_t at = question.find("%s");
  if (at != std::string::npos) question.replace(at, 2, when.toStdString());
  const bool take = dialogs_.YesNo(question);
  // Ended while the question was up: the copy is still the user's.
  if (frozen_) return false;
  if (!take) {
    store_->Drop(*copy);
    return false;
  }
  std::filesystem::path file;
  try {
    file = store_->Adopt(*copy);
  } catch (const FileError& error) {
    dialogs_.Message(error.what());
    return false;
  }
  // Opening empties the history, which fires HistoryChanged; this flag stops that call from
  // discarding the adopted copy. It is cleared on every exit, including a rethrow.
  recovering_ = true;
  bool opened = false;
  try {
    opened = open(file);
  } catch (...) {
    recovering_ = false;
    throw;
  }
  recovering_ = false;
  if (!opened) return false;
  session_.Undo().MarkModified();
  // The adopted copy stays until the next one replaces it.
  changed_ = false;
  return true;
}

void Autosave::SetInterval(int minutes) {
  timer_.stop();
  // For example, 5 minutes gives 300000 ms.
  if (minutes > 0 && store_) timer_.start(minutes * 60 * 1000);
}

void Autosave::HistoryChanged() {
  if (session_.IsModified()) {
    changed_ = true;
    return;
  }
  // Saved, new, opened or undone back to the saved state: nothing left to lose.
  if (!recovering_ && !frozen_) Clean();
}

void Autosave::SaveNow() {
  if (!store_ || frozen_) return;
  // errorTold_ is shared with save failures, so the user sees at most one storage message.
  if (auto error = store_->TakeError(); error && !errorTold_) {
    errorTold_ = true;
    dialogs_.Message(*error);
  }
  if (!changed_ || !session_.IsModified()) return;
  try {
    store_->Save(RecoverySnapshotOf(session_, *store_, dialogs_));
    changed_ = false;
  } catch (const FileError& error) {
    if (!errorTold_) dialogs_.Message(error.what());
    errorTold_ = true;
  }
}

void Autosave::Flush() {
  if (store_) store_->Flush();
}

void Autosave::Clean() {
  changed_ = false;
  if (store_) store_->Discard();
}

void Autosave::KeepForNextStart() {
  if (frozen_) return;
  timer_.stop();
  if (!session_.IsModified()) {
    CloseCleanly();
  } else if (store_) {
    // changed_ is forced so that the final copy is written even if the last copy is current, and
    // Flush waits for it to reach disk.
    changed_ = true;
    SaveNow();
    Flush();
  }
  // This is set last, because SaveNow above checks frozen_ and would otherwise skip the final
  // copy.
  frozen_ = true;
}

void Autosave::CloseCleanly() {
  timer_.stop();
  if (store_) store_->CloseCleanly();
  store_.reset();
}

}  // namespace zelmor
