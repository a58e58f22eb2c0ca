// How a run tells its outcome: diagnostics and warnings as GCC and Clang
// print them on standard error, one JSON object on standard output, or a
// SARIF 2.1.0 log for code-scanning tools and editors.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "compiler/warnings.h"
#include "model/diagnostic.h"

namespace compactor {

struct RunReport {
  int32_t error_code = 0;
  int32_t error_position = 0;
  std::vector<Diagnostic> diagnostics;
  // Set by the commands that collect warnings (compile, check): the JSON
  // report then carries a "warnings" array.
  std::optional<std::vector<Warning>> warnings;
  std::vector<std::string> written;
  std::optional<std::string> fatal;  // a number ("1250") or a short reason
  size_t not_shown = 0;  // faults and warnings over the cap, only counted
};

// "and K more faults and warnings not shown (--max-diagnostics)", one line,
// or "" when none was left out.
std::string format_not_shown(size_t not_shown);

// Each text below takes `colour`: with it, GCC's colours for a terminal
// (the place bold, errors red, warnings magenta, notes cyan, carets green);
// without, plain text.

// FILE:LINE:COL: error CODE: MESSAGE (at POSITION m), the source line with a
// caret under the field that caused it, then each note in the same form
// (FILE:LINE:COL: note: MESSAGE, its line and caret).
std::string format_diagnostic(const Diagnostic& d, bool colour = false);
// FILE:LINE:COL: warning: MESSAGE [-WNAME], its line and caret, its notes,
// then "help: ..." for each help text (a diagnostic's too); a warning made an
// error: FILE:LINE:COL: error: MESSAGE [-Werror=NAME].
std::string format_warning(const Warning& w, bool colour = false);

// Faults and warnings as compile prints them. With warnings (even none),
// in the order of their files (the line description first) and lines, what
// belongs to no row last, and on one line a warning that explains a fault
// (row-shape, multi-key, dropped-row, range, order) before it; without, the
// faults in the order found. Help lines follow the notes.
std::string format_diagnostics(const std::vector<Diagnostic>& diagnostics,
                               const std::vector<Warning>* warnings,
                               const std::string& line_source, const std::string& service_source,
                               bool colour = false);

// The count at the end of a terminal's diagnostics: "2 errors, 3 warnings",
// "1 error", "3 warnings" (faults and warnings made errors count as errors),
// with its line end; "" when there is nothing.
std::string summary_line(const std::vector<Diagnostic>& diagnostics, const std::vector<Warning>& warnings);

// The report as one JSON object, keys in a fixed order, messages as UTF-8;
// "not_shown" only when the cap left some out.
nlohmann::ordered_json to_json(const RunReport& r);
// That object on one line, with a blank after every ":" and ",".
std::string format_json(const RunReport& r);

// A SARIF 2.1.0 log of the faults (rules E1 to E1251, level error) and the
// warnings (rules named as the warnings, level warning, or error for a
// warning made an error by -Werror or --strict), each with its
// physical location and its notes as related locations. A fault of no row
// (the block pass's) takes the place of its first note.
// Those over the cap are counted in the run's property "notShown".
nlohmann::ordered_json to_sarif(const std::vector<Diagnostic>& diagnostics,
                                const std::vector<Warning>& warnings, size_t not_shown = 0);
std::string format_sarif(const std::vector<Diagnostic>& diagnostics,
                         const std::vector<Warning>& warnings, size_t not_shown = 0);

}  // namespace compactor
