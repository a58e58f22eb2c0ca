// The hover in words on small sources: each position with the cell its rule
// gives and where that cell starts (or ends), what the row placed, and no
// storage names before the stored form.
#include "lsp/analysis.h"

#include <gtest/gtest.h>

namespace compactor::lsp {
namespace {

// The line description every case compiles against, with CR LF endings; its row at index 3
// (0-based, as the protocol counts lines) is the tunnel row that the line-row hover points into.
const std::string kLine =
    "[generale]\r\n"
    "lunghezza percorso,    30000\r\n"
    "[montagne]\r\n"
    "montagna,   4000,  4830,  11\r\n"
    "[fine]\r\n";

// Builds a service description whose row at index 2 is `service_row`, compiles it against kLine,
// and hovers at column 2 of that row, or, with `line_row`, at column 14 of the tunnel row of
// kLine; a null hover gives an empty string.
std::string hover_text(const std::string& service_row, bool line_row = false) {
  const std::string service = "[generale]\r\nvelocita,       0,   100\r\n" + service_row + "\r\n[fine]\r\n";
  const Analysis a = analyse("file:///l.txt", kLine, "file:///s.txt", service, Names{}, true);
  const json h = line_row ? hover(&a, "file:///l.txt", kLine, 3, 14) : hover(&a, "file:///s.txt", service, 2, 2);
  if (h.is_null()) return "";
  return h["contents"]["value"].get<std::string>();
}

// The cases pin the placement in 50 m cells: 12000 m is the start of cell 240 (12000 to 12050 m),
// yet the signal lands in cell 241; 17230 m lies inside cell 344, so the limit is placed from cell
// 345 at 17250 m.
TEST(Hover, NamesEachValueInWordsWithItsCell) {
  const struct {
    const char* row;
    std::vector<std::string> says;
  } cases[] = {
      {"segnale,   12000,   2, 4, 0,  0, 0,    0,  0,0,0, 0",
       {"position of the signal (`posizione`): 12000 m, km 12+000 → cell 241, which starts at 12050 m",
        "cell 241 (12050 to 12100 m, km 12+050): signal", "approach cells: 239 (61)"}},
      {"abbattimento,  12000,  60",
       {"position of the speed reduction point: 12000 m, km 12+000 → cell 240, which starts at 12000 m",
        "speed at the point (`value`): 60 km/h", "cell 240 (12000 to 12050 m, km 12+000): speed reduction point, 60 km/h"}},
      {"velocita,   17230,   150",
       {"position where the speed limit begins: 17230 m, km 17+230 → from cell 345, which starts at 17250 m",
        "speed limit: 150 km/h", "from cell 345 (17250 m) on: speed limit 150 km/h"}},
      {"stazione,   12000, 28,  200,  0, 0, 0,  0,0,0,  0,0,0,    0,   0, 0, 0, FERMATA",
       {"position of the station: 12000 m, km 12+000 → platform 11900 to 12100 m, no station point (type 25 "
        "and above)",
        "station type: 28", "station FERMATA (table entry 1): type 28, platform 11900 to 12100 m"}},
      {"stazione,   12000, 12,  400,  0, 0, 0,  1,1,0,  2,1,1,    0,   8, 5, 0, ALFA",
       {"→ platform 11800 to 12200 m, station point in cell 243, which starts at 12150 m", "time 8:05:00",
        "timetable time, minutes: 5 min"}},
  };
  for (const auto& c : cases) {
    const std::string text = hover_text(c.row);
    for (const std::string& s : c.says) EXPECT_NE(text.find(s), std::string::npos) << s << "\nin\n" << text;
    // Without "Stored as:", find gives npos and substr keeps the whole text, so then all of it is
    // searched for storage names.
    const std::string words = text.substr(0, text.find("Stored as:"));
    for (const char* storage : {"paramA", "int1", "byte2", "long4", "kind ", "speedStep"}) {
      EXPECT_EQ(words.find(storage), std::string::npos) << storage << "\nin\n" << text;
    }
  }
}

// 4830 m lies in cell 96 (4800 to 4850 m), so the tunnel's last cell ends 20 m past its given end;
// its start at 4000 m is cell 80.
TEST(Hover, ATunnelEndsWithTheCellBeforeItsEnd) {
  const std::string text = hover_text("", true);
  EXPECT_NE(text.find("end of the tunnel (`fine`): 4830 m, km 4+830 → last cell 96, which ends at 4850 m"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("tunnel 1: cells 80 to 96 (4000 to 4850 m), tunnel type 1"), std::string::npos) << text;
}

}  // namespace
}  // namespace compactor::lsp
