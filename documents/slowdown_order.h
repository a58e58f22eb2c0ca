// The slowdown order form (dati_rallentamenti): its row table and its text.
#pragma once

#include <string>

#include "documents/row_table.h"
#include "model/scenario.h"

namespace compactor {

// The rows of the document in file order, then the end marker.
const RowTable& slowdown_order_rows();

// The document as its file holds it, named after the scenario (and train).
TextFile dati_rallentamenti(const Names& names);

}  // namespace compactor
