// The starter scenario that `compactor new` writes: a small line of 20 km and
// one service over it, every row with a comment saying what it is, made to
// compile with no fault and no warning. Part of sources/; depends on
// documents/ (the row table) and model/ (the names).
#pragma once

#include "documents/row_table.h"
#include "model/scenario.h"

namespace compactor {

// The rows of the starter line description, then the end marker.
const RowTable& starter_line_rows();

// The rows of the starter service description, then the end marker.
const RowTable& starter_service_rows();

// The two sources as their files hold them, named after `names`.
TextFile starter_line(const Names& names);
TextFile starter_service(const Names& names);

}  // namespace compactor
