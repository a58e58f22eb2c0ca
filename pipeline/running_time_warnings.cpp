/*
 * Turns the legs and braking findings of a running-time result into warnings placed on the source
 * rows behind them. Lines indexes each source's line starts on first use and serves row text for
 * excerpts and field columns. add_running_time_warnings maps table entries and cells through
 * Origins to source places, adds the leg warnings first and the braking warnings after, and makes
 * only those the sink wants.
 */
#include "pipeline/running_time_warnings.h"

#include <cmath>
#include <cstdio>

namespace compactor {
namespace {

using runtime::clock_text;
using runtime::duration_text;

// The lines of the two sources, indexed once: a long line's warnings come
// by the thousand, and each wants its row's text.
class Lines {
 public:
  // Keeps a reference to `sources`, so a Lines must not outlive them; it lives for one
  // add_running_time_warnings call.
  explicit Lines(const Sources& sources) : sources_(sources) {}

  // The text of line `line` (1-based) of `file`, without its end; empty
  // when unknown.
  std::string_view line(const std::string& file, int line) {
    const SourceText* text = nullptr;
    Index* index = nullptr;
    // The line description is matched first, so if both sources bear the same name, its text is
    // the one read.
    if (sources_.line && sources_.line->name == file) {
      text = &*sources_.line;
      index = &line_index_;
    } else if (sources_.service && sources_.service->name == file) {
      text = &*sources_.service;
      index = &service_index_;
    }
    if (!text || line < 1) return {};
    // Built once per file: entry k is the offset of line k+1, 0 for the first and one past each
    // '\n' after. "a\r\nb" gives {0, 3}.
    if (!index->built) {
      index->starts.push_back(0);
      for (size_t i = 0; i < text->text.size(); ++i) {
        if (text->text[i] == '\n') index->starts.push_back(i + 1);
      }
      index->built = true;
    }
    // A text ending in '\n' gets a last start equal to its size, so the line after it reads empty
    // rather than out of range.
    if (static_cast<size_t>(line) > index->starts.size()) return {};
    const size_t start = index->starts[static_cast<size_t>(line) - 1];
    // A line ends one before the next line's start, dropping its '\n'; the last line runs to the
    // end of the text.
    size_t end = static_cast<size_t>(line) < index->starts.size() ? index->starts[static_cast<size_t>(line)] - 1
                                                                  : text->text.size();
    std::string_view l = std::string_view(text->text).substr(start, end - start);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    return l;
  }

  // A note at `place` (its column as given), as the compiler makes them.
  Note note(const SourcePlace& place, const std::string& message) {
    Note n;
    n.message = message;
    if (!place.known()) return n;
    n.file = place.file;
    n.line = place.line;
    // Places keep 0-based columns; notes and warnings show them 1-based.
    n.column = place.column + 1;
    n.excerpt = make_excerpt(line(place.file, place.line), place.column);
    return n;
  }

  // The place of field `field` of the row at `place`.
  SourcePlace at_field(SourcePlace place, int field) {
    // Moves the column from the row's key to field `field`; an unknown place is returned
    // unchanged.
    if (place.known()) place.column = field_column(line(place.file, place.line), place.column, field);
    return place;
  }

 private:
  struct Index {
    bool built = false;
    std::vector<size_t> starts;
  };
  const Sources& sources_;
  Index line_index_, service_index_;
};

// The warning borrows its file, line, column and excerpt from a message-less note at `place`, so
// it is placed exactly as its notes are.
Warning make_warning(WarningName w, Lines& lines, const SourcePlace& place, std::string message,
                     std::vector<Note> notes) {
  const Note n = lines.note(place, "");
  Warning warning;
  warning.id = w;
  warning.name = warning_name(w);
  warning.file = n.file;
  warning.line = n.line;
  warning.column = n.column;
  warning.excerpt = n.excerpt;
  warning.message = std::move(message);
  warning.notes = std::move(notes);
  return warning;
}

// Rounds to the nearest metre: 1199.6 gives "1200 m".
std::string metres(double m) { return std::to_string(static_cast<long long>(std::llround(m))) + " m"; }
std::string kmh(double v) { return std::to_string(static_cast<long long>(std::llround(v))) + " km/h"; }
std::string percent(double p) {
  char buf[32];
  // One decimal, "%%" printing the sign: 12.34 gives "12.3 %".
  std::snprintf(buf, sizeof buf, "%.1f %%", p);
  return buf;
}

// Counted with the key as field 0: in "stazione, 8000, 12, 400, 0, 0, 0, 1, 1, 0, 4, 1, 1, 1, 16,
// 0, 30, B" field 14 is "16".
constexpr int kStationTimeField = 14;  // the hours of a station row
constexpr int kPositionField = 1;

}  // namespace

// Skips `field` commas from the key, then blanks. For "stazione, 1000, 12, 400" with key 0 and
// field 2, the commas at 8 and 14 leave 15, and the blank leaves 16.
int field_column(std::string_view line, int key_column, int field) {
  size_t i = static_cast<size_t>(std::max(0, key_column));
  for (int f = 0; f < field; ++f) {
    const size_t comma = line.find(',', i);
    if (comma == std::string_view::npos) return key_column;
    i = comma + 1;
  }
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return i < line.size() ? static_cast<int>(i) : key_column;
}

void add_running_time_warnings(const runtime::Result& r, const Sources& sources, const Origins& origins,
                               WarningSink& sink) {
  Lines lines(sources);
  // Indices outside the table or the cell list give a default-built SourcePlace instead of reading
  // past them.
  auto entry = [&](int e) { return e >= 0 && e < kTableSize ? origins.entries[static_cast<size_t>(e)] : SourcePlace{}; };
  auto cell = [&](int32_t c) {
    return c >= 0 && static_cast<size_t>(c) < origins.cells.size() ? origins.cells[static_cast<size_t>(c)]
                                                                   : SourcePlace{};
  };
  for (const runtime::Leg& leg : r.legs) {
    // A leg that keeps its time gives no warning.
    if (leg.verdict == runtime::Verdict::kOk) continue;
    auto time = [&] { return lines.at_field(entry(leg.to_entry), kStationTimeField); };
    auto previous = [&] {
      return lines.note(entry(leg.from_entry), "the previous timed station, " + leg.from + ", left at " +
                                                   clock_text(leg.earliest_departure_s) + " at the earliest");
    };
    // Only a stall reads stall_m, so this case must come before the others.
    if (leg.verdict == runtime::Verdict::kStall && sink.wants(WarningName::kTimetableInfeasible)) {
      sink.add(make_warning(
          WarningName::kTimetableInfeasible, lines, time(),
          leg.to + " cannot be reached at all: from " + leg.from + " the train comes to a stand at " +
              metres(*leg.stall_m) + ", on a climb too steep for its tractive effort",
          {previous()}));
    } else if (leg.verdict == runtime::Verdict::kInfeasible && sink.wants(WarningName::kTimetableInfeasible)) {
      // The margin is negative here; its negation is the shortfall named "short".
      sink.add(make_warning(
          WarningName::kTimetableInfeasible, lines, time(),
          leg.to + " cannot be reached by " + clock_text(leg.scheduled_arrival_s) + " even on the fastest run: " +
              "the leg from " + leg.from + " needs " + duration_text(leg.fastest_s) + " at best, the timetable gives " +
              duration_text(leg.scheduled_s) + " (" + duration_text(-leg.margin_s) + " short); the fastest arrival is " +
              clock_text(leg.earliest_arrival_s),
          {previous()}));
    } else if (leg.verdict == runtime::Verdict::kTight && sink.wants(WarningName::kTimetableMargin)) {
      char asked[32];
      // %g drops trailing zeros: an asked 5.0 prints "5 %".
      std::snprintf(asked, sizeof asked, "%g %%", r.model.margin_percent);
      sink.add(make_warning(
          WarningName::kTimetableMargin, lines, time(),
          "the leg from " + leg.from + " to " + leg.to + " has a margin of " + duration_text(leg.margin_s) + " (" +
              percent(leg.margin_percent) + "), below the " + asked + " asked for: the timetable gives " +
              duration_text(leg.scheduled_s) + ", the fastest run needs " + duration_text(leg.fastest_s),
          {previous()}));
    }
  }
  // Returns from the whole function, so the braking check must stay after the leg loop.
  if (!sink.wants(WarningName::kBrakingDistance)) return;
  const std::string lambda = "braked-mass percentage " + std::to_string(r.braked_mass_percent);
  for (const runtime::BrakingFinding& f : r.braking) {
    if (f.verdict != runtime::BrakingVerdict::kShort) continue;
    // A non-finite needed distance is worded as a train that cannot be held rather than printed.
    const std::string needed = std::isfinite(f.needed_m) ? "needs " + metres(f.needed_m)
                                                         : "cannot hold the train on the descent";
    // A slowdown's warning sits at its row's position field with no note; a signal's sits at the
    // later signal, with a note at the previous one.
    if (f.kind == runtime::BrakingKind::kSlowdown) {
      sink.add(make_warning(
          WarningName::kBrakingDistance, lines, lines.at_field(cell(f.to_cell), kPositionField),
          "the warning of the " + kmh(f.target_kmh) + " slowdown at " + metres(f.to_m) + " stands " +
              metres(f.distance_m) + " ahead of it, but braking from " + kmh(f.speed_kmh) + " to " +
              kmh(f.target_kmh) + " at " + lambda + " " + needed,
          {}));
    } else {
      sink.add(make_warning(
          WarningName::kBrakingDistance, lines, lines.at_field(cell(f.to_cell), kPositionField),
          "this signal follows the one at " + metres(f.from_m) + " after " + metres(f.distance_m) +
              ", but a stop from " + kmh(f.speed_kmh) + " at " + lambda + " " + needed,
          {lines.note(cell(f.from_cell), "the previous signal")}));
    }
  }
}

}  // namespace compactor
