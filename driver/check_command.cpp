// The command check: the whole compile in memory, every fault and warning,
// reading on past the point where the compile gave up; nothing is written.
#include <memory>

#include "driver/cli.h"
#include "driver/diagnostic_options.h"
#include "driver/run.h"
#include "model/file_names.h"

namespace compactor {

// Registers check: its options bind into a shared Command of mode kCheck, which the callback's
// action captures so it outlives this function and the parser.
void add_check_command(CLI::App& app, Action& action) {
  auto cmd = std::make_shared<Command>();
  cmd->mode = Mode::kCheck;
  CLI::App* c = add_command(
      app, "check",
      {"compactor check LINE SERVICE [-W NAME]... [--strict] [--json] [--sarif FILE]\n"
       "                       [--color WHEN]",
       "Checks a line description and a service description without writing anything.\n"
       "It compiles them in memory and shows every fault and warning of the compile, then\n"
       "reads on past the point where the compile gave up: after a fault that makes the\n"
       "compiler return the row is skipped, after a reading failure reading resumes at\n"
       "the next line. What it finds there is marked \"found after the compile stopped at\n"
       "FILE:LINE\". Exit status 0 when nothing is found, 1 with any fault, or with any\n"
       "warning under -Werror, or any warning on by default under --strict.",
       "  compactor check line.txt svc.txt\n"
       "  compactor check line.txt svc.txt -Wall --sarif check.sarif\n"
       "  compactor check line.txt svc.txt --strict    # 0 only for a scenario without doubt"});
  c->add_option("LINE", cmd->line_source, "the line description")->required()->type_name("");
  c->add_option("SERVICE", cmd->service_source, "the service description")->required()->type_name("");
  add_json_flag(c, cmd->json);
  // --color parses into this separate shared value; check_warning_flags turns it into cmd->colour
  // only once parsing reaches the callback.
  auto colour = std::make_shared<ColourChoice>(ColourChoice::kAuto);
  add_diagnostic_options(c, *cmd, *colour);
  c->callback([cmd, colour, &action] {
    // An unknown -W name throws here, before action is set, so the parse ends as a usage error and
    // check never runs.
    check_warning_flags(*cmd, *colour);
    // check takes no --scenario or --train: both are passed as nullopt, so the names come from the
    // two file names, or else from the defaults.
    cmd->names = file_names::choose(cmd->line_source, cmd->service_source, std::nullopt, std::nullopt).names;
    action = [cmd] { return run_command(*cmd); };
  });
}

}  // namespace compactor
