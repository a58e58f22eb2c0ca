/*
 * Builds the fixed slowdown order form as a row table: a header, a 31-line table whose rows are
 * all 82 characters wide with bars in the same seven columns, then the specific-prescriptions
 * footer and the end marker. The table is built once on first use and shared, and
 * dati_rallentamenti renders it under the name file_names gives for the scenario. The one filled
 * row is fixed text, so it matches the service description only while that keeps its single
 * slowdown.
 */
#include "documents/slowdown_order.h"

#include "model/file_names.h"

namespace compactor {
namespace {

// Table lines are 82 characters: bars at 1, 5, 34, 47, 58, 68 and 81.
constexpr const char* kRule =
    " |___|____________________________|____________|__________|_________|____________|";
// Same width and bars as kRule, so the empty rows line up with the rule and the header rows.
constexpr const char* kEmptyRow =
    " |   |                            |            |          |         |            |";
// The table's blank rows; changing the count moves every footer line, which the tests check by
// index.
constexpr int kEmptyRows = 25;

RowTable build() {
  RowTable r = {
      "",
      "                               Modulo M. 3",
      "                           ORDINE DI RALLENTAMENTO",
      " ________________________________________________________________________________",
      "  Linea  LAVENA - CODRANO CENTRALE",
      "",
      "  Si ordina al macchinista del treno 2716  di effettuare i seguenti rallentamenti",
      "  _______________________________________________________________________________",
      " |   |                            |Inizio dopo |          |         |            |",
      " | N.|      FRA LE STAZIONI       | il cippo   | Velocita'|Lunghezza|Prescrizioni|",
      " |   |   (o nelle Stazioni di)    |chilometrico|          |   metri | specifiche |",
      kRule,
      // The one slowdown of the service: 60 km/h over 200 m from kilometre 324.950.
      " | 1 |      ROSETO - PINETO       |  324.950   |    60    |   200   |   -----    |",
  };
  // The empty rows go between the filled row and the closing rule.
  for (int i = 0; i < kEmptyRows; ++i) r.emplace_back(kEmptyRow);
  const RowTable tail = {
      kRule,
      "",
      "              Prescrizioni specifiche",
      " A - Da rispettare con tutto il treno (per i treni viaggiatori)",
      " B - Interessa anche la stazione di PEDASO",
      // The form prints D before C, and "Rallentamneto" as the printed form has it.
      " D - Rallentamneto N. ... e N. ...  sono contigui",
      " C - Da rispettare dalle ore ....  alle ore ..... di tutti",
      "     i giorni esclusi i seguenti:.........",
      std::string(kEndMarker),
  };
  // The footer comes last, so the end marker is the table's final row and render_rows writes
  // everything before it.
  r.insert(r.end(), tail.begin(), tail.end());
  return r;
}

}  // namespace

// Built on first call; a function-local static is initialised once, even with concurrent callers.
const RowTable& slowdown_order_rows() {
  static const RowTable rows = build();
  return rows;
}

TextFile dati_rallentamenti(const Names& names) { return {file_names::slowdown_order(names), render_rows(slowdown_order_rows())}; }

}  // namespace compactor
