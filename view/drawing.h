// The two drawings of the view: the plan (the path in true proportion, with
// every item at its place on it) and the profile (lanes over one position
// axis). Both are standalone SVG elements that follow the DOM contract of
// view/view.h.
// Depends on model/, view/items.h and view/text.h.
#pragma once

#include <string>
#include <vector>

#include "runtime/running_time.h"
#include "view/items.h"
#include "view/text.h"

namespace compactor::view {

// The largest distance, in metres, between the drawn path and the computed
// points: the simplification's tolerance plus the rounding of the written
// coordinates to hundredths.
inline constexpr double kPathTolerance = 0.09;
inline constexpr double kDrawnTolerance = 0.1;

// The profile's width in its own units (the plot spans kProfileLeft to
// kProfileWidth - kProfileRight).
inline constexpr double kProfileWidth = 1200;
inline constexpr double kProfileLeft = 70;
inline constexpr double kProfileRight = 10;

// The ticks of a position axis over metres m0 to m1: at 1, 2 or 5 times a
// power of ten metres, 4 to 11 of them, labelled in km for steps of a
// kilometre or more ("12 km"), else in metres ("12350 m"). view/view.js
// chooses them the same way on every zoom.
struct AxisTick {
  int64_t metres = 0;
  std::string label;
};
std::vector<AxisTick> axis_ticks(double m0, double m1);

// One entry of a drawing's legend: a mark (a circle of the kind's colour, a
// bar, or a short line of the given class) and its words.
struct LegendKey {
  std::string key;         // data-key: the item kind, or the line's name
  std::string words;       // what the legend says
  std::string mark_class;  // class of the bar or line
  bool line = false;
  bool bar = false;
};
// The keys of the item kinds present, in a fixed order.
std::vector<LegendKey> item_keys(const Items& items);
// The legend as <g class="legend">, its entries flowed into rows of the
// given width from (left, top); *bottom receives the y below the last row.
void append_legend(Text& out, double left, double top, double width, const std::vector<LegendKey>& keys,
                   double* bottom);

Text plan_svg(const Scenario& s, const Items& items);
// With `run`, the fastest run and the earliest times are drawn too.
Text profile_svg(const Scenario& s, const Items& items, const runtime::Result* run = nullptr);

// How the plan lies: north up, or a quarter turned (a line that runs mostly
// north-south lies along the box's long side).
enum class PlanTurn { kNorthUp, kNorthRight, kNorthLeft };

// Appends the path drawing of metres first to last (points of the path) as
// SVG path data in plan coordinates (north up: x east, y south; turned: north
// to the right or to the left).
void append_path_data(Text& out, const Scenario& s, int32_t first, int32_t last,
                      PlanTurn turn = PlanTurn::kNorthUp);

}  // namespace compactor::view
