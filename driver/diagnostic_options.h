// The options of the commands that report warnings (compile, check, view):
// the -W flags, --strict, --sarif FILE, --color and --max-diagnostics N,
// bound to a Command, and the check of the -W values once the line is parsed.
// Part of driver/.
#pragma once

#include "driver/cli.h"
#include "driver/run.h"

namespace compactor {

// Adds -W NAME / -WNAME / -Wno-NAME / -Wall / -Werror, --strict, --sarif FILE,
// --color WHEN (into `colour`) and --max-diagnostics N.
void add_diagnostic_options(CLI::App* command, Command& cmd, ColourChoice& colour);

// --max-diagnostics N: the cap on the faults and warnings kept.
void add_max_diagnostics_option(CLI::App* command, DiagnosticCap& cap);

// Turns the -W values into cmd.warnings and `colour` into cmd.colour; an
// unknown warning name throws CLI::ValidationError (a usage error, status
// 64). Call it from the command's callback.
void check_warning_flags(Command& cmd, ColourChoice colour);

}  // namespace compactor
