#include "driver/compile_driver.h"

#include <exception>
#include <thread>

#include "driver/files.h"
#include "driver/platform.h"
#include "model/compiled_files.h"
#include "model/file_names.h"
#include "pipeline/compile.h"

namespace compactor {

CompileRun memorizza_percorso(int32_t j, const Names& names, const Sources& sources,
                              const std::string& dir, const SourceCleanup& cleanup,
                              WarningSink* warnings, const WriteGate& gate) {
  // The running-time warnings cost about what writing the files costs: they
  // are worked out on this thread while another writes the files, so the
  // run takes the longer of the two, not both. A gate must see every warning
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
  std::exception_ptr write_failed, warnings_failed;
  std::thread writer([&] {
    try {
      write_compiled_files(run.scenario, dir, run.written);
    } catch (...) {
      write_failed = std::current_exception();
    }
  });
  try {
    running_time_warnings(run.scenario, false, sources, origins, *warnings);
  } catch (...) {
    warnings_failed = std::current_exception();
  }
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
