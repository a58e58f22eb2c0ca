// Every fault of the feature rows: its code, its position, the file, line and
// column of the field that caused it, its notes,
// and which sources the compiler gave up.
#include <gtest/gtest.h>

#include "compiler/test_sources.h"

namespace compactor {
namespace {

using testing::compile_rows;

// Builds a signal row of 11 values: the position, then sx 2, s1 4 and zeros. The key and comma
// take 8 characters and three blanks follow, so the position always starts at column 12.
std::string signal(int p) {
  return "segnale,   " + std::to_string(p) + ",   2, 4, 0,  0, 0,    0,  0,0,0, 0\r\n";
}
// Builds a station row of 17 values: the position, type and platform length, then fixed values
// ending in a 0:00:00 time and the name X. "stazione," and two blanks take 11 characters, so the
// position starts at column 12.
std::string station(int p, int type, int length) {
  return "stazione,  " + std::to_string(p) + ",  " + std::to_string(type) + ",  " + std::to_string(length) +
         ",  0, 0, 0,  1,1,0,  2,1,1,    0,  0,0, 0, X\r\n";
}
// Nine values at 2950 m. The indicator cell is round(2950 / 50 + 1) = 60, the cell that the
// occupied-cell notes name as 3000 to 3050 m.
const std::string kIndicator = "indicatori_vmax,  2950,  1,  1,  1,  0,  1,  1,  1,  0\r\n";
// A 60 km/h slowdown of 200 m at 213950 m with approach cells on. Its start cell is round(4279 +
// 1) = 4280, its end cell round(214150 / 50 + 1) = 4284 and its warning cell round(212750 / 50 +
// 1) = 4256; the signals of the slowdown cases land on these cells.
const std::string kSlowdown = "rallentamento,  213950,    60,  200, 0,  1,  60\r\n";

// What each note says, in order: its line (0: a note of no place) and a
// piece of its message.
struct Expected {
  // 0 marks a note of no place; such notes skip the file and excerpt checks below.
  int line;
  const char* says;
};
// These are the closing notes seen in the cases: a line-description placement fault leaves the
// service unread, a service placement fault skips the final fills, a row beyond the track ends its
// file, and a fault of code 25 stops the compiler.
const Expected kLineStops{0, "does not read the service description"};
const Expected kServiceStops{0, "without the final fills and checks"};
const Expected kRestNotRead{0, "the rest of this file is not read"};
const Expected kCompilerStops{0, "the compiler stops"};

// Each case checks the last diagnostic against the expected code, place and notes, and which
// sources were consumed.
TEST(FaultsTest, EveryRowFault) {
  const struct {
    const char* name;
    std::string line_rows;
    std::string service_rows;
    int32_t code;
    std::optional<int32_t> position;
    const char* file;
    int line;
    bool service_consumed;
    int column;  // 1-based, of the field that caused the fault
    std::vector<Expected> notes;
  } cases[] = {
      // Line description: rows start on line 4.
      {"board on an occupied cell", kIndicator + "cartello_indicatore,  2950,   x\r\n", "", 6, 2950, "line.txt", 5, false,
       23, {{4, "cell 60 (3000 to 3050 m) holds a speed indicator, placed by this row"}, kLineStops}},
      {"indicator on an occupied cell", kIndicator + kIndicator, "", 21, 2950, "line.txt", 5, false, 19,
       {{4, "holds a speed indicator"}, kLineStops}},
      {"curve without class", "curvas,  900,  100\r\n", "", 103, std::nullopt, "line.txt", 4, false, 1, {kLineStops}},
      {"line row beyond the track", "pendenza,  247950,   0\r\n", "", 15, 247950, "line.txt", 4, true, 12,
       {kRestNotRead}},
      {"line row that cannot be read", "montagna,   1000,  x,  1\r\n", "", 25, std::nullopt, "line.txt", 4, true, 20,
       {kCompilerStops}},
      // Service description: rows start on line 2.
      {"point on an occupied cell", "", signal(950) + "abbattimento,  1000,   9\r\n", 7, 1000, "svc.txt", 3, true, 16,
       {{2, "cell 20 (1000 to 1050 m) holds a signal, placed by this row"}, kServiceStops}},
      {"signal on an occupied cell", "", signal(950) + signal(960), 16, 960, "svc.txt", 3, true, 12,
       {{2, "holds a signal"}, kServiceStops}},
      {"warning cell occupied", "", signal(212750) + kSlowdown, 17, 213950, "svc.txt", 3, true, 17,
       {{2, "cell 4256 (212800 to 212850 m) holds a signal"}, kServiceStops}},
      {"start cell occupied", "", signal(213950) + kSlowdown, 18, 213950, "svc.txt", 3, true, 17,
       {{2, "cell 4280 (214000 to 214050 m) holds a signal"}, kServiceStops}},
      {"end cell occupied", "", signal(214150) + kSlowdown, 19, 213950, "svc.txt", 3, true, 17,
       {{2, "cell 4284 (214200 to 214250 m) holds a signal"}, kServiceStops}},
      {"approach cells occupied", "", signal(212600) + kSlowdown, 20, 213950, "svc.txt", 3, true, 17,
       {{2, "cell 4253 (212650 to 212700 m) holds a signal"}, kServiceStops}},
      {"station off the grid", "", station(17230, 12, 400), 8, 17230, "svc.txt", 2, true, 12, {kServiceStops}},
      {"station length", "", station(10000, 12, 450), 9, 10000, "svc.txt", 2, true, 25, {kServiceStops}},
      {"stations too close", "", station(10000, 12, 400) + station(10700, 12, 400), 22, 10700, "svc.txt", 3, true, 12,
       {{2, "the previous station's platform ends at 10200 m; this one starts at 10500 m"}, kServiceStops}},
      {"platform ending near the start", "", station(0, 8, 100), 24, std::nullopt, "svc.txt", 2, true, 20,
       {kServiceStops}},
      {"station beyond the track", "", station(247500, 12, 400), 15, 247500, "svc.txt", 2, true, 12, {kRestNotRead}},
      {"service row beyond the track", "", "velocita,  247950,   100\r\n", 15, 247950, "svc.txt", 2, true, 12,
       {kRestNotRead}},
      {"service row that cannot be read", "", "sabbia,    40000\r\n", 25, std::nullopt, "svc.txt", 2, true, 12,
       {kCompilerStops}},
      {"platform past the last cell", "", station(247000, 7, 1000000), 25, std::nullopt, "svc.txt", 2, true, 12,
       {kCompilerStops}},
      {"signal before the line's start", "", signal(-200), 25, std::nullopt, "svc.txt", 2, true, 12, {kCompilerStops}},
      // A row short of values takes them from the next line; the fault
      // stands at the value that fails there, with a note at the row's key.
      {"signal short of values", "", "segnale,   2000,   2\r\n" + station(10000, 12, 400), 25, std::nullopt, "svc.txt",
       3, true, 1, {{2, "the row this value was read for; its line holds 2 values"}, kCompilerStops}},
      {"gradient short of a value, the next line's key read as it", "pendenza,  6000\r\n  montagna,  1000,  2000,  1\r\n",
       "", 25, std::nullopt, "line.txt", 5, true, 3, {{4, "its line holds 1 value"}, kCompilerStops}},
      // A fill fault stands at the value that the fill stored, with a note at
      // the row whose arrival stored it.
      {"speed stored by the next row", "", "velocita,  1000,  1500\r\nvelocita,  2000,  100\r\n", 25, std::nullopt,
       "svc.txt", 2, true, 19, {{3, "the fill stored it when this row arrived"}, kCompilerStops}},
      {"speed stored at the end", "", "velocita,  1000,  1500\r\n", 25, std::nullopt, "svc.txt", 2, true, 19,
       {{0, "when it completed the speeds at the end of the file"}, kCompilerStops}},
  };
  // Each case gets its own compile result, so no fault of one case reaches the next.
  for (const auto& c : cases) {
    const testing::Compiled r = compile_rows(c.line_rows, c.service_rows);
    EXPECT_EQ(r.s.error_code, c.code) << c.name;
    ASSERT_FALSE(r.diagnostics.empty()) << c.name;
    // The model keeps the latest fault, so the last diagnostic is the one whose code and position
    // must match the model.
    const Diagnostic& d = r.diagnostics.back();
    EXPECT_EQ(d.code, c.code) << c.name;
    EXPECT_EQ(d.position, c.position) << c.name;
    // Faults of no position leave the model's error position unchecked.
    if (c.position) {
      EXPECT_EQ(r.s.error_position, *c.position) << c.name;
    }
    EXPECT_EQ(d.file, c.file) << c.name;
    EXPECT_EQ(d.line, c.line) << c.name;
    // The column is where the blamed field starts. In "abbattimento,  1000" the key, comma and two
    // blanks fill 15 characters, so 1000 stands at column 16. In "rallentamento,  213950" the
    // position stands at column 17.
    EXPECT_EQ(d.column, c.column) << c.name;
    // Notes must agree in number and order. Each note is matched by a piece of its message, not by
    // its whole text.
    ASSERT_EQ(d.notes.size(), c.notes.size()) << c.name;
    for (size_t n = 0; n < c.notes.size(); ++n) {
      EXPECT_EQ(d.notes[n].line, c.notes[n].line) << c.name << ", note " << n;
      EXPECT_NE(d.notes[n].message.find(c.notes[n].says), std::string::npos)
          << c.name << ": " << d.notes[n].message;
      // A note at a row must lie in the same file as the fault and quote its source line.
      if (c.notes[n].line > 0) {
        EXPECT_EQ(d.notes[n].file, c.file) << c.name;
        EXPECT_FALSE(d.notes[n].excerpt.source_line.empty()) << c.name;
      }
    }
    // Every case expects the line description consumed and the track allocated. Only the service's
    // consumption differs: it stays unconsumed in the three cases whose line-description fault
    // ends the compile before the service is read.
    EXPECT_TRUE(r.report.line_consumed) << c.name;
    EXPECT_EQ(r.report.service_consumed, c.service_consumed) << c.name;
    EXPECT_TRUE(r.s.track_allocated) << c.name;
  }
}

}  // namespace
}  // namespace compactor
