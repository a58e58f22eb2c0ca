// The scenario notes (dati_note): its row table and its text.
#pragma once

#include <string>

#include "documents/row_table.h"
#include "model/scenario.h"

namespace compactor {

// The rows of the document in file order, then the end marker.
const RowTable& notes_rows();

// The document as its file holds it, named after the scenario (and train).
TextFile dati_note(const Names& names);

}  // namespace compactor
