// The train sheet (dati_scheda): its row table and its text.
#pragma once

#include <string>

#include "documents/row_table.h"
#include "model/scenario.h"

namespace compactor {

// The rows of the document in file order, then the end marker.
const RowTable& train_sheet_rows();

// The document as its file holds it, named after the scenario (and train).
TextFile dati_scheda(const Names& names);

}  // namespace compactor
