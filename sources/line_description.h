// The built-in line description (dati_linea): its row table and its text.
#pragma once

#include <string>

#include "documents/row_table.h"
#include "model/scenario.h"

namespace compactor {

// The rows of the line description in file order, then the end marker.
const RowTable& line_description_rows();

// The line description as its file holds it, named after the scenario (and train).
TextFile dati_linea(const Names& names);

}  // namespace compactor
