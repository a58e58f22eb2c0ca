// The command timetable: the running-time calculation of a scenario (from its
// sources, or from compiled files) as a table for people, JSON or CSV.
#include <cmath>
#include <cstdio>
#include <memory>

#include "documents/windows1252.h"
#include "driver/cli.h"
#include "driver/files.h"
#include "driver/inspect_command.h"
#include "driver/json_text.h"
#include "driver/run.h"
#include "pipeline/compile.h"
#include "runtime/running_time.h"

namespace compactor {
namespace {

using nlohmann::ordered_json;
using runtime::clock_text;
using runtime::duration_text;

// Everything parsed for one timetable command. Either the two source paths are given, or
// compiled_dir is, never both (see the callback).
struct TimetableCommand {
  std::string line_source;
  std::string service_source;
  std::optional<std::string> compiled_dir;
  std::optional<std::string> train_model_file;
  Names names;
  bool json = false;
  bool csv = false;
  // Each given train-model option as a pointer to a TrainModel field plus its value, kept in
  // command-line order. They are applied after any --train-model file, so options win over the
  // file.
  std::vector<std::pair<double runtime::TrainModel::*, double>> set;  // the options given
};

// Station names are stored in Windows-1252 and are converted to UTF-8 for every output form.
std::string text(const std::string& ansi) { return windows1252_to_utf8(ansi); }

// A number kept to `places` decimals; null for infinity.
ordered_json number(double v, int places) {
  // Any non-finite value, NaN included, becomes JSON null rather than a number.
  if (!std::isfinite(v)) return nullptr;
  const double scale = std::pow(10.0, places);
  // Example: v = 3.14159 with places 2 gives scale 100, round(314.159) = 314, and so 3.14.
  const double r = std::round(v * scale) / scale;
  // With no decimals an integer is returned, so 1234.6 appears as 1235 rather than 1235.0.
  if (places == 0) return static_cast<long long>(r);
  return r;
}

// Builds one ordered object whose keys stay in insertion order: legs, braking,
// signal_pairs_checked, samples, train, running_s, findings.
ordered_json to_json(const runtime::Result& r) {
  ordered_json out = ordered_json::object();
  ordered_json legs = ordered_json::array();
  for (const runtime::Leg& l : r.legs) {
    ordered_json j;
    j["from"] = text(l.from);
    j["to"] = text(l.to);
    j["from_m"] = l.from_m;
    j["to_m"] = l.to_m;
    j["scheduled_departure"] = clock_text(l.scheduled_departure_s);
    j["scheduled_arrival"] = clock_text(l.scheduled_arrival_s);
    j["scheduled_s"] = number(l.scheduled_s, 1);
    j["fastest_s"] = number(l.fastest_s, 1);
    j["margin_s"] = number(l.margin_s, 1);
    j["margin_percent"] = number(l.margin_percent, 2);
    j["earliest_departure"] = clock_text(l.earliest_departure_s);
    // An earliest arrival that cannot be reached is written as null instead of a clock time.
    j["earliest_arrival"] = std::isfinite(l.earliest_arrival_s) ? ordered_json(clock_text(l.earliest_arrival_s)) : ordered_json(nullptr);
    j["lateness_s"] = number(l.lateness_s, 1);
    j["verdict"] = runtime::verdict_name(l.verdict);
    // stall_m is written only for legs that have one.
    if (l.stall_m) j["stall_m"] = number(*l.stall_m, 0);
    legs.push_back(std::move(j));
  }
  out["legs"] = std::move(legs);
  ordered_json braking = ordered_json::array();
  for (const runtime::BrakingFinding& f : r.braking) {
    ordered_json j;
    j["kind"] = runtime::braking_kind_name(f.kind);
    j["from_m"] = f.from_m;
    j["to_m"] = f.to_m;
    j["speed_kmh"] = number(f.speed_kmh, 1);
    j["target_kmh"] = number(f.target_kmh, 1);
    j["gradient_permille"] = number(f.gradient_permille, 0);
    j["distance_m"] = number(f.distance_m, 0);
    j["needed_m"] = number(f.needed_m, 0);
    j["verdict"] = runtime::braking_verdict_name(f.verdict);
    // Only slowdown findings carry the slowdown's own extent; signal-spacing findings omit those
    // keys.
    if (f.kind == runtime::BrakingKind::kSlowdown) {
      j["slowdown_from_m"] = f.slowdown_from_m;
      j["slowdown_to_m"] = f.slowdown_to_m;
    }
    braking.push_back(std::move(j));
  }
  out["braking"] = std::move(braking);
  out["signal_pairs_checked"] = r.signal_pairs_checked;
  ordered_json samples = ordered_json::array();
  for (const runtime::Sample& s : r.samples) {
    samples.push_back(ordered_json{{"m", number(s.m, 0)}, {"kmh", number(s.kmh, 1)}, {"s", number(s.s, 1)}});
  }
  out["samples"] = std::move(samples);
  ordered_json train;
  // JSON keys are built from each model item's key and unit. A key "a b" with unit "km/h" becomes
  // "a_b_kmh", "%" becomes "percent", "m/s2" becomes "mps2", and any other unit is lowercased.
  for (const runtime::TrainModelItem& item : runtime::train_model_items()) {
    std::string key = item.key;
    for (char& c : key) if (c == ' ') c = '_';
    std::string unit = item.unit;
    if (unit == "%") unit = "percent";
    else if (unit == "km/h") unit = "kmh";
    else if (unit == "m/s2") unit = "mps2";
    else for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The model values are written unrounded, through the member pointer of each item.
    train[key + "_" + unit] = r.model.*(item.value);
  }
  train["coaches"] = r.train.coaches;
  train["braked_mass_percent"] = r.braked_mass_percent;
  train["mass_t"] = number(r.train.mass_kg / 1000.0, 1);
  train["length_m"] = number(r.train.length_m, 1);
  train["rotating_mass_factor"] = number(r.train.rotating_factor, 4);
  out["train"] = std::move(train);
  out["running_s"] = number(r.running_s(), 1);
  out["findings"] = r.findings;
  return out;
}

// Quoting is applied only when the text holds a comma, a double quote or a newline, and inner
// quotes are doubled. For example, say "hi" becomes "say ""hi""".
std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string csv_number(double v, int places) {
  // A non-finite number becomes an empty CSV cell.
  if (!std::isfinite(v)) return "";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", places, v);
  return buf;
}

// Produces three CSV tables, each with its own header line, separated by a blank line: legs,
// braking findings, then samples.
std::string to_csv(const runtime::Result& r) {
  std::string out =
      "from,to,from_m,to_m,scheduled_departure,scheduled_arrival,scheduled_s,fastest_s,margin_s,margin_percent,"
      "earliest_arrival,lateness_s,verdict\n";
  for (const runtime::Leg& l : r.legs) {
    out += csv_field(text(l.from)) + "," + csv_field(text(l.to)) + "," + std::to_string(l.from_m) + "," +
           std::to_string(l.to_m) + "," + clock_text(l.scheduled_departure_s) + "," +
           clock_text(l.scheduled_arrival_s) + "," + csv_number(l.scheduled_s, 1) + "," +
           csv_number(l.fastest_s, 1) + "," + csv_number(l.margin_s, 1) + "," + csv_number(l.margin_percent, 2) +
           "," + (std::isfinite(l.earliest_arrival_s) ? clock_text(l.earliest_arrival_s) : "") + "," +
           csv_number(l.lateness_s, 1) + "," + runtime::verdict_name(l.verdict) + "\n";
  }
  out += "\nkind,from_m,to_m,speed_kmh,target_kmh,gradient_permille,distance_m,needed_m,verdict\n";
  for (const runtime::BrakingFinding& f : r.braking) {
    out += std::string(runtime::braking_kind_name(f.kind)) + "," + std::to_string(f.from_m) + "," +
           std::to_string(f.to_m) + "," + csv_number(f.speed_kmh, 1) + "," + csv_number(f.target_kmh, 1) + "," +
           csv_number(f.gradient_permille, 0) + "," + csv_number(f.distance_m, 0) + "," +
           csv_number(f.needed_m, 0) + "," + runtime::braking_verdict_name(f.verdict) + "\n";
  }
  out += "\nm,kmh,s\n";
  for (const runtime::Sample& s : r.samples) {
    out += csv_number(s.m, 0) + "," + csv_number(s.kmh, 1) + "," + csv_number(s.s, 1) + "\n";
  }
  return out;
}

std::string pad(std::string s, size_t width, bool right = false) {
  // Width in characters: UTF-8 continuation bytes take no column.
  size_t shown = 0;
  // Every byte that is not a continuation byte (10xxxxxx) counts as one column. For example,
  // "Köln" is 5 bytes but 4 columns, so padding it to 7 adds 3 spaces.
  for (unsigned char c : s) shown += (c & 0xC0) != 0x80;
  // Text already as wide as the column is returned whole, never cut.
  if (shown >= width) return s;
  return right ? std::string(width - shown, ' ') + s : s + std::string(width - shown, ' ');
}

std::string km(int32_t m) {
  char buf[32];
  // Metres become kilometres with three decimals: 12345 gives "12.345" and 500 gives "0.500".
  std::snprintf(buf, sizeof buf, "%d.%03d", m / 1000, m % 1000);
  return buf;
}

// Produces a header line with train data, a column heading, the departure row of the first leg's
// origin, one row per leg, then the braking section and any notes.
std::string to_table(const runtime::Result& r, const Names& names) {
  char head[256];
  std::snprintf(head, sizeof head, "%s %s: %d coaches, %.0f t, %.1f m, braked mass %d %%\n\n", names.scenario.c_str(),
                names.train.c_str(), r.train.coaches, r.train.mass_kg / 1000, r.train.length_m, r.braked_mass_percent);
  std::string out = head;
  // The station column is at least as wide as the word "station" (7).
  size_t name_width = 7;
  for (const runtime::Leg& l : r.legs) {
    name_width = std::max({name_width, text(l.from).size(), text(l.to).size()});
  }
  out += pad("station", name_width) + "  " + pad("km", 8, true) + "  " + pad("arrival", 8) + "  " +
         pad("leg", 7, true) + "  " + pad("fastest", 7, true) + "  " + pad("margin", 16) + "  " +
         pad("earliest", 8) + "\n";
  // The origin gets a row of its own showing only its departure time, so that each following row
  // is the arrival at a leg's end.
  if (!r.legs.empty()) {
    const runtime::Leg& first = r.legs.front();
    out += pad(text(first.from), name_width) + "  " + pad(km(first.from_m), 8, true) + "  " + "departs " +
           clock_text(first.scheduled_departure_s) + "\n";
  }
  for (const runtime::Leg& l : r.legs) {
    std::string margin;
    // The margin is shown as a signed duration plus a percentage, or "-" when it is not finite.
    if (std::isfinite(l.margin_s)) {
      char pct[32];
      std::snprintf(pct, sizeof pct, " (%.1f %%)", l.margin_percent);
      margin = (l.margin_s >= 0 ? "+" : "") + duration_text(l.margin_s) + pct;
    } else {
      margin = "-";
    }
    std::string mark;
    switch (l.verdict) {
      case runtime::Verdict::kOk: break;
      case runtime::Verdict::kTight: mark = "  tight"; break;
      case runtime::Verdict::kInfeasible: mark = "  INFEASIBLE, " + duration_text(l.lateness_s) + " late"; break;
      case runtime::Verdict::kStall:
        // For a stalling leg stall_m is dereferenced unchecked, so this verdict relies on the
        // calculation having set it.
        mark = "  STALLS at " + std::to_string(static_cast<long long>(*l.stall_m)) + " m";
        break;
    }
    char fastest[32];
    std::snprintf(fastest, sizeof fastest, "%s", duration_text(l.fastest_s).c_str());
    out += pad(text(l.to), name_width) + "  " + pad(km(l.to_m), 8, true) + "  " +
           pad(clock_text(l.scheduled_arrival_s), 8) + "  " + pad(duration_text(l.scheduled_s), 7, true) + "  " +
           pad(fastest, 7, true) + "  " + pad(margin, 16) + "  " + pad(clock_text(l.earliest_arrival_s), 8) + mark +
           "\n";
  }
  // With no legs, only the header row appears before this line.
  if (r.legs.empty()) out += "(no legs)\n";
  out += "\nbraking";
  if (r.braking_model) {
    char l[64];
    // The braked-mass percentage is printed from the braking model, when one exists.
    std::snprintf(l, sizeof l, " (braked mass %.0f %%)", r.braking_model->lambda);
    out += l;
  }
  out += ":\n";
  int shown = 0;
  for (const runtime::BrakingFinding& f : r.braking) {
    char line[320];
    if (f.kind == runtime::BrakingKind::kSlowdown) {
      if (f.verdict == runtime::BrakingVerdict::kNoWarning) {
        std::snprintf(line, sizeof line, "  slowdown %.0f km/h, %d to %d m: no warning\n", f.target_kmh,
                      f.slowdown_from_m, f.slowdown_to_m);
      } else {
        std::snprintf(line, sizeof line, "  slowdown %.0f km/h, %d to %d m: warning %.0f m ahead, %s from %.0f km/h%s\n",
                      f.target_kmh, f.slowdown_from_m, f.slowdown_to_m, f.distance_m,
                      std::isfinite(f.needed_m) ? ("needs " + std::to_string(std::llround(f.needed_m)) + " m").c_str()
                                                : "cannot brake",
                      f.speed_kmh, f.verdict == runtime::BrakingVerdict::kShort ? "  SHORT" : "");
      }
    } else {
      // Every signal-spacing finding listed here is printed as SHORT.
      std::snprintf(line, sizeof line, "  signals at %d and %d m: %.0f m apart, a stop from %.0f km/h %s  SHORT\n",
                    f.from_m, f.to_m, f.distance_m, f.speed_kmh,
                    std::isfinite(f.needed_m) ? ("needs " + std::to_string(std::llround(f.needed_m)) + " m").c_str()
                                              : "cannot be made");
    }
    out += line;
    ++shown;
  }
  // With a braking model the count of checked spacings is always printed. Without one, "(not
  // checked)" appears only when there are no findings at all.
  if (r.braking_model) {
    out += "  " + std::to_string(r.signal_pairs_checked) + " signal spacings checked\n";
  } else if (shown == 0) {
    out += "  (not checked)\n";
  }
  for (const std::string& f : r.findings) out += "note: " + text(f) + "\n";
  return out;
}

// Builds the train model, obtains a result from the compiled files or from the sources, prints it
// in the requested form, and turns the result into the exit status.
int timetable_run(const TimetableCommand& cmd) {
  runtime::TrainModel model;
  if (cmd.train_model_file) {
    std::string content;
    try {
      content = read_file(*cmd.train_model_file);
    } catch (const FileError& e) {
      std::fprintf(stderr, "compactor: %s\n", e.what());
      return kExitStopped;
    }
    const std::vector<std::string> faults = runtime::read_train_model(content, model);
    for (const std::string& f : faults) std::fprintf(stderr, "%s: %s\n", cmd.train_model_file->c_str(), f.c_str());
    // Every fault found in the model file is printed first; any fault then ends the run with the
    // usage status.
    if (!faults.empty()) return kExitUsage;
  }
  // Options are applied after the file, so a value given on the command line overrides the same
  // key in the file.
  for (const auto& [field, value] : cmd.set) model.*field = value;

  std::optional<runtime::Result> result;
  if (cmd.compiled_dir) {
    // A scenario that cannot be loaded stops the run.
    const std::optional<Scenario> s = load_compiled_scenario(*cmd.compiled_dir, cmd.names);
    if (!s) return kExitStopped;
    result = runtime::calculate(*s, model);
  } else {
    Sources sources;
    try {
      sources.line = SourceText{cmd.line_source, read_file(cmd.line_source)};
      sources.service = SourceText{cmd.service_source, read_file(cmd.service_source)};
    } catch (const FileError& e) {
      std::fprintf(stderr, "compactor: %s\n", e.what());
      return kExitStopped;
    }
    WarningSink none;
    none.enabled = WarningSet::none();
    // The compile runs with every warning switched off and is given the train model. An absent
    // running_time is taken to mean the scenario did not compile cleanly.
    CompiledScenario compiled = compile_scenario(1, cmd.names, sources, nullptr, &none, &model);
    if (!compiled.running_time) {
      std::fprintf(stderr,
                   "compactor: the scenario does not compile cleanly (error code %d); run compactor check for its "
                   "faults\n",
                   compiled.scenario.error_code);
      return kExitStopped;
    }
    result = std::move(compiled.running_time);
  }
  if (cmd.json) {
    std::string out = dump_spaced(to_json(*result)) + "\n";
    std::fputs(out.c_str(), stdout);
  } else if (cmd.csv) {
    std::fputs(to_csv(*result).c_str(), stdout);
  } else {
    std::fputs(to_table(*result, cmd.names).c_str(), stdout);
  }
  // Status 0 requires both that every leg is feasible and that the braking checks pass; if either
  // fails the status is 1, whichever output form was chosen.
  return result->feasible() && result->braking_ok() ? kExitClean : kExitFaults;
}

}  // namespace

void add_timetable_command(CLI::App& app, Action& action) {
  auto cmd = std::make_shared<TimetableCommand>();
  CLI::App* c = add_command(
      app, "timetable",
      {"compactor timetable LINE SERVICE [--json | --csv] [--train-model FILE] [TRAIN OPTIONS]\n"
       "       compactor timetable --compiled DIR [--scenario NAME] [--train NAME] [--json | --csv] ...",
       "Can the train keep its timetable? Calculates the fastest run of the train over the\n"
       "most restrictive speed profile of the line (limits, slowdowns, gradients, curves) and\n"
       "sets it against the times of the timed stations: per leg the scheduled and the fastest\n"
       "running time, the margin and the earliest arrival, the legs that cannot be run marked.\n"
       "Then the braking checks: each slowdown's warning against the braking distance from the\n"
       "speed before it, and each signal spacing against the stopping distance, at the\n"
       "scenario's braked-mass percentage. The number of coaches and the braked-mass\n"
       "percentage come from the scenario; the options set the rest of the train model.\n"
       "--json gives one object (legs, braking, samples every 50 m, train), --csv three\n"
       "tables (legs, braking, samples) parted by a blank line.\n"
       "Exit status: 0 every leg can be run and no braking distance is short, 1 otherwise,\n"
       "2 the scenario cannot be read or does not compile cleanly, 64 usage.",
       "  compactor timetable line.txt svc.txt               # the legs and the braking checks\n"
       "  compactor timetable --compiled out --json          # the same from compiled files\n"
       "  compactor timetable line.txt svc.txt --dwell 120   # with two minutes at every stop"});
  // LINE and SERVICE are optional here because --compiled replaces them. The callback enforces
  // that exactly one of the two forms is used.
  c->add_option("LINE", cmd->line_source, "the line description")->type_name("");
  c->add_option("SERVICE", cmd->service_source, "the service description")->type_name("");
  c->add_option_function<std::string>(
       "--compiled", [cmd](const std::string& d) { cmd->compiled_dir = d; },
       "calculate from the compiled files in DIR instead of sources")
      ->type_name("DIR")
      ->check([](const std::string& d) { return d.empty() ? std::string("--compiled needs a directory") : ""; });
  add_name_options(c, cmd->names);
  c->add_flag("--json", cmd->json, "one JSON object on standard output");
  c->add_flag("--csv", cmd->csv, "the legs, the braking checks and the samples as CSV");
  c->add_option_function<std::string>(
       "--train-model", [cmd](const std::string& f) { cmd->train_model_file = f; },
       "read train model values from FILE, lines \"key, value\" (keys: the options below without\n"
       "their dashes, with a blank for each inner dash: \"locomotive mass, 85\"); options given\n"
       "beside it win")
      ->type_name("FILE");
  // A default-constructed model supplies the default shown in each option's help text.
  const runtime::TrainModel defaults;
  for (const runtime::TrainModelItem& item : runtime::train_model_items()) {
    char help[200];
    std::snprintf(help, sizeof help, "%s in %s (default %g, %g to %g)", item.what, item.unit, defaults.*(item.value),
                  item.min, item.max);
    // Each model item becomes its own option. The lambda records the field pointer with the value,
    // so later applying the values needs no lookup by name.
    auto field = item.value;
    const double lo = item.min, hi = item.max;
    const std::string unit = item.unit;
    c->add_option_function<double>(
         item.option, [cmd, field](double v) { cmd->set.emplace_back(field, v); }, help)
        ->type_name("N")
        ->check([lo, hi, unit](const std::string& v) {
          char* end = nullptr;
          // strtod must consume the whole text: "12x" leaves end at 'x' and is rejected.
          const double d = std::strtod(v.c_str(), &end);
          // Written as !(d >= lo && d <= hi) so that a NaN, which fails every comparison, is
          // rejected too.
          if (v.empty() || *end != '\0' || !(d >= lo && d <= hi)) {
            char why[96];
            std::snprintf(why, sizeof why, "must be a number from %g to %g %s", lo, hi, unit.c_str());
            return std::string(why);
          }
          return std::string();
        });
  }
  c->callback([cmd, &action] {
    // A source counts as given when either path is non-empty.
    const bool sources = !cmd->line_source.empty() || !cmd->service_source.empty();
    if (cmd->compiled_dir && sources) {
      throw CLI::ValidationError("--compiled", "reads compiled files: give no LINE or SERVICE with it");
    }
    if (!cmd->compiled_dir && (cmd->line_source.empty() || cmd->service_source.empty())) {
      // Without --compiled both paths are needed. The first one missing is named in the error.
      throw CLI::RequiredError(cmd->line_source.empty() ? "LINE" : "SERVICE");
    }
    // The two output flags exclude each other. With neither, the table for people is printed.
    if (cmd->json && cmd->csv) throw CLI::ValidationError("--csv", "give --json or --csv, not both");
    action = [cmd] { return timetable_run(*cmd); };
  });
}

}  // namespace compactor
