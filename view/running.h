// The fastest run on the view's profile: the speed-distance curve over the
// limits (path.fastest-run, data-seconds the total running time), the
// time-distance curve on a second axis of the speed lane (path.time-run),
// the earliest arrival and margin beside each timed station's time, and a
// table of the legs. Drawn from the running-time calculation's result,
// which lives beside the model.
// Depends on runtime/, view/items.h and view/text.h.
#pragma once

#include <string>

#include "runtime/running_time.h"
#include "view/items.h"
#include "view/text.h"

namespace compactor::view {

// Gives each timed station's item its earliest time (arrival, or departure
// at the first) and its margin (s), and marks those of infeasible legs.
void annotate_timed_stations(Items& items, const runtime::Result& run);

// The two curves, in metres along x (inside the profile's scaled group): the
// speed lane spans top..bottom (y) for 0..vmax km/h.
void append_run_curves(Text& out, const runtime::Result& run, double top, double bottom, int vmax);

// The legs as an HTML table (empty without legs).
std::string legs_table_html(const runtime::Result& run);

}  // namespace compactor::view
