/*
 * Turns the running-time result into the view's text. annotate_timed_stations writes earliest
 * times and margins onto the station items; append_run_curves draws a speed curve and a time curve
 * as SVG paths in the profile's speed lane; legs_table_html lists the legs. Seconds that are not
 * finite show as "-".
 */
#include "view/running.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "documents/windows1252.h"
#include "view/simplify.h"

namespace compactor::view {
namespace {

// One decimal, e.g. 12.345 gives "12.3".
std::string seconds_text(double s) {
  if (!std::isfinite(s)) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", s);
  return buf;
}

// Margins of zero or more get a leading "+".
std::string signed_duration(double s) {
  if (!std::isfinite(s)) return "-";
  return (s >= 0 ? "+" : "") + runtime::duration_text(s);
}

}  // namespace

void annotate_timed_stations(Items& items, const runtime::Result& run) {
  // Without legs no item is touched.
  if (run.legs.empty()) return;
  // The first station item with that table entry, or null when none has it; such legs are skipped.
  auto station_item = [&](int entry) -> Item* {
    for (Item& it : items) {
      if (it.kind == "station" && it.entry == entry) return &it;
    }
    return nullptr;
  };
  // The first leg's departure station gets its departure time and a margin of "0.0"; its
  // margin_text and late stay as they were.
  if (Item* first = station_item(run.legs.front().from_entry)) {
    first->earliest = runtime::clock_text(run.legs.front().earliest_departure_s);
    first->margin = "0.0";
  }
  for (const runtime::Leg& leg : run.legs) {
    Item* it = station_item(leg.to_entry);
    if (!it) continue;
    it->earliest = runtime::clock_text(leg.earliest_arrival_s);
    it->margin = seconds_text(leg.margin_s);
    it->margin_text = signed_duration(leg.margin_s);
    // A leg counts as late only when its verdict is infeasible or a stall.
    it->late = leg.verdict == runtime::Verdict::kInfeasible || leg.verdict == runtime::Verdict::kStall;
  }
}

void append_run_curves(Text& out, const runtime::Result& run, double top, double bottom, int vmax) {
  out += "<style>#profile .fastest-run{stroke:#d81b60;stroke-width:1.5px}"
         "#profile .time-run{stroke:#3949ab;stroke-width:1px;stroke-dasharray:4 2}"
         "#profile text.late{fill:#c62828}"
         "#profile .run-labels text{font-size:9px;fill:#3949ab}</style>";
  // 12 units are kept out of the lane: 0 km/h falls at bottom-4 and vmax at top+8. A vmax below 1
  // is treated as 1.
  const double span = bottom - top - 12;
  auto speed_y = [&](double v) { return bottom - 4 - v * span / std::max(1, vmax); };
  // At least 1 s, so an empty or very short run does not divide by zero; the last sample's time
  // reaches top+8.
  const double t_max = run.samples.empty() ? 1.0 : std::max(1.0, run.samples.back().s);
  auto time_y = [&](double t) { return bottom - 4 - t * span / t_max; };
  // Each curve is drawn through the samples a simplification keeps: within
  // a fifth of a unit of the lane (x counted in samples), so a long line
  // draws its stretches at the limit as single segments.
  auto append_curve = [&](const char* cls, const char* attribute, const std::string& value, auto&& y_of,
                          bool restart_at_stops) {
    out += "<path class=\"ln ";
    out += cls;
    out += "\" ";
    out += attribute;
    out += "=\"";
    out += value;
    out += "\" d=\"";
    std::vector<double> xs, ys;
    auto flush = [&] {
      if (xs.empty()) return;
      // x counts in samples of 50 m, so the 0.2 tolerance is measured in lane units before x is
      // scaled back to metres.
      const std::vector<int32_t> kept =
          simplify_path(xs.data(), ys.data(), 0, static_cast<int32_t>(xs.size()) - 1, 0.2);
      bool first = true;
      for (int32_t k : kept) {
        out += first ? "M" : "L";
        append_real(out, xs[static_cast<size_t>(k)] * 50.0);
        out += ' ';
        append_real(out, ys[static_cast<size_t>(k)]);
        first = false;
      }
      xs.clear();
      ys.clear();
    };
    double previous_m = -1;
    for (const runtime::Sample& smp : run.samples) {
      // The speed curve starts a new M segment wherever the distance stops growing; the time curve
      // is one unbroken path.
      if (restart_at_stops && smp.m <= previous_m) flush();  // a stop: the next leg starts again
      xs.push_back(smp.m / 50.0);
      ys.push_back(y_of(smp));
      previous_m = smp.m;
    }
    flush();
    out += "\"/>";
  };
  char total[32];
  // The total running time with one decimal, as data-seconds.
  std::snprintf(total, sizeof total, "%.1f", run.running_s());
  append_curve("fastest-run", "data-seconds", total, [&](const runtime::Sample& x) { return speed_y(x.kmh); }, true);
  append_curve("time-run", "data-end-seconds", seconds_text(run.samples.empty() ? 0.0 : run.samples.back().s),
               [&](const runtime::Sample& x) { return time_y(x.s); }, false);
}

std::string legs_table_html(const runtime::Result& run) {
  if (run.legs.empty()) return {};
  std::string out =
      "<h2>Running time</h2><table class=\"legs\"><thead><tr><th>from</th><th>to</th><th>m</th>"
      "<th>scheduled</th><th>leg</th><th>fastest</th><th>margin</th><th>earliest</th><th>verdict</th>"
      "</tr></thead><tbody>";
  for (const runtime::Leg& l : run.legs) {
    const bool late = l.verdict == runtime::Verdict::kInfeasible || l.verdict == runtime::Verdict::kStall;
    // Late legs are marked both by class and by an inline red, so they show red even where no
    // class style applies.
    out += late ? "<tr class=\"late\" style=\"color:#c62828\">" : "<tr>";
    auto cell = [&](const std::string& s) {
      out += "<td>";
      append_escaped(out, s);
      out += "</td>";
    };
    cell(windows1252_to_utf8(l.from));
    cell(windows1252_to_utf8(l.to));
    cell(std::to_string(l.from_m) + " to " + std::to_string(l.to_m));
    cell(runtime::clock_text(l.scheduled_arrival_s));
    cell(runtime::duration_text(l.scheduled_s));
    cell(runtime::duration_text(l.fastest_s));
    char pct[32] = "";
    // The percentage is added only when it is finite; otherwise pct stays empty.
    if (std::isfinite(l.margin_percent)) std::snprintf(pct, sizeof pct, " (%.1f %%)", l.margin_percent);
    cell(signed_duration(l.margin_s) + pct);
    cell(runtime::clock_text(l.earliest_arrival_s));
    cell(runtime::verdict_name(l.verdict));
    out += "</tr>";
  }
  out += "</tbody></table>";
  return out;
}

}  // namespace compactor::view
