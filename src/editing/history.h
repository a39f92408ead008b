#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace zelmor {

class ChangeEvents;

// One recorded change that knows how to put itself back and do itself again. Edits run their
// undo and redo through the same primitives as the first time, so listeners hear about them.
class Edit {
 public:
  virtual ~Edit() = default;
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  // What the edit keeps alive, roughly, for the history's memory bound.
  virtual std::size_t Bytes() const = 0;
  // Folds a later edit into this one (the many moves of one drag); true when it was taken.
  virtual bool Absorb(Edit& /*later*/) { return false; }
};

// The undo stack of named steps. Edits are recorded inside transactions; the outermost
// transaction makes one step. Bounded by memory: the oldest steps go past the limit.
class History {
 public:
  static constexpr std::size_t kDefaultByteLimit = 256u << 20;

  explicit History(ChangeEvents& events);
  ~History();
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  // Records an edit that has already been done. While undo or redo runs, or while a
  // transaction is rolled back, nothing is recorded (the edits replay through the same code).
  // Outside any transaction the edit is a step of its own.
  void Record(std::unique_ptr<Edit> edit);
  bool Replaying() const { return replaying_ > 0; }

  bool CanUndo() const { return !done_.empty() && depth_ == 0; }
  bool CanRedo() const { return !undone_.empty() && depth_ == 0; }
  const std::string& UndoName() const;
  const std::string& RedoName() const;
  void Undo();
  void Redo();

  // Forgets every step (new world, open); the world counts as unmodified.
  void Clear();
  // The present state is the saved one.
  void MarkClean();
  // True when the world differs from the last open or save (or may differ: its clean state
  // was dropped from the history).
  bool IsModified() const;
  // Counts as modified until the next MarkClean or Clear (a world recovered from a crash).
  void MarkModified();

  std::size_t Bytes() const { return bytes_; }
  void SetByteLimit(std::size_t limit);
  std::size_t UndoCount() const { return done_.size(); }
  std::size_t RedoCount() const { return undone_.size(); }
  int Depth() const { return depth_; }

 private:
  friend class Transaction;
  struct Step {
    std::string name;
    std::vector<std::unique_ptr<Edit>> edits;
    std::size_t bytes = 0;
  };

  void Begin(const std::string& name);
  void RenameOpen(std::string name, int depth);
  // Ends the innermost transaction; keep false rolls its own edits back.
  void End(std::size_t firstEdit, bool keep);
  std::size_t OpenEdits() const { return open_.edits.size(); }
  void Push(Step step);
  void Trim();
  void Changed();

  ChangeEvents& events_;
  std::deque<Step> done_;
  std::vector<Step> undone_;
  Step open_;
  int depth_ = 0;
  int replaying_ = 0;
  std::size_t floor_ = 0;
  std::size_t bytes_ = 0;
  std::size_t limit_ = kDefaultByteLimit;
  // Number of done steps at the clean point; -1 when the clean point is gone.
  long long clean_ = 0;
};

// A scope whose edits make one step: committed when it ends normally, rolled back (every edit
// put back, no step) when it ends by an exception or after Rollback. Nested transactions join
// the outer one.
class Transaction {
 public:
  Transaction(History& history, std::string name);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void Commit();
  void Rollback();
  bool Open() const { return open_; }
  // Names the step (an outer transaction's name wins over an inner one's).
  void Rename(std::string name);

 private:
  History& history_;
  std::size_t first_;
  int exceptions_;
  int depth_ = 0;
  bool open_ = true;
};

}  // namespace zelmor
