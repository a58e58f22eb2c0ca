// The whole compile in memory: resets the table, compiles the two sources,
// runs the block pass and the reserved-field check and stamps the competition
// codes, then runs the running-time calculation for the warnings and pages
// that show it. It touches no file; writing the compiled files is the
// caller's. Depends on compiler/, check/, runtime/, documents/ (the code
// page) and model/.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/origins.h"
#include "compiler/warnings.h"
#include "model/scenario.h"
#include "runtime/running_time.h"

namespace compactor {

struct CompiledScenario {
  Scenario scenario;
  // Every fault of the compile and the block pass in the order found, beside
  // the model (whose error code and position are the latest one's).
  std::vector<Diagnostic> diagnostics;
  CompileReport report;
  // Set when the compiled files must not be written: "1250", "1251" or a
  // reason (a line description that never sized the track).
  std::optional<std::string> fatal;
  std::optional<int> fatal_number;  // 1250 or 1251
  // The fastest run against the timetable and the braking checks, beside
  // the model: set when asked for (see compile_scenario) and the compile
  // ended without a fault (a faulty scenario has no run to calculate).
  std::optional<runtime::Result> running_time;
};

// `j` is the keep-path flag. When `origins` is given it is filled beside the
// model (see compiler/origins.h); when `warnings` is given, the enabled
// warnings are added to it (see compiler/warnings.h). Neither changes the
// model. The block pass's diagnostics get notes naming their slowdown and
// signal rows either way. A compile without faults also gets its running
// time, with the enabled timetable-infeasible, timetable-margin and
// braking-distance warnings of `warnings`: always with `train` (the pages
// that draw it), else with the default train model when one of those
// warnings is enabled.
CompiledScenario compile_scenario(int32_t j, const Names& names, const Sources& sources,
                                  Origins* origins = nullptr, WarningSink* warnings = nullptr,
                                  const runtime::TrainModel* train = nullptr);

// Whether a compile with `warnings` runs the running-time calculation (one of
// its warnings is enabled).
bool running_time_wanted(const WarningSink& warnings);

// The same compile without the running-time calculation, for a caller that
// runs it apart (compile writes the files meanwhile): compile_scenario is
// this, then running_time_warnings with the same origins and sink.
CompiledScenario compile_scenario_apart(int32_t j, const Names& names, const Sources& sources,
                                        Origins& origins, WarningSink& warnings);

// The running-time calculation of a compiled scenario with the default train
// model and its enabled warnings, added to `warnings` as compile_scenario
// adds them; nothing for a compile that stopped or found a fault. The legs
// are run through `for_each` when given (see runtime::Options): the warnings
// are the same however they are run.
void running_time_warnings(const Scenario& s, bool fatal, const Sources& sources, const Origins& origins,
                           WarningSink& warnings, const runtime::ForEach& for_each = {});

// What the check command reports: every fault and warning of the compile
// (block pass included), then those found by reading on past the point where
// the compile gave up, each of them with a note naming that point.
struct CheckResult {
  std::vector<Diagnostic> diagnostics;
  std::vector<Warning> warnings;
  std::optional<std::string> fatal;  // as CompiledScenario::fatal
  int32_t error_code = 0;
  int32_t error_position = 0;
  size_t not_shown = 0;  // the faults and warnings over `cap`, only counted
};
CheckResult check_scenario(int32_t j, const Names& names, const Sources& sources,
                           const WarningSet& enabled, const DiagnosticCap& cap = {});

}  // namespace compactor
