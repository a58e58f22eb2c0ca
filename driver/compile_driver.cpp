#include "driver/compile_driver.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "driver/files.h"
#include "driver/platform.h"
#include "model/compiled_files.h"
#include "model/file_names.h"
#include "pipeline/compile.h"

namespace compactor {
namespace {

// The legs of the running-time calculation, handed out one at a time to the
// thread that calculates and to the writer thread once its files are
// written: the calculation takes longer than the writing, and its legs are
// independent of one another.
class SharedLegs {
 public:
  // The calculation's for_each: runs body(0) .. body(n - 1) with whichever
  // thread is free, and returns when all have returned.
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
    if (failed_) {
      std::exception_ptr failed = failed_;
      failed_ = nullptr;
      std::rethrow_exception(failed);
    }
  }

  // For the other thread: helps with each job handed out until close().
  void help() {
    uint64_t done = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return closed_ || job_ != done; });
      if (closed_) return;
      done = job_;
      if (body_ == nullptr) continue;
      ++helping_;
      lock.unlock();
      work();
      lock.lock();
      --helping_;
      changed_.notify_all();
    }
  }

  // No more jobs: the helper returns.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
  }

 private:
  void work() {
    for (size_t k = next_.fetch_add(1); k < count_; k = next_.fetch_add(1)) {
      try {
        (*body_)(k);
      } catch (...) {
        std::lock_guard lock(mutex_);
        if (!failed_) failed_ = std::current_exception();
        next_.store(count_);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void(size_t)>* body_ = nullptr;
  size_t count_ = 0;  // set under the mutex before the job is handed out
  std::atomic<size_t> next_{0};
  uint64_t job_ = 0;
  int helping_ = 0;
  bool closed_ = false;
  std::exception_ptr failed_;
};

}  // namespace

CompileRun memorizza_percorso(int32_t j, const Names& names, const Sources& sources,
                              const std::string& dir, const SourceCleanup& cleanup,
                              WarningSink* warnings, const WriteGate& gate) {
  // The running-time warnings cost more than writing the files: they are
  // worked out on this thread while another writes the files and then takes
  // its share of the legs left, so the run takes about half of the two, not
  // both. A gate must see every warning before anything is written, so with
  // one they come first.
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
  std::exception_ptr write_failed, warnings_failed;
  SharedLegs legs;
  std::thread writer([&] {
    try {
      write_compiled_files(run.scenario, dir, run.written);
    } catch (...) {
      write_failed = std::current_exception();
    }
    legs.help();
  });
  try {
    running_time_warnings(run.scenario, false, sources, origins, *warnings,
                          [&](size_t n, const std::function<void(size_t)>& body) { legs.for_each(n, body); });
  } catch (...) {
    warnings_failed = std::current_exception();
  }
  legs.close();
  writer.join();
  if (write_failed) std::rethrow_exception(write_failed);
  if (warnings_failed) std::rethrow_exception(warnings_failed);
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
