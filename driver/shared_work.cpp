/*
 * Implements the two-thread hand-off with one mutex and one condition variable, which guard the
 * claim flags, the done flags, the three failures and the job of legs in hand. A thread that
 * claims a task runs it with the lock released and records its outcome under the lock. The
 * calculating thread publishes each for_each as a new job number. The other thread, waiting in
 * take_legs, joins that job by pulling indices from the atomic next_.
 */
#include "driver/shared_work.h"

namespace compactor {

// The helper tries the calculation before the write, the reverse of run(), so that on an idle
// machine the two threads start on different tasks.
void SharedWork::help() {
  std::unique_lock lock(mutex_);
  if (!calculation_claimed_) {
    calculation_claimed_ = true;
    // The lock is released while the task runs so the other thread can claim the other task or
    // take legs meanwhile.
    lock.unlock();
    run_calculation();
    lock.lock();
  } else if (!write_claimed_) {
    write_claimed_ = true;
    lock.unlock();
    run_write();
    lock.lock();
  }
  // The helper waits for closed_, not for calculation_done_, so it keeps serving legs until run()
  // has finished.
  take_legs(lock, [&] { return closed_; });
}

void SharedWork::run() {
  std::unique_lock lock(mutex_);
  if (!write_claimed_) {
    write_claimed_ = true;
    lock.unlock();
    run_write();
    lock.lock();
  }
  if (!calculation_claimed_) {
    calculation_claimed_ = true;
    lock.unlock();
    run_calculation();
    lock.lock();
  }
  // If this thread ran the calculation itself, calculation_done_ is already true and this returns
  // at once.
  take_legs(lock, [&] { return calculation_done_; });
  // This waits for a write the helper claimed but has not finished.
  changed_.wait(lock, [&] { return write_done_ && calculation_done_; });
  closed_ = true;
  changed_.notify_all();
  // A write failure is rethrown in preference to a calculation failure.
  if (write_failed_) std::rethrow_exception(write_failed_);
  if (calculation_failed_) std::rethrow_exception(calculation_failed_);
}

void SharedWork::run_write() {
  std::exception_ptr failed;
  try {
    write_();
  } catch (...) {
    failed = std::current_exception();
  }
  std::lock_guard lock(mutex_);
  write_failed_ = failed;
  write_done_ = true;
  changed_.notify_all();
}

void SharedWork::run_calculation() {
  std::exception_ptr failed;
  try {
    calculate_([this](size_t n, const std::function<void(size_t)>& body) { for_each(n, body); });
  } catch (...) {
    failed = std::current_exception();
  }
  std::lock_guard lock(mutex_);
  calculation_failed_ = failed;
  calculation_done_ = true;
  changed_.notify_all();
}

void SharedWork::for_each(size_t n, const std::function<void(size_t)>& body) {
  {
    std::lock_guard lock(mutex_);
    body_ = &body;
    count_ = n;
    // Resetting next_ before ++job_, under the lock, ensures a thread that sees the new job also
    // sees fresh indices.
    next_.store(0);
    ++job_;
  }
  changed_.notify_all();
  work();
  std::unique_lock lock(mutex_);
  // body_ is cleared only once no helper is still inside work(), since helpers call through it.
  changed_.wait(lock, [&] { return helping_ == 0; });
  body_ = nullptr;
  count_ = 0;
  // The first leg failure surfaces from for_each inside calculate_, so run_calculation records it
  // as calculation_failed_.
  if (legs_failed_) {
    std::exception_ptr failed = legs_failed_;
    legs_failed_ = nullptr;
    std::rethrow_exception(failed);
  }
}

void SharedWork::take_legs(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done) {
  for (;;) {
    changed_.wait(lock, [&] { return done() || job_ != jobs_seen_; });
    if (done()) return;
    jobs_seen_ = job_;
    // A job that finished before this thread woke has body_ cleared and is skipped.
    if (body_ == nullptr) continue;
    ++helping_;
    lock.unlock();
    work();
    lock.lock();
    --helping_;
    changed_.notify_all();
  }
}

void SharedWork::work() {
  // fetch_add gives each index to exactly one thread; both threads stop once an index reaches
  // count_.
  for (size_t k = next_.fetch_add(1); k < count_; k = next_.fetch_add(1)) {
    try {
      (*body_)(k);
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!legs_failed_) legs_failed_ = std::current_exception();
      // Moving next_ to count_ stops both threads from taking further legs after a failure.
      next_.store(count_);
    }
  }
}

}  // namespace compactor
