// The work after a compile with running-time warnings, shared by the thread
// that compiled (the main thread) and a helper: writing the files and the
// running-time calculation are each taken by whichever thread comes to it
// first, and the calculation's legs (independent of one another) are handed
// out one at a time to both. The main thread takes the files first, the
// helper the calculation; on an idle machine the two run side by side and
// share the legs. On a busy one the helper may wait milliseconds for a core:
// then the main thread does it all, and waits only for what the helper has
// begun. The helper touches nothing but this state (which it holds a share
// of) and what it has begun; once run() has returned, help() returns at
// once, so joining the helper then costs only its start. Depends on runtime/.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>

#include "runtime/running_time.h"

namespace compactor {

class SharedWork {
 public:
  // `calculate` runs the calculation with the for_each it is given for its legs.
  using Calculation = std::function<void(const runtime::ForEach&)>;
  SharedWork(std::function<void()> write, Calculation calculate)
      : write_(std::move(write)), calculate_(std::move(calculate)) {}

  // The helper's part: the calculation (or else the files, or nothing), then
  // legs until the main thread is done.
  void help();

  // The main thread's part: the files and the calculation unless the helper
  // began them, legs while the helper calculates; returns when both are
  // done, rethrowing what writing the files threw, then what the
  // calculation threw. Without a helper it does both itself.
  void run();

 private:
  void run_write();
  void run_calculation();
  // The calculation's for_each, on the thread that calculates.
  void for_each(size_t n, const std::function<void(size_t)>& body);
  // On the thread that does not calculate: helps with each job of legs
  // handed out until `done`.
  void take_legs(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done);
  void work();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> write_;
  Calculation calculate_;
  bool write_claimed_ = false, write_done_ = false;
  bool calculation_claimed_ = false, calculation_done_ = false;
  std::exception_ptr write_failed_, calculation_failed_, legs_failed_;
  bool closed_ = false;  // the main thread is done: the helper returns
  // The job of legs in hand (body_ set): count_ is set under the mutex before
  // it is handed out, next_ hands out its legs.
  const std::function<void(size_t)>* body_ = nullptr;
  size_t count_ = 0;
  std::atomic<size_t> next_{0};
  uint64_t job_ = 0;
  uint64_t jobs_seen_ = 0;  // by the thread that does not calculate
  int helping_ = 0;
};

}  // namespace compactor
