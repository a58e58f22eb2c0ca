#include "driver/compile_driver.h"

#include <memory>
#include <system_error>
#include <thread>

#include "driver/files.h"
#include "driver/platform.h"
#include "driver/shared_work.h"
#include "model/compiled_files.h"
#include "model/file_names.h"
#include "pipeline/compile.h"

namespace compactor {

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
  // The helper is joined before the run returns, even when it never got a
  // core: it then finds the work done and returns at once. No thread of the
  // compile outlives it (a caller may compile again, or the process end).
  std::thread helper;
  try {
    helper = std::thread([shared] { shared->help(); });
  } catch (const std::system_error&) {
    // No second thread: this one does it all.
  }
  struct Join {
    std::thread& thread;
    ~Join() {
      if (thread.joinable()) thread.join();
    }
  } join{helper};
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
