#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace zelmor {

// One worker thread that runs jobs in the order they were posted. Picture jobs wait in a bounded
// queue, so a slow encoder holds back at most `capacity` pictures; small jobs (a sound's start)
// are never refused. After a job throws, the jobs that follow are skipped (the first error is
// kept) but the final job of Finish still runs, so a file can be closed.
class EncoderThread {
 public:
  explicit EncoderThread(std::size_t capacity);
  // Finishes when Finish was not called (its error is then lost).
  ~EncoderThread();
  EncoderThread(const EncoderThread&) = delete;
  EncoderThread& operator=(const EncoderThread&) = delete;

  // Queues a picture job. When the queue is full: waits for room when `wait`, else refuses the
  // job and answers false.
  bool Post(std::function<void()> job, bool wait);
  // Queues a small job past the bound.
  void PostAlways(std::function<void()> job);
  // Runs every job queued, then `last`, and ends the thread; rethrows the first job's error.
  void Finish(std::function<void()> last = {});
  // Rethrows the first job's error, if one failed already.
  void ThrowIfFailed() const;
  bool Failed() const;
  // Picture jobs waiting now.
  std::size_t Queued() const;

 private:
  void Run();

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  std::size_t heavy_ = 0;  // picture jobs among jobs_
  std::deque<bool> isHeavy_;
  bool finishing_ = false;
  bool finished_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace zelmor
