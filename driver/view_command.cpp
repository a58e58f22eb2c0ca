// The command view: compiles the sources in memory as compile does and writes
// the page of the scenario (view/), and on request its two drawings as SVG.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

#include "driver/cli.h"
#include "driver/diagnostic_options.h"
#include "driver/files.h"
#include "driver/inspect_command.h"
#include "driver/platform.h"
#include "driver/report.h"
#include "driver/run.h"
#include "model/file_names.h"
#include "pipeline/compile.h"
#include "view/items.h"
#include "view/view.h"

namespace compactor {
namespace {

// A default-built train model with static storage, so the address handed to compile_scenario stays
// valid. The --compiled path builds its own TrainModel{} instead.
const runtime::TrainModel kDefaultTrain;

// Holds the option values parsed from the command line. The option lambdas, the final callback and
// the stored action all share one instance through a shared_ptr.
struct ViewCommand {
  // The raw -W names. The final callback folds them into `warnings` through apply_warning_flags.
  std::vector<std::string> warning_flags;
  WarningFlags warnings;
  std::string line_source;
  std::string service_source;
  std::optional<std::string> dir;
  std::optional<std::string> svg_dir;
  std::optional<std::string> compiled_dir;  // --compiled: draw from compiled files
  // With sources, these are set in the callback from the file names and the given names. With
  // --compiled, view_compiled_run replaces them with the names found in the folder.
  Names names;
  GivenNames given;  // --compiled: the names given, the others found in the folder
  bool open = false;
  bool json = false;
  ColourChoice colour_choice = ColourChoice::kAuto;
  // Resolved from colour_choice in the callback. Only the source path uses it, when formatting
  // diagnostics.
  bool colour = false;
};

// The view's two drawings at once when the machine has a second core: the
// first task on a thread of its own, the second on this one. An exception of
// either is rethrown here once both have ended.
void run_both(const std::function<void()>& first, const std::function<void()>& second) {
  // When fewer than two cores are reported (hardware_concurrency may also report 0 when it cannot
  // tell), both tasks run in order on this thread, so an exception from the first means the second
  // never runs.
  if (std::thread::hardware_concurrency() < 2) {
    first();
    second();
    return;
  }
  // Only the other thread writes this, and it is read only after join, which orders that write
  // before the read.
  std::exception_ptr failed;
  std::thread other([&] {
    try {
      first();
    } catch (...) {
      failed = std::current_exception();
    }
  });
  // If the second task throws, the thread is joined before rethrowing, because destroying a
  // joinable std::thread calls std::terminate. An exception from the first task is then dropped
  // and the second one's propagates.
  try {
    second();
  } catch (...) {
    other.join();
    throw;
  }
  other.join();
  if (failed) std::rethrow_exception(failed);
}

void write_text_file(const std::string& path, const std::string& text) {
  replace_file(path, [&](ByteSink& out) { out.write(text.data(), text.size()); });
}

// Writes the page, and the drawings with --svg, and opens the page with
// --open; appends the names written to `written`. Throws FileError.
void write_view(const ViewCommand& cmd, const view::ViewParts& parts, std::vector<std::string>& written) {
  // The base name joins the scenario and train names. For example, scenario S and train T give
  // S_T.html, S_T_plan.svg and S_T_profile.svg.
  const std::string base = cmd.names.scenario + "_" + cmd.names.train;
  const std::string dir = cmd.dir ? *cmd.dir : ".";
  make_directories(dir);
  const std::string page_path = platform::join(dir, base + ".html");
  replace_file(page_path, [&](ByteSink& out) { view::write_page(parts, out); });
  // `written` records bare file names, not paths joined with the directory.
  written.push_back(base + ".html");
  if (cmd.svg_dir) {
    make_directories(*cmd.svg_dir);
    write_text_file(platform::join(*cmd.svg_dir, base + "_plan.svg"), view::standalone_svg(parts.plan));
    written.push_back(base + "_plan.svg");
    write_text_file(platform::join(*cmd.svg_dir, base + "_profile.svg"), view::standalone_svg(parts.profile));
    written.push_back(base + "_profile.svg");
  }
  if (cmd.open) {
    // An empty reason means the page was opened. A failure to open is only printed, never thrown,
    // so it leaves the exit status unchanged. It is not printed under --json.
    const std::string why = platform::open_in_desktop(page_path);
    if (!why.empty() && !cmd.json) std::fprintf(stderr, "compactor: cannot open %s: %s\n", page_path.c_str(), why.c_str());
  }
}

// view --compiled: the page of the compiled files in a directory, with no
// source rows. 0 written, 2 a file that cannot be read, decoded or written.
int view_compiled_run(const ViewCommand& given_cmd) {
  // Copied because the names are replaced by those read from the folder.
  ViewCommand cmd = given_cmd;
  cmd.names = names_in_folder(*cmd.compiled_dir, cmd.given.scenario, cmd.given.train);
  RunReport report;
  const std::optional<Scenario> s = load_compiled_scenario(*cmd.compiled_dir, cmd.names);
  // When the files cannot be loaded, the report carries only the fatal text, and the run stops
  // before any page is written.
  if (!s) {
    report.fatal = "the compiled files cannot be read";
    if (cmd.json) std::fputs(format_json(report).c_str(), stdout);
    return kExitStopped;
  }
  view::ViewInput in;
  in.scenario = &*s;
  in.names = cmd.names;
  in.from_sources = false;
  // The running time is computed again from the loaded scenario with a default train model. `run`
  // must stay alive through render_parts, because `in` keeps its address.
  const runtime::Result run = runtime::calculate(*s, runtime::TrainModel{});
  in.running_time = &run;
  try {
    write_view(cmd, view::render_parts(in, run_both), report.written);
  } catch (const FileError& e) {
    report.fatal = e.what();
    // After a write failure the report lists no files, even ones that were already replaced before
    // the failure.
    report.written.clear();
    if (cmd.json) std::fputs(format_json(report).c_str(), stdout);
    else platform::show_failure(kApplicationTitle, e.what());
    return kExitStopped;
  }
  if (cmd.json) std::fputs(format_json(report).c_str(), stdout);
  return kExitClean;
}

int view_run(const ViewCommand& cmd) {
  // --compiled takes a separate path, with no sources, warnings or diagnostics.
  if (cmd.compiled_dir) return view_compiled_run(cmd);
  RunReport report;
  // Engaged up front so that finish can dereference it even when a FileError is thrown before
  // compiling.
  report.warnings.emplace();
  // Under --json, the report goes to stdout and nothing goes to stderr. Otherwise the diagnostics,
  // the count not shown and, on a terminal, a summary line go to stderr. In both cases the status
  // passes through unchanged.
  auto finish = [&](int status) {
    if (cmd.json) {
      std::fputs(format_json(report).c_str(), stdout);
      return status;
    }
    // As compile prints them.
    std::string text =
        format_diagnostics(report.diagnostics, &*report.warnings, cmd.line_source, cmd.service_source, cmd.colour);
    text += format_not_shown(report.not_shown);
    if (platform::error_stream_is_terminal()) text += summary_line(report.diagnostics, *report.warnings);
    std::fputs(text.c_str(), stderr);
    return status;
  };
  try {
    Sources sources;
    sources.line = SourceText{cmd.line_source, read_file(cmd.line_source)};
    sources.service = SourceText{cmd.service_source, read_file(cmd.service_source)};
    Origins origins;
    WarningSink warnings;
    // The sink takes the warning set from the -W flags and the cap from the max-diagnostics
    // option. Warnings past the cap are counted rather than kept, and that count is what
    // `not_shown` reports below.
    warnings.enabled = cmd.warnings.enabled;
    warnings.cap = cmd.warnings.cap;
    const CompiledScenario compiled = compile_scenario(1, cmd.names, sources, &origins, &warnings, &kDefaultTrain);
    // Marks warnings as errors according to the -W and --strict settings. The exit check below
    // reads that mark.
    mark_errors(warnings.list, cmd.warnings);
    *report.warnings = warnings.list;
    report.not_shown = warnings.counted.not_kept();
    const Scenario& s = compiled.scenario;
    report.error_code = s.error_code;
    report.error_position = s.error_position;
    report.diagnostics = compiled.diagnostics;

    view::ViewInput in;
    in.scenario = &s;
    in.origins = &origins;
    in.sources = &sources;
    in.diagnostics = compiled.diagnostics;
    // The origins recorded during compiling let each warning be placed on the drawing.
    in.warnings = view::place_warnings(warnings.list, &origins);
    in.names = cmd.names;
    in.from_sources = true;
    in.fatal = compiled.fatal;
    // The running time is set only when the compile produced one.
    if (compiled.running_time) in.running_time = &*compiled.running_time;
    const view::ViewParts parts = view::render_parts(in, run_both);

    // The page is written even when the model could not be: it shows why.
    write_view(cmd, parts, report.written);
    if (compiled.fatal) {
      // A numbered fatal is reported as the bare number, for example "12". Any other fatal is
      // reported as its text after the prefix "no compiled model: ".
      report.fatal = compiled.fatal_number ? std::to_string(*compiled.fatal_number)
                                           : "no compiled model: " + *compiled.fatal;
      // The diagnostics are printed before the dialog appears.
      const int status = finish(kExitStopped);
      if (!cmd.json) {
        if (compiled.fatal_number) {
          platform::show_fatal(kApplicationTitle, " Errore n. " + std::to_string(*compiled.fatal_number));
        } else {
          platform::show_failure(kApplicationTitle, *report.fatal);
        }
      }
      return status;
    }
    // The status is chosen in this order: a fatal gives kExitStopped, a nonzero scenario error
    // code gives kExitFaults, any warning marked as an error gives kExitFaults, and anything else
    // gives kExitClean.
    if (s.error_code != 0) return finish(kExitFaults);
    const bool failing = std::any_of(warnings.list.begin(), warnings.list.end(), [](const Warning& w) { return w.error; });
    return finish(failing ? kExitFaults : kExitClean);
  } catch (const FileError& e) {
    report.fatal = e.what();
    // The report lists no written files after a failure to read or write, even if the page itself
    // was already replaced.
    report.written.clear();
    const int status = finish(kExitStopped);
    if (!cmd.json) platform::show_failure(kApplicationTitle, e.what());
    return status;
  }
}

}  // namespace

void add_view_command(CLI::App& app, Action& action) {
  // Shared because the option lambdas, the callback and the action closure all capture it, and
  // they outlive this function.
  auto cmd = std::make_shared<ViewCommand>();
  CLI::App* c = add_command(
      app, "view",
      {"compactor view LINE SERVICE [--dir DIR] [--scenario NAME] [--train NAME]\n"
       "                      [--svg DIR] [--open] [-W NAME]... [--strict] [--json]\n"
       "                      [--color WHEN]\n"
       "       compactor view --compiled DIR [--dir OUT] [--scenario NAME] [--train NAME]\n"
       "                      [--svg DIR] [--open] [--json]",
       "Draws the scenario in one page: the plan and the profile of the line.\n"
       "The sources are compiled in memory exactly as compile does (the same model, the\n"
       "block pass and the codes), and the only file written is the self-contained page\n"
       "SCENARIO_TRAIN.html in DIR, replaced atomically. It needs no network: open it from\n"
       "disk in any current browser. Every item names the source row that placed it; the\n"
       "faults and the warnings are drawn where they lie. The diagnostics, the -W flags and\n"
       "the exit status are those of compile.\n"
       "With --compiled, the same page is drawn from the compiled files in DIR (read back\n"
       "as inspect reads them), without source rows; it exits 2 when a file cannot be read.\n"
       "Names not given come from the sources' file names (SCENARIO_linea.txt and\n"
       "SCENARIO_TRAIN-.txt), or with --compiled from the one scenario in DIR.",
       "  compactor view line.txt svc.txt --open        # write the page and show it\n"
       "  compactor view line.txt svc.txt --svg pics    # also the plan and the profile as SVG\n"
       "  compactor view --compiled out --dir pages     # the page of the files compiled into out/"});
  c->add_option("LINE", cmd->line_source, "the line description")->type_name("");
  c->add_option("SERVICE", cmd->service_source, "the service description")->type_name("");
  // Setting the optional through a function makes its presence, rather than its text, select
  // compiled mode. The check rejects an empty directory.
  c->add_option_function<std::string>(
       "--compiled", [cmd](const std::string& d) { cmd->compiled_dir = d; },
       "draw the compiled files in DIR instead of compiling sources")
      ->type_name("DIR")
      ->check([](const std::string& d) { return d.empty() ? std::string("--compiled needs a directory") : ""; });
  add_dir_option(c, cmd->dir, "where the page goes (default: the current directory)");
  add_name_options(c, cmd->names);
  c->add_option_function<std::string>(
       "--svg", [cmd](const std::string& d) { cmd->svg_dir = d; },
       "also write SCENARIO_TRAIN_plan.svg and SCENARIO_TRAIN_profile.svg into DIR")
      ->type_name("DIR")
      ->check([](const std::string& d) { return d.empty() ? std::string("--svg needs a directory") : ""; });
  c->add_flag("--open", cmd->open, "open the page in the default browser");
  add_warning_flags(c, cmd->warning_flags);
  add_strict_flag(c, cmd->warnings.strict);
  add_max_diagnostics_option(c, cmd->warnings.cap);
  add_json_flag(c, cmd->json);
  add_colour_option(c, cmd->colour_choice);
  // Runs after parsing. It rejects mixed or missing inputs first, then resolves the colour, the
  // warnings and the names, and only then stores the action.
  c->callback([cmd, c, &action] {
    // Giving either source counts as giving sources, so --compiled refuses even one of them.
    const bool sources = !cmd->line_source.empty() || !cmd->service_source.empty();
    if (cmd->compiled_dir && sources) {
      throw CLI::ValidationError("--compiled", "draws compiled files: give no LINE or SERVICE with it");
    }
    if (!cmd->compiled_dir && (cmd->line_source.empty() || cmd->service_source.empty())) {
      // When both sources are missing, LINE is the one named.
      throw CLI::RequiredError(cmd->line_source.empty() ? "LINE" : "SERVICE");
    }
    if (cmd->compiled_dir && !cmd->warning_flags.empty()) {
      throw CLI::ValidationError("-W", "warnings come from sources: --compiled takes no -W");
    }
    if (cmd->compiled_dir && cmd->warnings.strict) {
      throw CLI::ValidationError("--strict", "warnings come from sources: --compiled takes no --strict");
    }
    cmd->colour = colour_wanted(cmd->colour_choice);
    if (std::optional<std::string> error = apply_warning_flags(cmd->warning_flags, cmd->warnings)) {
      throw CLI::ValidationError("-W", *error);
    }
    // Records which of --scenario and --train were actually given on the command line.
    const GivenNames given = given_names(c, cmd->names);
    if (!cmd->compiled_dir) {
      // Names that were not given are taken from the source file names.
      cmd->names = file_names::choose(cmd->line_source, cmd->service_source, given.scenario, given.train).names;
    } else {
      // Kept so that view_compiled_run can fill the rest from the folder.
      cmd->given = given;
    }
    // The action holds only the shared command and runs the view later.
    action = [cmd] { return view_run(*cmd); };
  });
}

}  // namespace compactor
