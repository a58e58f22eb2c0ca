// The commands export, new and compile.
#include <memory>

#include "driver/cli.h"
#include "driver/diagnostic_options.h"
#include "driver/run.h"
#include "model/file_names.h"

namespace compactor {

// -W flags, --strict, --sarif and --color, on compile and check.
void add_diagnostic_options(CLI::App* c, Command& cmd, ColourChoice& colour) {
  // Fills cmd.warning_flags for check_warning_flags and binds --strict and the cap straight into
  // cmd.warnings; the colour stays in the caller's ColourChoice until the callback.
  add_warning_flags(c, cmd.warning_flags);
  add_strict_flag(c, cmd.warnings.strict);
  // An option function, so cmd.sarif is set only when --sarif appears; "-" is stored as given.
  c->add_option_function<std::string>(
       "--sarif", [&cmd](const std::string& f) { cmd.sarif = f; },
       "also write the faults and warnings as a SARIF 2.1.0 log to FILE (- for standard output)")
      ->type_name("FILE");
  add_colour_option(c, colour);
  add_max_diagnostics_option(c, cmd.warnings.cap);
}

void add_max_diagnostics_option(CLI::App* c, DiagnosticCap& cap) {
  // The cap changes only when --max-diagnostics is given; otherwise it keeps whatever value
  // cmd.warnings.cap started with.
  c->add_option_function<size_t>(
       "--max-diagnostics", [&cap](size_t n) { cap = DiagnosticCap::of(n); },
       "keep at most N faults and warnings of one name and 10 N in all, only count the others\n"
       "(default " + std::to_string(kDefaultMaxDiagnostics) + ", 0 keeps all)")
      ->type_name("N");
}

// What the -W values mean (an unknown name is a usage error) and whether to
// colour.
void check_warning_flags(Command& cmd, ColourChoice colour) {
  // apply_warning_flags returns a message for a value it does not accept, such as an unknown name;
  // as a CLI::ValidationError, a kind of CLI::ParseError, it ends the parse as a usage error
  // naming -W.
  if (std::optional<std::string> error = apply_warning_flags(cmd.warning_flags, cmd.warnings)) {
    throw CLI::ValidationError("-W", *error);
  }
  // Resolved here, at parse time, so NO_COLOR and the terminal are consulted once per run.
  cmd.colour = colour_wanted(colour);
}

}  // namespace compactor

namespace compactor {

// export takes no sources; its callback does no checks and only sets the action that runs the
// shared Command.
void add_export_command(CLI::App& app, Action& action) {
  auto cmd = std::make_shared<Command>();
  cmd->mode = Mode::kExport;
  CLI::App* c = add_command(
      app, "export",
      {"compactor export [--dir DIR] [--json]",
       "Writes the built-in scenario's two source texts and its three crew documents.\n"
       "The line description (SCENARIO_linea.txt), the service description\n"
       "(SCENARIO_TRAIN-.txt), the scenario notes, the slowdown order form and the train\n"
       "sheet go into DIR; nothing is compiled and nothing deleted. The sources are the\n"
       "place to start a scenario of your own.",
       "  compactor export --dir mine     # the five texts into mine/\n"
       "  compactor compile \"mine/Lavena_Codrano2_linea.txt\" \"mine/Lavena_Codrano2_ES 2718-.txt\""});
  add_dir_option(c, cmd->dir, "where the texts go (default: the current directory)");
  add_json_flag(c, cmd->json);
  // The action captures the shared Command, not the parser, so it stays valid after
  // parse_command_line returns.
  c->callback([cmd, &action] { action = [cmd] { return run_command(*cmd); }; });
}

void add_new_command(CLI::App& app, Action& action) {
  auto cmd = std::make_shared<Command>();
  cmd->mode = Mode::kNew;
  CLI::App* c = add_command(
      app, "new",
      {"compactor new NAME [--train TRAIN] [--dir DIR] [--json]",
       "Writes a small scenario to start from: NAME_linea.txt, a line of 20 km with a\n"
       "kilometre progressive, curves, gradients, a tunnel, speed boards and a direction\n"
       "board, and NAME_TRAIN-.txt, a service with speed limits, four stations (two of them\n"
       "timed), a slowdown and block signals. Every row ends with a comment saying what it\n"
       "is. The two compile with no fault and no warning, and compile, check and view take\n"
       "the names NAME and TRAIN from the file names. Existing files are never overwritten:\n"
       "when either file exists nothing is written and the exit status is 2.",
       "  compactor new Valmora                       # Valmora_linea.txt, \"Valmora_ES 2718-.txt\"\n"
       "  compactor new Valmora --train \"R 123\" --dir mine\n"
       "  compactor check Valmora_linea.txt \"Valmora_ES 2718-.txt\" -Wall"});
  // The required NAME goes straight into names.scenario and must pass is_valid_name, since it
  // becomes part of both file names.
  c->add_option("NAME", cmd->names.scenario, "the scenario name, which names both files")
      ->required()
      ->type_name("")
      ->check([](const std::string& name) {
        return is_valid_name(name) ? std::string() : "NAME \"" + name + "\" cannot name a file";
      });
  // new has its own --train instead of add_name_options, since NAME already gives the scenario.
  c->add_option("--train", cmd->names.train, "the train name (default \"ES 2718\")")
      ->type_name("TRAIN")
      ->check([](const std::string& name) {
        return is_valid_name(name) ? std::string() : "--train \"" + name + "\" cannot name a file";
      });
  add_dir_option(c, cmd->dir, "where the two files go, made when missing (default: the current directory)");
  add_json_flag(c, cmd->json);
  c->callback([cmd, &action] { action = [cmd] { return run_command(*cmd); }; });
}

void add_compile_command(CLI::App& app, Action& action) {
  auto cmd = std::make_shared<Command>();
  cmd->mode = Mode::kCompile;
  CLI::App* c = add_command(
      app, "compile",
      {"compactor compile LINE SERVICE [--dir DIR] [--scenario NAME] [--train NAME]\n"
       "                         [--no-path] [-W NAME]... [--strict] [--json] [--sarif FILE]\n"
       "                         [--color WHEN]",
       "Compiles a line description and a service description into the three compiled files.\n"
       "The path file SCENARIO_linea.dat, the table file SCENARIO_TRAIN.sim and the track\n"
       "file SCENARIO_TRAIN.dat are written into DIR, each replaced atomically. The sources\n"
       "are only read. Names not given come from the file names when they are\n"
       "SCENARIO_linea.txt and SCENARIO_TRAIN-.txt; else the defaults, said in a note.\n"
       "DIR is made when missing. Faults in the sources do not stop the compile: each is shown as\n"
       "FILE:LINE:COL: error CODE: MESSAGE, and the exit status is 1. A line description that\n"
       "never sized the track, or a fatal error of the model, writes nothing (status 2).\n"
       "Warnings (FILE:LINE:COL: warning: MESSAGE [-WNAME]) change nothing that is written\n"
       "and, without -Werror, not the exit status either. Under -Werror a warning prints as\n"
       "an error (error: MESSAGE [-Werror=NAME]). With --strict every warning on by default\n"
       "is such an error, and a fault or an error writes nothing: the files already in DIR\n"
       "stay as they were, and the exit status is 1.",
       "  compactor compile line.txt svc.txt --dir out\n"
       "  compactor compile line.txt svc.txt --scenario Alfa --train \"R 101\"\n"
       "  compactor compile line.txt svc.txt --no-path --json   # keep the earlier path file\n"
       "  compactor compile line.txt svc.txt -Wall -Werror      # any warning fails the run\n"
       "  compactor compile line.txt svc.txt --strict --dir sim # only a sound scenario is written"});
  c->add_option("LINE", cmd->line_source, "the line description")->required()->type_name("");
  c->add_option("SERVICE", cmd->service_source, "the service description")->required()->type_name("");
  add_dir_option(c, cmd->dir, "where the compiled files go (default: the current directory)");
  add_name_options(c, cmd->names);
  // A flag callback, so keep_path changes only when --no-path appears; the shared cmd captured
  // here is the same one the action runs.
  c->add_flag_callback(
      "--no-path", [cmd] { cmd->keep_path = false; },
      "write no path file and leave an existing one as it is");
  add_json_flag(c, cmd->json);
  // Held in a shared_ptr so that the value --color parses into lives until the callback reads it.
  auto colour = std::make_shared<ColourChoice>(ColourChoice::kAuto);
  add_diagnostic_options(c, *cmd, *colour);
  // c is captured as a raw pointer, which holds because the callback runs during the parse, while
  // the app still owns the subcommand.
  c->callback([cmd, c, colour, &action] {
    check_warning_flags(*cmd, *colour);
    const GivenNames given = given_names(c, cmd->names);
    // Passing only the given names lets file_names::choose fill the others from the file names, or
    // else from the defaults.
    const file_names::ChosenNames chosen =
        file_names::choose(cmd->line_source, cmd->service_source, given.scenario, given.train);
    // cmd->names is overwritten with the chosen set; which names were given survives only in
    // given, read before this line.
    cmd->names = chosen.names;
    // The note is set when the file names supplied no names and at least one of --scenario and
    // --train was left out; with both given, nothing was defaulted and there is nothing to note.
    if (!chosen.from_files && (!given.scenario || !given.train)) {
      cmd->names_note = "note: the file names are not SCENARIO_linea.txt and SCENARIO_TRAIN-.txt: compiled as "
                        "scenario \"" + cmd->names.scenario + "\", train \"" + cmd->names.train +
                        "\" (--scenario and --train name them)";
    }
    action = [cmd] { return run_command(*cmd); };
  });
}

}  // namespace compactor
