// The warnings of the running-time calculation, placed on the source rows
// behind them: timetable-infeasible (at the time of a station the fastest run
// cannot reach by it, with a note at the previous timed station),
// timetable-margin (a leg whose margin is below the one asked for) and
// braking-distance (a slowdown warning or a signal spacing shorter than the
// braking distance). Depends on runtime/, compiler/ and model/.
#pragma once

#include <vector>

#include "compiler/compiler.h"
#include "compiler/origins.h"
#include "compiler/warnings.h"
#include "runtime/running_time.h"

namespace compactor {

// Adds the enabled warnings of `result` to `sink`.
void add_running_time_warnings(const runtime::Result& result, const Sources& sources, const Origins& origins,
                               WarningSink& sink);

// The 0-based column of row field `field` (0: the key) in `line`, the row's
// key standing at `key_column`; the key's column when the line ends before.
int field_column(std::string_view line, int key_column, int field);

}  // namespace compactor
