#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace zelmor {

// One worker thread that runs jobs in the order they were posted. Picture jobs are bounded by
// the bytes of the pictures they hold, the one being encoded included, so a slow encoder holds
// back a bounded amount of memory whatever the pictures' size; one picture is always taken,
// however large. Small jobs (a sound's start) are never refused. After a job throws, the jobs
// that follow are skipped (the first error is kept) but the final job of Finish still runs, so
// a file can be closed.
class EncoderThread {
 public:
  explicit EncoderThread(std::size_t capacityBytes);
  // Finishes when Finish was not called (its error is then lost).
  ~EncoderThread();
  EncoderThread(const EncoderThread&) = delete;
  EncoderThread& operator=(const EncoderThread&) = delete;

  // Queues a picture job holding `bytes`. When they do not fit beside the jobs not yet done:
  // waits for room when `wait`, else refuses the job and answers false.
  bool Post(std::function<void()> job, std::size_t bytes, bool wait);
  // Queues a small job past the bound.
  void PostAlways(std::function<void()> job);
  // Runs every job queued, then `last`, and ends the thread; rethrows the first job's error.
  void Finish(std::function<void()> last = {});
  // Rethrows the first job's error, if one failed already.
  void ThrowIfFailed() const;
  bool Failed() const;
  // Picture jobs not done yet (queued or running), and the bytes they hold.
  std::size_t Queued() const;
  std::size_t QueuedBytes() const;

 private:
  struct Job {
    std::function<void()> run;
    bool picture = false;
    std::size_t bytes = 0;
  };
  void Run();
  bool Fits(std::size_t bytes) const { return pictures_ == 0 || held_ + bytes <= capacity_; }

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  std::size_t pictures_ = 0;  // picture jobs queued or running
  std::size_t held_ = 0;      // their bytes
  bool finishing_ = false;
  bool finished_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace zelmor
