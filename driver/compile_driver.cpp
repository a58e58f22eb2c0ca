#include "driver/compile_driver.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "driver/files.h"
#include "driver/platform.h"
#include "model/compiled_files.h"
#include "model/file_names.h"
#include "pipeline/compile.h"

namespace compactor {
namespace {

// The work after a compile with running-time warnings, shared by this
// thread and a helper: writing the files and the running-time calculation
// are each taken by whichever thread comes to it first, and the
// calculation's legs (independent of one another) are handed out one at a
// time to both. This thread takes the files first, the helper the
// calculation; on an idle machine the two run side by side and share the
// legs. On a busy one the helper may wait milliseconds for a core: then
// this thread does it all, and it waits only for what the helper has begun.
// The helper touches nothing but this state (held by both) and what it has
// begun, so it is detached.
class SharedWork {
 public:
  using Calculation = std::function<void(const runtime::ForEach&)>;
  SharedWork(std::function<void()> write, Calculation calculate)
      : write_(std::move(write)), calculate_(std::move(calculate)) {}

  // The helper's part: the calculation (or else the files), then legs until
  // this thread is done.
  void help() {
    std::unique_lock lock(mutex_);
    if (!calculation_claimed_) {
      calculation_claimed_ = true;
      lock.unlock();
      run_calculation();
      lock.lock();
    } else if (!write_claimed_) {
      write_claimed_ = true;
      lock.unlock();
      run_write();
      lock.lock();
    }
    take_legs(lock, [&] { return closed_; });
  }

  // This thread's part: the files and the calculation unless the helper
  // began them, legs while the helper calculates; returns when both are
  // done, rethrowing what writing the files threw, then what the
  // calculation threw.
  void run() {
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
    take_legs(lock, [&] { return calculation_done_; });
    changed_.wait(lock, [&] { return write_done_ && calculation_done_; });
    closed_ = true;
    changed_.notify_all();
    if (write_failed_) std::rethrow_exception(write_failed_);
    if (calculation_failed_) std::rethrow_exception(calculation_failed_);
  }

 private:
  void run_write() {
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

  void run_calculation() {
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

  // The calculation's for_each, on the thread that calculates: runs
  // body(0) .. body(n - 1) there and on the other thread if it is free, and
  // returns when all have returned.
  void for_each(size_t n, const std::function<void(size_t)>& body) {
    {
      std::lock_guard lock(mutex_);
      body_ = &body;
      count_ = n;
      next_.store(0);
      ++job_;
    }
    changed_.notify_all();
    work();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return helping_ == 0; });
    body_ = nullptr;
    count_ = 0;
    if (legs_failed_) {
      std::exception_ptr failed = legs_failed_;
      legs_failed_ = nullptr;
      std::rethrow_exception(failed);
    }
  }

  // On the thread that does not calculate: helps with each job of legs
  // handed out until `done`.
  template <class Done>
  void take_legs(std::unique_lock<std::mutex>& lock, Done done) {
    for (;;) {
      changed_.wait(lock, [&] { return done() || job_ != jobs_seen_; });
      if (done()) return;
      jobs_seen_ = job_;
      if (body_ == nullptr) continue;
      ++helping_;
      lock.unlock();
      work();
      lock.lock();
      --helping_;
      changed_.notify_all();
    }
  }

  void work() {
    for (size_t k = next_.fetch_add(1); k < count_; k = next_.fetch_add(1)) {
      try {
        (*body_)(k);
      } catch (...) {
        std::lock_guard lock(mutex_);
        if (!legs_failed_) legs_failed_ = std::current_exception();
        next_.store(count_);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> write_;
  Calculation calculate_;
  bool write_claimed_ = false, write_done_ = false;
  bool calculation_claimed_ = false, calculation_done_ = false;
  std::exception_ptr write_failed_, calculation_failed_, legs_failed_;
  bool closed_ = false;  // this thread is done: the helper returns
  // The job of legs in hand (body_ set): count_ is set under the mutex before
  // it is handed out, next_ hands out its legs.
  const std::function<void(size_t)>* body_ = nullptr;
  size_t count_ = 0;
  std::atomic<size_t> next_{0};
  uint64_t job_ = 0;
  uint64_t jobs_seen_ = 0;  // by the thread that does not calculate
  int helping_ = 0;
};

}  // namespace

CompileRun memorizza_percorso(int32_t j, const Names& names, const Sources& sources,
                              const std::string& dir, const SourceCleanup& cleanup,
                              WarningSink* warnings, const WriteGate& gate) {
  // The running-time warnings cost more than writing the files: the two are
  // shared with a second thread (SharedWork), so on an idle machine the run
  // takes about half of the two, not both. A gate must see every warning
  // before anything is written, so with one they come first.
  const bool apart = warnings != nullptr && !gate && running_time_wanted(*warnings);
  Origins origins;
  CompiledScenario compiled = apart ? compile_scenario_apart(j, names, sources, origins, *warnings)
                                    : compile_scenario(j, names, sources, nullptr, warnings);
  // Nothing was written yet: the built-in run deletes what the compiler read.
  if (cleanup) cleanup(compiled.report);
  CompileRun run;
  run.scenario = std::move(compiled.scenario);
  run.diagnostics = std::move(compiled.diagnostics);
  run.report = compiled.report;
  run.fatal = std::move(compiled.fatal);
  run.fatal_number = compiled.fatal_number;
  if (run.fatal) return run;
  if (gate && !gate(run)) {
    run.held = true;
    return run;
  }
  if (!apart) {
    write_compiled_files(run.scenario, dir, run.written);
    return run;
  }
  auto shared = std::make_shared<SharedWork>(
      [&] { write_compiled_files(run.scenario, dir, run.written); },
      [&](const runtime::ForEach& for_each) {
        running_time_warnings(run.scenario, false, sources, origins, *warnings, for_each);
      });
  try {
    std::thread([shared] { shared->help(); }).detach();
  } catch (const std::system_error&) {
    // No second thread: this one does it all.
  }
  shared->run();
  return run;
}

void write_compiled_files(const Scenario& s, const std::string& dir,
                          std::vector<std::string>& written) {
  make_directories(dir);
  // All three go to temporaries first and are put in place together, so a
  // run stopped or killed on the way leaves the earlier set whole.
  FileSet set;
  std::vector<std::string> names;
  auto write = [&](const std::string& name, void (*writer)(const Scenario&, ByteSink&)) {
    set.add(platform::join(dir, name), [&](ByteSink& out) { writer(s, out); });
    names.push_back(name);
  };
  if (s.keep_path != 0) write(file_names::path_file(s.names), write_path_file);
  write(file_names::table_file(s.names), write_table_file);
  write(file_names::track_file(s.names), write_track_file);
  set.commit();
  written.insert(written.end(), names.begin(), names.end());
}

}  // namespace compactor
