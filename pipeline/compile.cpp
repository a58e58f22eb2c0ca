/*
 * Compiles a scenario from its sources and gathers what the compile found. compile_in_memory fixes
 * the order: encoding warnings on the raw sources, then memorizza_dati to build the scenario and
 * its diagnostics and to record where cells came from, then the block pass with notes pointing at
 * those rows, then the stamp of reserved fields, and, when asked, the running-time calculation.
 * compile_scenario and compile_scenario_apart fold repeated faults afterwards; the latter leaves
 * running time to running_time_warnings. check_scenario compiles once, then reads on past the stop
 * with a scratch scenario and merges both sets of findings.
 */
#include "pipeline/compile.h"

#include <algorithm>

#include "check/block_pass.h"
#include "compiler/language.h"
#include "documents/windows1252.h"
#include "pipeline/running_time_warnings.h"

namespace compactor {
namespace {

// encoding: a source that is well-formed UTF-8 and holds other than ASCII was
// most likely saved by an editor in UTF-8, while sources are read byte for
// byte as Windows-1252. One warning for each line that holds such a
// character, naming the field and what the compiled text holds for it. The
// message is itself Windows-1252, as every message is.
void encoding_warnings(const SourceText& source, WarningSink& sink) {
  const std::string& text = source.text;
  // Pure ASCII reads the same either way, and bytes that are not valid UTF-8 cannot be a UTF-8
  // save, so neither case gives a warning.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii || !is_utf8(text)) return;
  size_t start = 0;
  // Lines count from 1; a final newline starts no further line, because start then equals the
  // size.
  for (int line = 1; start < text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view l(text.data() + start, end - start);
    // A CRLF line loses its '\r', so the field and the excerpt end where the text does.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    // Only the first byte at or above 0x80 is used, so a line gets one warning however many such
    // characters it holds.
    const auto wide = std::find_if(l.begin(), l.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (wide != l.end()) {
      const size_t at = static_cast<size_t>(wide - l.begin());
      // The field around the character, without its blanks.
      size_t from = l.rfind(',', at);
      from = from == std::string_view::npos ? 0 : from + 1;
      size_t to = l.find(',', at);
      if (to == std::string_view::npos) to = l.size();
      while (from < to && l[from] == ' ') ++from;
      while (to > from && l[to - 1] == ' ') --to;
      const std::string_view field = l.substr(from, to - from);
      std::string written;
      try {
        // Reading the field's bytes as UTF-8 and writing them in Windows-1252 gives the text as
        // the editor saved it; when that fails, the message says only "the text".
        written = to_windows1252(std::u8string_view(reinterpret_cast<const char8_t*>(field.data()), field.size()));
      } catch (const EncodingError&) {
        written.clear();
      }
      Warning w;
      w.id = WarningName::kEncoding;
      w.name = warning_name(w.id);
      w.file = source.name;
      w.line = line;
      // The column is 1-based and the excerpt's caret 0-based, both at the first wide byte.
      w.column = static_cast<int>(at) + 1;
      w.message = "this source is UTF-8 but is read as Windows-1252: " +
                  (written.empty() ? std::string("the text") : "\"" + written + "\"") + " is compiled as \"" +
                  std::string(field) + "\"";
      w.excerpt = make_excerpt(l, static_cast<int>(at));
      Note save;
      save.message = "save the file in Windows-1252 to keep the text as written";
      w.notes.push_back(std::move(save));
      sink.add(std::move(w));
    }
    // After the last line, end equals the size, so start passes it and the loop stops.
    start = end + 1;
  }
}

// Notes for the block pass's diagnostics: the slowdown row they belong to,
// and the signal row where one is involved.
void note_block_findings(std::vector<Diagnostic>& diagnostics, const Sources& sources,
                         const Origins& origins, const std::vector<BlockFinding>& findings) {
  // A negative or out-of-range cell gives an empty SourcePlace, whose known() decides whether the
  // note says "placed by this row".
  auto origin = [&](int cell) {
    return cell >= 0 && static_cast<size_t>(cell) < origins.cells.size()
               ? origins.cells[static_cast<size_t>(cell)]
               : SourcePlace{};
  };
  for (const BlockFinding& f : findings) {
    // A finding whose diagnostic index is past the list is skipped rather than indexed.
    if (f.diagnostic >= diagnostics.size()) continue;
    Diagnostic& d = diagnostics[f.diagnostic];
    if (f.slowdown_cell >= 0) {
      // Code 11 marks the slowdown's warning point, so its note names the warning; any other code
      // names the start.
      const bool warning = d.code == 11;
      d.notes.push_back(note_at(sources, origin(f.slowdown_cell),
                                std::string("the slowdown whose ") + (warning ? "warning" : "start") +
                                    " is at cell " + std::to_string(f.slowdown_cell) +
                                    (origin(f.slowdown_cell).known() ? ", placed by this row" : "")));
    }
    if (f.signal_cell >= 0) {
      d.notes.push_back(note_at(sources, origin(f.signal_cell),
                                "the signal at cell " + std::to_string(f.signal_cell) +
                                    (origin(f.signal_cell).known() ? ", placed by this row" : "")));
    }
    // Every finding ends with this note, placed after the slowdown note and the signal note.
    Note then;
    then.message = "the pass places no point there and goes on";
    d.notes.push_back(std::move(then));
  }
}

// The compile with its faults as found, before they are folded.
CompiledScenario compile_in_memory(int32_t j, const Names& names, const Sources& sources,
                                   Origins* origins, WarningSink* warnings, const runtime::TrainModel* train,
                                   bool with_running_time = true) {
  CompiledScenario run;
  Scenario& s = run.scenario;
  s.names = names;
  s.keep_path = j;
  s.error_code = 0;
  s.reset_table();

  // Encoding warnings are built only when that warning is enabled, and only for the sources
  // present.
  if (warnings && warnings->wants(WarningName::kEncoding)) {
    for (const std::optional<SourceText>* source : {&sources.line, &sources.service}) {
      if (*source) encoding_warnings(**source, *warnings);
    }
  }

  Origins own;
  // When the caller passes no origins, a local set is kept, so block-pass notes and running-time
  // warnings can still name rows.
  Origins& kept = origins ? *origins : own;
  run.report = memorizza_dati(s, sources, run.diagnostics, &kept, warnings);
  // Without a track, nothing below can run: the fault is fatal, and the run returns with the
  // diagnostics found so far.
  if (!s.track_allocated) {
    run.fatal = run.report.missing_length_row
                    ? "the line description has no \"" +
                          std::string(language::row(language::RowId::kLineLength).key) + "\" row"
                    : "the line description could not be compiled";
    return run;
  }

  std::vector<BlockFinding> findings;
  // The block pass records its own origins only when the caller asked for them; its findings
  // become notes on the diagnostics.
  block_pass(s, run.diagnostics, &findings, origins ? &origins->block_pass : nullptr);
  note_block_findings(run.diagnostics, sources, kept, findings);
  // A number from the stamp makes the compile fatal; it is kept as a number, for check_scenario's
  // diagnostic, and as text.
  if (std::optional<int> number = stamp_reserved_fields(s)) {
    run.fatal_number = *number;
    run.fatal = std::to_string(*number);
  }
  const bool warned = warnings && running_time_wanted(*warnings);
  // Running time is computed only when a train is given or its warnings are wanted, and only after
  // a compile with no fatal fault and error code 0; without a train, the default model is used.
  if (with_running_time && (train || warned) && !run.fatal && s.error_code == 0) {
    run.running_time = runtime::calculate(s, train ? *train : runtime::TrainModel{});
    if (warnings) add_running_time_warnings(*run.running_time, sources, kept, *warnings);
  }
  return run;
}

}  // namespace

bool running_time_wanted(const WarningSink& warnings) {
  return warnings.wants(WarningName::kTimetableInfeasible) || warnings.wants(WarningName::kTimetableMargin) ||
         warnings.wants(WarningName::kBrakingDistance);
}

CompiledScenario compile_scenario_apart(int32_t j, const Names& names, const Sources& sources,
                                        Origins& origins, WarningSink& warnings) {
  // No running time is computed here; it is left to running_time_warnings.
  CompiledScenario run = compile_in_memory(j, names, sources, &origins, &warnings, nullptr, false);
  fold_repeated_faults(run.diagnostics);
  return run;
}

void running_time_warnings(const Scenario& s, bool fatal, const Sources& sources, const Origins& origins,
                           WarningSink& warnings, const runtime::ForEach& for_each) {
  if (!running_time_wanted(warnings) || fatal || s.error_code != 0) return;
  runtime::Options options;
  options.samples = false;  // the warnings need only the legs' times
  options.for_each = for_each;
  add_running_time_warnings(runtime::calculate(s, runtime::TrainModel{}, options), sources, origins, warnings);
}

CompiledScenario compile_scenario(int32_t j, const Names& names, const Sources& sources,
                                  Origins* origins, WarningSink* warnings, const runtime::TrainModel* train) {
  CompiledScenario run = compile_in_memory(j, names, sources, origins, warnings, train);
  fold_repeated_faults(run.diagnostics);
  return run;
}

CheckResult check_scenario(int32_t j, const Names& names, const Sources& sources,
                           const WarningSet& enabled, const DiagnosticCap& cap) {
  CheckResult result;
  WarningSink sink;
  sink.enabled = enabled;
  sink.cap = cap;
  // No origins are passed, so the block-pass notes use compile_in_memory's local set.
  CompiledScenario compiled = compile_in_memory(j, names, sources, nullptr, &sink, nullptr);
  result.diagnostics = std::move(compiled.diagnostics);
  result.warnings = std::move(sink.list);
  result.fatal = compiled.fatal;
  result.error_code = compiled.scenario.error_code;
  result.error_position = compiled.scenario.error_position;
  // The stamp's fatal number becomes a diagnostic of its own, with no place, so the check reports
  // it with the rest.
  if (compiled.fatal_number) {
    Diagnostic d;
    d.code = *compiled.fatal_number;
    d.message = error_message(d.code);
    result.diagnostics.push_back(std::move(d));
  }

  // Reading on: a second compile that skips what made the first one stop.
  Scenario scratch;
  scratch.names = names;
  scratch.keep_path = j;
  scratch.reset_table();
  WarningSink on_sink;
  on_sink.enabled = enabled;
  on_sink.cap = cap;
  ReadOn read_on;
  std::vector<Diagnostic> before_the_stop;  // the compile's own, found above
  // before_the_stop stays empty: the first compile's diagnostics are already in result, and
  // reading on adds only its own through read_on.
  read_on_past_faults(scratch, sources, before_the_stop, &on_sink, read_on);
  for (Diagnostic& d : read_on.diagnostics) result.diagnostics.push_back(std::move(d));
  for (Warning& w : read_on.warnings) result.warnings.push_back(std::move(w));
  // Folding after the merge joins repeats found by the two compiles.
  fold_repeated_faults(result.diagnostics);
  // Reading on meets the warnings before the stop again, counted against the
  // same cap, then those after it: its count is the run's.
  result.not_shown = std::max(sink.counted.not_kept(), on_sink.counted.not_kept()) + read_on.faults.not_kept();
  return result;
}

}  // namespace compactor
