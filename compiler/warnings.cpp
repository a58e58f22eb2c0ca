/*
 * Maps each warning to the name used by -W flags and reports through one array indexed by the enum
 * value, and back by linear search. Builds the default and all-on sets, applies -W values in order
 * so later ones override earlier ones, and decides which warnings count as errors. An edit
 * distance that stops once past a limit sits beside them.
 */
#include "compiler/warnings.h"

#include <algorithm>
#include <cstdlib>

namespace compactor {
namespace {

// One string per enumerator, in the enumerator's order, since the enum value is the index.
constexpr const char* kNames[kWarningNameCount] = {
    "unknown-key", "row-shape",   "unordered", "truncated", "speed-step", "board-km",
    "overwritten", "clipped",     "timetable", "multi-key", "off-grid",
    "not-a-source", "incomplete", "missing-row", "dropped-row", "range", "limit-vs-indicator",
    "order", "encoding",
    "timetable-infeasible", "timetable-margin", "braking-distance",
};

}  // namespace

const char* warning_name(WarningName w) { return kNames[static_cast<int>(w)]; }

std::optional<WarningName> warning_by_name(std::string_view name) {
  for (int i = 0; i < kWarningNameCount; ++i) {
    if (name == kNames[i]) return static_cast<WarningName>(i);
  }
  return std::nullopt;
}

bool on_by_default(WarningName w) {
  return w != WarningName::kOffGrid && w != WarningName::kLimitVsIndicator && w != WarningName::kTimetableMargin;
}

WarningSet WarningSet::defaults() {
  WarningSet s;
  for (int i = 0; i < kWarningNameCount; ++i) {
    s.set(static_cast<WarningName>(i), on_by_default(static_cast<WarningName>(i)));
  }
  return s;
}

WarningSet WarningSet::all() {
  WarningSet s;
  for (int i = 0; i < kWarningNameCount; ++i) s.set(static_cast<WarningName>(i), true);
  return s;
}

int edit_distance(std::string_view a, std::string_view b, int limit) {
  const int la = static_cast<int>(a.size()), lb = static_cast<int>(b.size());
  // A length difference above the limit already forces a larger distance: "abbattimento" (12)
  // against "segnale" (7) returns 3 for limit 2 before any row is built.
  if (std::abs(la - lb) > limit) return limit + 1;
  std::vector<int> row(static_cast<size_t>(lb) + 1);
  for (int j = 0; j <= lb; ++j) row[static_cast<size_t>(j)] = j;
  for (int i = 1; i <= la; ++i) {
    // Only one table row is kept; diagonal holds the previous row's value at j - 1 before it is
    // overwritten.
    int diagonal = row[0];
    row[0] = i;
    int best = row[0];
    for (int j = 1; j <= lb; ++j) {
      const int up = row[static_cast<size_t>(j)];
      const int cost = a[static_cast<size_t>(i - 1)] == b[static_cast<size_t>(j - 1)] ? 0 : 1;
      row[static_cast<size_t>(j)] =
          std::min({up + 1, row[static_cast<size_t>(j - 1)] + 1, diagonal + cost});
      diagonal = up;
      best = std::min(best, row[static_cast<size_t>(j)]);
    }
    // Row minima never drop from one row to the next, so once every entry passes the limit the
    // final distance does too.
    if (best > limit) return limit + 1;
  }
  return std::min(row[static_cast<size_t>(lb)], limit + 1);
}

bool is_error(const WarningFlags& flags, WarningName w) {
  // Under --strict alone, a warning switched on only by -Wall, such as off-grid, stays a warning.
  return flags.werror || (flags.strict && on_by_default(w));
}

void mark_errors(std::vector<Warning>& list, const WarningFlags& flags) {
  for (Warning& w : list) w.error = is_error(flags, w.id);
}

std::optional<std::string> apply_warning_flags(const std::vector<std::string>& values,
                                               WarningFlags& flags) {
  for (const std::string& v : values) {
    if (v == "all") {
      // Replaces the whole set, so a "no-NAME" given before "all" is undone.
      flags.enabled = WarningSet::all();
    } else if (v == "error") {
      flags.werror = true;
    } else if (v == "no-error") {
      flags.werror = false;
    } else {
      // A starts-with test: "no-unknown-key" switches unknown-key off; "no-error" was already
      // caught above.
      const bool off = v.rfind("no-", 0) == 0;
      const std::string name = off ? v.substr(3) : v;
      const std::optional<WarningName> w = warning_by_name(name);
      // The first unknown name stops the loop; values before it have already changed flags.
      if (!w) {
        std::string known;
        for (int i = 0; i < kWarningNameCount; ++i) {
          known += (i ? ", " : "") + std::string(kNames[i]);
        }
        return "unknown warning \"" + name + "\" in -W" + v + " (warnings: " + known +
               "; and -Wall, -Werror)";
      }
      flags.enabled.set(*w, !off);
    }
  }
  return std::nullopt;
}

}  // namespace compactor
