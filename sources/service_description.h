// The built-in service description (dati_treno): its row table and its text.
#pragma once

#include <string>

#include "documents/row_table.h"
#include "model/scenario.h"

namespace compactor {

// The rows of the service description in file order, then the end marker.
const RowTable& service_description_rows();

// The service description as its file holds it, named after the scenario (and train).
TextFile dati_treno(const Names& names);

}  // namespace compactor
