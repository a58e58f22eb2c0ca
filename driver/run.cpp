#include "driver/run.h"

#include <algorithm>
#include <cstdio>

#include "documents/notes.h"
#include "documents/slowdown_order.h"
#include "documents/train_sheet.h"
#include "driver/compile_driver.h"
#include "driver/files.h"
#include "driver/platform.h"
#include "driver/report.h"
#include "pipeline/compile.h"
#include "model/file_names.h"
#include "sources/line_description.h"
#include "sources/service_description.h"
#include "sources/starter.h"

namespace compactor {
namespace {

// Collects what the run did and prints it once, as the command asked.
class Outcome {
 public:
  explicit Outcome(bool json) : json_(json) {}
  // compile and check: warnings are collected and reported, -Werror and
  // --sarif apply.
  Outcome(const Command& cmd) : json_(cmd.json), flags_(cmd.warnings), sarif_(cmd.sarif), colour_(cmd.colour) {
    report_.warnings.emplace();
    line_name_ = cmd.line_source;
    service_name_ = cmd.service_source;
  }

  void take(const CompileRun& run) {
    report_.error_code = run.scenario.error_code;
    report_.error_position = run.scenario.error_position;
    report_.diagnostics = run.diagnostics;
    report_.written.insert(report_.written.end(), run.written.begin(), run.written.end());
  }
  void take_warnings(std::vector<Warning> warnings) {
    if (!report_.warnings) return;
    mark_errors(warnings, flags_);
    *report_.warnings = std::move(warnings);
  }
  // compile --strict wrote nothing: said after the diagnostics.
  void held_back(const std::string& why) { held_ = why; }
  RunReport& report() { return report_; }
  void wrote(const std::string& name) { report_.written.push_back(name); }
  void forget(const std::string& name) { std::erase(report_.written, name); }

  // Ends with the compiled files written (or only documents, for export).
  int finish() {
    platform::hide_waiting();
    if (!write_sarif()) return kExitStopped;
    print_diagnostics();
    if (json_) std::fputs(format_json(report_).c_str(), stdout);
    if (report_.error_code != 0) return kExitFaults;
    return failing_warnings() ? kExitFaults : kExitClean;
  }

  // check: 1 with any fault, or with warnings under -Werror.
  int finish_check() {
    if (!write_sarif()) return kExitStopped;
    print_diagnostics();
    if (json_) std::fputs(format_json(report_).c_str(), stdout);
    return !report_.diagnostics.empty() || failing_warnings() ? kExitFaults : kExitClean;
  }

  // Ends before the compiled files were written.
  int stop(const std::string& reason) {
    platform::hide_waiting();
    write_sarif();
    print_diagnostics();
    report_.fatal = reason;
    report_.written.clear();
    if (json_) std::fputs(format_json(report_).c_str(), stdout);
    else platform::show_failure(kApplicationTitle, reason);
    return kExitStopped;
  }

  // errore: the fatal error report of the compiled model.
  int errore(const std::string& a) {
    platform::hide_waiting();
    write_sarif();
    print_diagnostics();
    report_.fatal = a;
    report_.written.clear();
    if (json_) std::fputs(format_json(report_).c_str(), stdout);
    else platform::show_fatal(kApplicationTitle, " Errore n. " + a);
    return kExitStopped;
  }

 private:
  bool failing_warnings() const {
    if (!report_.warnings) return false;
    return std::any_of(report_.warnings->begin(), report_.warnings->end(),
                       [](const Warning& w) { return w.error; });
  }

  // --sarif FILE: false when it cannot be written (the message says why).
  bool write_sarif() {
    if (!sarif_ || sarif_written_) return true;
    sarif_written_ = true;
    try {
      const std::string text = format_sarif(report_.diagnostics,
                                            report_.warnings ? *report_.warnings : std::vector<Warning>{},
                                            report_.not_shown);
      replace_file(*sarif_, [&](ByteSink& out) { out.write(text.data(), text.size()); });
      return true;
    } catch (const FileError& e) {
      std::fprintf(stderr, "compactor: %s\n", e.what());
      return false;
    }
  }

  // Faults and warnings in the order of their files (the line description
  // first) and lines; what belongs to no row comes last.
  // Then, on a terminal, the count of what was found.
  void print_diagnostics() {
    if (json_ || printed_) return;
    printed_ = true;
    const std::vector<Warning>* warnings = report_.warnings ? &*report_.warnings : nullptr;
    std::string text = format_diagnostics(report_.diagnostics, warnings, line_name_, service_name_, colour_);
    text += format_not_shown(report_.not_shown);
    if (!held_.empty()) text += "compactor: " + held_ + "\n";
    if (warnings && platform::error_stream_is_terminal()) text += summary_line(report_.diagnostics, *warnings);
    std::fputs(text.c_str(), stderr);
  }

  bool json_;
  WarningFlags flags_;
  std::optional<std::string> sarif_;
  bool colour_ = false;
  std::string held_;
  bool sarif_written_ = false;
  bool printed_ = false;
  std::string line_name_, service_name_;
  RunReport report_;
};

std::string output_dir(const Command& cmd, const std::string& fallback) {
  return cmd.dir ? *cmd.dir : fallback;
}

// Writes the texts into `dir` one by one, in the order given: a failure
// leaves those before it written (the built-in run's order of writing).
void write_texts(const std::string& dir, const std::vector<TextFile>& files, Outcome& outcome) {
  for (const TextFile& file : files) {
    write_text_file(dir, file);
    outcome.wrote(file.name);
  }
}

// Writes the texts into `dir` all or nothing, as one set: a failure at any
// of them leaves the earlier files as they were.
void write_text_set(const std::string& dir, const std::vector<TextFile>& files, Outcome& outcome) {
  write_text_files(dir, files);
  for (const TextFile& file : files) outcome.wrote(file.name);
}

// The two built-in sources and the three crew documents, in the run's order.
std::vector<TextFile> built_in_texts(const Names& names) {
  return {dati_linea(names), dati_treno(names), dati_note(names), dati_rallentamenti(names), dati_scheda(names)};
}

// What ends a run whose compile could not write its files.
int stop_or_errore(const CompileRun& run, Outcome& outcome) {
  if (run.fatal_number) return outcome.errore(std::to_string(*run.fatal_number));
  return outcome.stop("no compiled file written: " + *run.fatal);
}

int built_in_run(const Command& cmd) {
  Outcome outcome(cmd.json);
  const std::string dir = output_dir(cmd, platform::program_directory());
  const Names names;
  platform::show_waiting(kApplicationTitle);
  try {
    write_texts(dir, built_in_texts(names), outcome);
    const std::string line_name = file_names::line_source(names);
    const std::string service_name = file_names::service_source(names);
    const std::string line_path = platform::join(dir, line_name);
    const std::string service_path = platform::join(dir, service_name);
    // Both were just written: one missing now was deleted by someone else
    // (another run in the same directory), and the run stops rather than
    // compile without it.
    Sources sources;
    sources.line = SourceText{line_name, read_file(line_path)};
    sources.service = SourceText{service_name, read_file(service_path)};
    const CompileRun run = memorizza_percorso(1, names, sources, dir, [&](const CompileReport& r) {
      // The built-in sources are transient: the compiler deletes what it read.
      if (r.line_consumed) {
        remove_file(line_path);
        outcome.forget(line_name);
      }
      if (r.service_consumed) {
        remove_file(service_path);
        outcome.forget(service_name);
      }
    });
    outcome.take(run);
    if (run.fatal) return stop_or_errore(run, outcome);
    return outcome.finish();
  } catch (const FileError& e) {
    return outcome.stop(e.what());
  }
}

int export_run(const Command& cmd) {
  Outcome outcome(cmd.json);
  try {
    write_text_set(output_dir(cmd, "."), built_in_texts(cmd.names), outcome);
  } catch (const FileError& e) {
    return outcome.stop(e.what());
  }
  return outcome.finish();
}

// new: the starter sources, never over an existing file.
int new_run(const Command& cmd) {
  Outcome outcome(cmd.json);
  const std::string dir = output_dir(cmd, ".");
  const std::vector<TextFile> files = {starter_line(cmd.names), starter_service(cmd.names)};
  std::vector<std::string> existing;
  for (const TextFile& file : files) {
    const std::string path = platform::join(dir, file.name);
    if (file_exists(path)) existing.push_back(cmd.dir ? path : file.name);
  }
  if (!existing.empty()) {
    std::string reason = existing.size() == 1 ? "not overwriting " : "not overwriting these files: ";
    for (size_t i = 0; i < existing.size(); ++i) reason += (i ? ", " : "") + existing[i];
    return outcome.stop(reason);
  }
  try {
    write_texts(dir, files, outcome);
  } catch (const FileError& e) {
    return outcome.stop(e.what());
  }
  return outcome.finish();
}

int compile_run(const Command& cmd) {
  Outcome outcome(cmd);
  if (!cmd.names_note.empty() && !cmd.json) std::fprintf(stderr, "compactor: %s\n", cmd.names_note.c_str());
  try {
    Sources sources;
    sources.line = SourceText{cmd.line_source, read_file(cmd.line_source)};
    sources.service = SourceText{cmd.service_source, read_file(cmd.service_source)};
    WarningSink warnings;
    warnings.enabled = cmd.warnings.enabled;
    // --strict: a fault or a warning made an error writes nothing.
    WriteGate gate;
    if (cmd.warnings.strict) {
      gate = [&](const CompileRun& r) {
        return r.diagnostics.empty() && std::none_of(warnings.list.begin(), warnings.list.end(), [&](const Warning& w) {
                 return is_error(cmd.warnings, w.id);
               });
      };
    }
    warnings.cap = cmd.warnings.cap;
    const CompileRun run = memorizza_percorso(cmd.keep_path ? 1 : 0, cmd.names, sources,
                                              output_dir(cmd, "."), {}, &warnings, gate);
    outcome.take(run);
    outcome.take_warnings(std::move(warnings.list));
    outcome.report().not_shown = warnings.counted.not_kept();
    if (run.fatal) return stop_or_errore(run, outcome);
    if (run.held) {
      outcome.held_back("--strict: no compiled file written, the files in " + output_dir(cmd, ".") +
                        " are as they were");
      outcome.finish();
      return kExitFaults;
    }
    return outcome.finish();
  } catch (const FileError& e) {
    return outcome.stop(e.what());
  }
}

int check_run(const Command& cmd) {
  Outcome outcome(cmd);
  try {
    Sources sources;
    sources.line = SourceText{cmd.line_source, read_file(cmd.line_source)};
    sources.service = SourceText{cmd.service_source, read_file(cmd.service_source)};
    CheckResult checked = check_scenario(cmd.keep_path ? 1 : 0, cmd.names, sources, cmd.warnings.enabled,
                                         cmd.warnings.cap);
    RunReport& r = outcome.report();
    r.error_code = checked.error_code;
    r.error_position = checked.error_position;
    r.diagnostics = std::move(checked.diagnostics);
    r.not_shown = checked.not_shown;
    outcome.take_warnings(std::move(checked.warnings));
    // A compile that would write nothing: the JSON report says why.
    r.fatal = checked.fatal;
    return outcome.finish_check();
  } catch (const FileError& e) {
    return outcome.stop(e.what());
  }
}

}  // namespace

int run_command(const Command& cmd) {
  switch (cmd.mode) {
    case Mode::kBuiltIn: return built_in_run(cmd);
    case Mode::kExport: return export_run(cmd);
    case Mode::kNew: return new_run(cmd);
    case Mode::kCompile: return compile_run(cmd);
    case Mode::kCheck: return check_run(cmd);
  }
  return kExitUsage;
}

}  // namespace compactor
