/*
 * Runs jobs in order on one worker thread that the constructor starts. Post queues a picture job
 * counted against a byte capacity, refusing it or waiting when Fits finds no room; PostAlways
 * queues an uncounted job. Finish queues a last job, joins the thread and rethrows the first
 * failure any job raised. After a failure, later jobs are skipped, but the last one still runs.
 * One mutex and one condition variable guard the queue, the counters and the failure.
 */
#include "media/encoder_thread.h"

namespace zelmor {

EncoderThread::EncoderThread(std::size_t capacityBytes)
    : capacity_(capacityBytes), thread_([this] { Run(); }) {}

EncoderThread::~EncoderThread() {
  if (finished_) return;
  try {
    Finish();
  } catch (...) {
    // Destruction cannot report: callers that care call Finish.
  }
}

bool EncoderThread::Post(std::function<void()> job, std::size_t bytes, bool wait) {
  std::unique_lock lock(mutex_);
  if (finishing_) return false;
  if (!Fits(bytes)) {
    if (!wait) return false;
    // Waits for the worker to free enough bytes; changed_ is notified after each job it finishes.
    changed_.wait(lock, [this, bytes] { return Fits(bytes); });
  }
  jobs_.push_back(Job{std::move(job), true, bytes});
  ++pictures_;
  held_ += bytes;
  changed_.notify_all();
  return true;
}

void EncoderThread::PostAlways(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  if (finishing_) return;
  jobs_.push_back(Job{std::move(job), false, 0});
  changed_.notify_all();
}

void EncoderThread::Finish(std::function<void()> last) {
  {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    finishing_ = true;
    jobs_.push_back(Job{std::move(last), false, 0});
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
  return pictures_;
}

std::size_t EncoderThread::QueuedBytes() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void EncoderThread::Run() {
  for (;;) {
    Job job;
    bool last = false, skip = false;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !jobs_.empty(); });
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // A job counts as last only once Finish has queued its own job and the queue has emptied, so
      // jobs posted before Finish still run first.
      last = finishing_ && jobs_.empty();
      skip = failure_ != nullptr && !last;
    }
    if (job.run && !skip) {
      try {
        job.run();
      } catch (...) {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
      }
    }
    // The job's pictures go back before its room is given: the bound holds for memory.
    job.run = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (job.picture) {
        --pictures_;
        held_ -= job.bytes;
      }
      changed_.notify_all();
    }
    if (last) return;
  }
}

}  // namespace zelmor
