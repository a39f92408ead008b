/*
 * Keeps the undo history as a deque of done steps and a vector of undone steps, each step a named
 * list of edits with its byte size. Transaction calls Begin and End. `depth_` counts the nesting
 * and `open_` gathers the edits of the outermost transaction until it ends and is pushed as one
 * step. `replaying_` stops Record while undo, redo or a rollback replays edits. `bytes_` is
 * trimmed against `limit_` from the oldest step. `clean_` holds the done count at the last save,
 * which IsModified compares with.
 */
#include "editing/history.h"

#include <exception>

#include "editing/change_events.h"

namespace zelmor {

namespace {
// Gives the name accessors a string to return by reference when there is no step.
const std::string kNoName;

// Counts a replay for the lifetime of the scope, also when an edit throws.
class ReplayScope {
 public:
  explicit ReplayScope(int& counter) : counter_(counter) { ++counter_; }
  ~ReplayScope() { --counter_; }
  ReplayScope(const ReplayScope&) = delete;
  ReplayScope& operator=(const ReplayScope&) = delete;

 private:
  int& counter_;
};
}  // namespace

History::History(ChangeEvents& events) : events_(events) {}

History::~History() {
  // Newest first, so an edit's objects go before the edits that made them.
  undone_.clear();
  while (!done_.empty()) done_.pop_back();
}

void History::Record(std::unique_ptr<Edit> edit) {
  // Edits that undo or redo cause themselves are dropped, since the step being replayed already
  // holds them.
  if (replaying_ > 0 || !edit) return;
  if (depth_ == 0) {
    // Outside any transaction the edit gets one of its own. The recursive call records it at depth
    // 1, and this transaction's destructor pushes it as a step.
    Transaction single(*this, std::string());
    Record(std::move(edit));
    return;
  }
  // Never folded into an edit from before the innermost transaction began: its rollback must
  // find all of its own edits.
  if (open_.edits.size() > floor_ && open_.edits.back()->Absorb(*edit)) return;
  open_.edits.push_back(std::move(edit));
}

const std::string& History::UndoName() const {
  return done_.empty() ? kNoName : done_.back().name;
}
const std::string& History::RedoName() const {
  return undone_.empty() ? kNoName : undone_.back().name;
}

void History::Undo() {
  if (!CanUndo()) return;
  Step step = std::move(done_.back());
  done_.pop_back();
  bytes_ -= step.bytes;
  {
    ReplayScope replay(replaying_);
    for (auto it = step.edits.rbegin(); it != step.edits.rend(); ++it) (*it)->Undo();
  }
  undone_.push_back(std::move(step));
  Changed();
}

void History::Redo() {
  if (!CanRedo()) return;
  Step step = std::move(undone_.back());
  undone_.pop_back();
  {
    ReplayScope replay(replaying_);
    for (auto& edit : step.edits) edit->Redo();
  }
  bytes_ += step.bytes;
  done_.push_back(std::move(step));
  // Redo adds bytes back, so the limit is checked again.
  Trim();
  Changed();
}

void History::Clear() {
  undone_.clear();
  while (!done_.empty()) done_.pop_back();
  bytes_ = 0;
  // Zero matches the empty done list, so the cleared world counts as unmodified.
  clean_ = 0;
  Changed();
}

void History::MarkClean() {
  clean_ = static_cast<long long>(done_.size());
  Changed();
}

void History::MarkModified() {
  // Minus one never equals a done count, so IsModified stays true.
  clean_ = -1;
  Changed();
}

bool History::IsModified() const {
  return clean_ != static_cast<long long>(done_.size());
}

void History::SetByteLimit(std::size_t limit) {
  limit_ = limit;
  Trim();
}

void History::Begin(const std::string& name) {
  // Only the outermost Begin starts a new open step. Each Begin moves `floor_` to the present end,
  // so Record never absorbs into an earlier edit.
  if (depth_++ == 0) open_ = Step{name, {}, 0};
  floor_ = open_.edits.size();
}

void History::RenameOpen(std::string name, int depth) {
  // Only depth 1 renames, which lets the outer transaction's name win.
  if (depth == 1) open_.name = std::move(name);
}

void History::End(std::size_t firstEdit, bool keep) {
  if (!keep) {
    ReplayScope replay(replaying_);
    // Undone newest first down to this transaction's first edit. The replay scope keeps those
    // undos from being recorded.
    while (open_.edits.size() > firstEdit) {
      open_.edits.back()->Undo();
      open_.edits.pop_back();
    }
  }
  if (--depth_ > 0) return;
  Step step = std::move(open_);
  open_ = Step{};
  // A transaction that recorded nothing makes no step, but listeners still hear that it ended.
  if (step.edits.empty()) {
    Changed();
    return;
  }
  Push(std::move(step));
}

void History::Push(Step step) {
  for (const auto& edit : step.edits) step.bytes += edit->Bytes();
  step.bytes += sizeof(Step) + step.name.size();
  // A new step ends the redo branch; a clean point on it can no longer be reached.
  if (!undone_.empty() && clean_ > static_cast<long long>(done_.size())) clean_ = -1;
  undone_.clear();
  bytes_ += step.bytes;
  done_.push_back(std::move(step));
  Trim();
  Changed();
}

void History::Trim() {
  // At least one step always stays. Each dropped step moves the clean point one back: a clean
  // point at 2 becomes 1, and at 0 it becomes -1, because the saved state is gone.
  while (bytes_ > limit_ && done_.size() > 1) {
    bytes_ -= done_.front().bytes;
    done_.pop_front();
    clean_ = clean_ > 0 ? clean_ - 1 : -1;
  }
}

void History::Changed() {
  events_.HistoryChanged();
}

Transaction::Transaction(History& history, std::string name)
    : history_(history), first_(history.OpenEdits()), exceptions_(std::uncaught_exceptions()) {
  history_.Begin(name);
  depth_ = history_.Depth();
  // Read again after Begin, because the outermost Begin replaces the open step; this is where this
  // transaction's edits start.
  first_ = history_.OpenEdits();
}

void Transaction::Rename(std::string name) {
  if (open_) history_.RenameOpen(std::move(name), depth_);
}

Transaction::~Transaction() {
  if (!open_) return;
  // Unwinding an error: what the command did so far is put back.
  history_.End(first_, std::uncaught_exceptions() <= exceptions_);
}

void Transaction::Commit() {
  if (!open_) return;
  open_ = false;
  history_.End(first_, true);
}

void Transaction::Rollback() {
  if (!open_) return;
  open_ = false;
  history_.End(first_, false);
}

}  // namespace zelmor
