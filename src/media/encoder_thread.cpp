#include "media/encoder_thread.h"

namespace zelmor {

EncoderThread::EncoderThread(std::size_t capacity)
    : capacity_(capacity < 1 ? 1 : capacity), thread_([this] { Run(); }) {}

EncoderThread::~EncoderThread() {
  if (finished_) return;
  try {
    Finish();
  } catch (...) {
    // Destruction cannot report: callers that care call Finish.
  }
}

bool EncoderThread::Post(std::function<void()> job, bool wait) {
  std::unique_lock lock(mutex_);
  if (finishing_) return false;
  if (heavy_ >= capacity_) {
    if (!wait) return false;
    changed_.wait(lock, [this] { return heavy_ < capacity_; });
  }
  jobs_.push_back(std::move(job));
  isHeavy_.push_back(true);
  ++heavy_;
  changed_.notify_all();
  return true;
}

void EncoderThread::PostAlways(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  if (finishing_) return;
  jobs_.push_back(std::move(job));
  isHeavy_.push_back(false);
  changed_.notify_all();
}

void EncoderThread::Finish(std::function<void()> last) {
  {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    finishing_ = true;
    jobs_.push_back(std::move(last));
    isHeavy_.push_back(false);
    changed_.notify_all();
  }
  thread_.join();
  finished_ = true;
  ThrowIfFailed();
}

void EncoderThread::ThrowIfFailed() const {
  std::exception_ptr failure;
  {
    std::lock_guard lock(mutex_);
    failure = failure_;
  }
  if (failure) std::rethrow_exception(failure);
}

bool EncoderThread::Failed() const {
  std::lock_guard lock(mutex_);
  return failure_ != nullptr;
}

std::size_t EncoderThread::Queued() const {
  std::lock_guard lock(mutex_);
  return heavy_;
}

void EncoderThread::Run() {
  for (;;) {
    std::function<void()> job;
    bool heavy = false, last = false, skip = false;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !jobs_.empty(); });
      job = std::move(jobs_.front());
      heavy = isHeavy_.front();
      jobs_.pop_front();
      isHeavy_.pop_front();
      last = finishing_ && jobs_.empty();
      skip = failure_ != nullptr && !last;
    }
    if (job && !skip) {
      try {
        job();
      } catch (...) {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
      }
    }
    {
      std::lock_guard lock(mutex_);
      if (heavy) --heavy_;
      changed_.notify_all();
    }
    if (last) return;
  }
}

}  // namespace zelmor
