/*
 * Joins a row table into file bytes, each row followed by CR LF, stopping at the first end marker.
 */
#include "documents/row_table.h"

namespace compactor {

std::string render_rows(const RowTable& rows) {
  std::string out;
  for (const std::string& row : rows) {
    if (row == kEndMarker) break;
    out += row;
    out += "\r\n";
  }
  return out;
}

}  // namespace compactor
