// Warnings: sources the compiler accepts but that are almost certainly not
// what their author meant (a key that matches no row, a row short of a value,
// a value cut to 8 bits, ...). They are side information, collected beside
// the model and never in it: the model, its bytes, the error code and the
// error position are the same with or without them.
// Depends on model/ only.
#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/diagnostic.h"

namespace compactor {

enum class WarningName {
  kUnknownKey,
  kRowShape,
  kUnordered,
  kTruncated,
  kSpeedStep,
  kBoardKm,
  kOverwritten,
  kClipped,
  kTimetable,
  kMultiKey,
  kOffGrid,
  kNotASource,
  kIncomplete,
  kMissingRow,
  kDroppedRow,
  kRange,
  kLimitVsIndicator,
  kOrder,
  kEncoding,
  kTimetableInfeasible,
  kTimetableMargin,
  kBrakingDistance,
};
inline constexpr int kWarningNameCount = 22;

// "unknown-key", "row-shape", ...: the name that -W flags and reports use.
const char* warning_name(WarningName w);
std::optional<WarningName> warning_by_name(std::string_view name);
// Every warning is on by default except off-grid, limit-vs-indicator and
// timetable-margin.
bool on_by_default(WarningName w);

// Which warnings are on.
class WarningSet {
 public:
  static WarningSet defaults();
  static WarningSet all();
  static WarningSet none() { return WarningSet(); }
  bool has(WarningName w) const { return bits_.test(static_cast<size_t>(w)); }
  void set(WarningName w, bool on) { bits_.set(static_cast<size_t>(w), on); }

 private:
  std::bitset<kWarningNameCount> bits_;
};

struct Warning {
  WarningName id = WarningName::kUnknownKey;
  std::string name;  // warning_name(id)
  std::string file;
  int line = 0;    // 1-based
  int column = 0;  // 1-based byte column of the field it concerns
  std::string message;
  Excerpt excerpt;
  std::vector<Note> notes;
  // Turned into an error by -Werror or --strict (see mark_errors): printed
  // as "error: ... [-Werror=NAME]" and failing the run.
  bool error = false;
  // How to mend it, where the program knows ("did you mean ...", the nearest
  // free cell): printed after the notes as "help: ...".
  std::vector<std::string> help;
};

// How many diagnostics a run keeps: at most `per_name` of one name (a
// warning's name, a fault's code) and `total` in all; the others are only
// counted. No real scenario comes near the defaults; a source of one
// repeated faulty row would otherwise cost memory and output by the
// gigabyte. 0 keeps every one.
struct DiagnosticCap {
  size_t per_name = 1000;
  size_t total = 10000;
  // --max-diagnostics N: N of one name, ten times N in all; 0 for no cap.
  static DiagnosticCap of(size_t n) { return DiagnosticCap{n, n * 10}; }
};
inline constexpr size_t kDefaultMaxDiagnostics = 1000;

// Counts what is kept against a cap, at the place of collection, so that
// what is over it never takes memory.
class CapCounter {
 public:
  // Whether one more of `name` is kept; counts it either way.
  bool admit(const DiagnosticCap& cap, size_t name) {
    if (name >= kept_of_.size()) kept_of_.resize(name + 1, 0);
    if ((cap.per_name != 0 && kept_of_[name] >= cap.per_name) || (cap.total != 0 && kept_ >= cap.total)) {
      ++not_kept_;
      return false;
    }
    ++kept_of_[name];
    ++kept_;
    return true;
  }
  size_t not_kept() const { return not_kept_; }

 private:
  std::vector<size_t> kept_of_;
  size_t kept_ = 0;
  size_t not_kept_ = 0;
};

// Where the compiler puts its warnings: only the enabled ones are recorded,
// and of those only as many as `cap` keeps.
struct WarningSink {
  WarningSet enabled = WarningSet::defaults();
  DiagnosticCap cap;
  std::vector<Warning> list;
  CapCounter counted;  // the warnings the cap left out: counted.not_kept()
  bool wants(WarningName w) const { return enabled.has(w); }
  bool admit(WarningName w) { return counted.admit(cap, static_cast<size_t>(w)); }
  // Keeps `w` when the cap admits it; else only counts it.
  void add(Warning w) {
    if (admit(w.id)) list.push_back(std::move(w));
  }
};

// Edit distance (insertions, deletions, substitutions), stopping early once
// it exceeds `limit` (the result is then limit + 1).
int edit_distance(std::string_view a, std::string_view b, int limit);

// The command-line flags -W NAME, -Wno-NAME, -Wall, -Werror, -Wno-error,
// given as their values ("unknown-key", "no-unknown-key", "all", "error"),
// and --strict.
struct WarningFlags {
  WarningSet enabled = WarningSet::defaults();
  bool werror = false;
  // Every warning that is on by default becomes an error; those turned on
  // only by -W or -Wall stay warnings.
  bool strict = false;
  DiagnosticCap cap;  // --max-diagnostics
};

// Whether the warning `w` is an error under `flags`: every one under
// -Werror, those on by default under --strict.
bool is_error(const WarningFlags& flags, WarningName w);
// Sets Warning::error on each warning of `list` that is an error under `flags`.
void mark_errors(std::vector<Warning>& list, const WarningFlags& flags);
// Applies the values in order. Returns an error message for an unknown name.
std::optional<std::string> apply_warning_flags(const std::vector<std::string>& values,
                                               WarningFlags& flags);

}  // namespace compactor
