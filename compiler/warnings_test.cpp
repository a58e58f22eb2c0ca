// Warnings: one authoring mistake per row of the table, each giving its
// warning at its line and column, and compiled bytes that are the same as
// those of the compile without warnings.
#include "compiler/warnings.h"

#include <gtest/gtest.h>

#include "compiler/source_end.h"
#include "compiler/test_sources.h"
#include "model/byte_sink.h"
#include "model/compiled_files.h"
#include "model/file_names.h"
#include "pipeline/compile.h"
#include "sources/exported_source.h"
#include "sources/line_description.h"
#include "sources/service_description.h"

namespace compactor {
namespace {

using testing::line_text;
using testing::service_text;

// Collects every write in one string, so the path, table and track files written in turn become
// one byte sequence to compare.
class StringSink : public ByteSink {
 public:
  void write(const char* data, size_t size) override { bytes.append(data, size); }
  std::string bytes;
};

// What a compile leaves that warnings must not change, with the warnings kept beside it.
struct Outcome {
  std::string bytes;  // path, table and track files
  int32_t error_code = 0;
  int32_t error_position = 0;
  // Only the count is compared between the runs, not the diagnostics' content.
  size_t diagnostics = 0;
  std::vector<Warning> warnings;
};

// Compiles the two texts under the names "line.txt" and "svc.txt"; with a null sink no warnings
// are collected. The sink's list is copied, so the caller can still read the sink afterwards.
Outcome compile(const std::string& line, const std::string& service, WarningSink* sink) {
  Sources sources;
  sources.line = SourceText{"line.txt", line};
  sources.service = SourceText{"svc.txt", service};
  CompiledScenario c = compile_scenario(1, Names{}, sources, nullptr, sink);
  Outcome o;
  StringSink out;
  // A fatal compile writes nothing and leaves bytes empty; the table test checks they are not, so
  // each case must compile.
  if (!c.fatal) {
    write_path_file(c.scenario, out);
    write_table_file(c.scenario, out);
    write_track_file(c.scenario, out);
  }
  o.bytes = std::move(out.bytes);
  o.error_code = c.scenario.error_code;
  o.error_position = c.scenario.error_position;
  o.diagnostics = c.diagnostics.size();
  if (sink) o.warnings = sink->list;
  return o;
}

// A station row with position, type and length as given; byte3 is 0, so the platform is centred.
// For a five-digit position, two-digit type and three-digit length, the time starts at column 57,
// after 10 + 7 + 4 + 5 + 30 characters. A time of 0, 0, 0 leaves the station untimed.
std::string station(int p, int type, int length, const std::string& time = "0, 0, 0") {
  return "stazione, " + std::to_string(p) + ", " + std::to_string(type) + ", " + std::to_string(length) +
         ", 0, 0, 0, 1, 1, 0, 2, 1, 1, 0, " + time + ", X\r\n";
}
// The position starts at column 12, after the 11 characters of "segnale,   ", the column the
// off-grid and range cases expect.
std::string signal(int p) {
  return "segnale,   " + std::to_string(p) + ",   2, 4, 0,  0, 0,    0,  0,0,0, 0\r\n";
}
// An extra general row, handed to line_text in the board-km case.
const std::string kUno = "progressiva chilometrica uno,    0,    111000,    0\r\n";

// Each case compiles once with every warning on and once with no sink. Bytes, error code, error
// position and diagnostic count must match. The named warning must appear with its file, line,
// 1-based column and help.
TEST(Warnings, EachAuthoringMistakeGivesItsWarningAndChangesNoByte) {
  const struct {
    const char* what;
    std::string line;
    std::string service;
    const char* name;
    const char* file;
    int line_no;
    int column;
    // says and helps are pieces found with find, not whole texts.
    const char* says;  // a piece of the message
    const char* helps = nullptr;  // a piece of its help, when it has one
  } cases[] = {
      // The line text's rows start on line 4 (after "[generale]", the length
      // row and "[curve]"); the service text's on line 2.
      {"a typo in a row key", line_text(""), service_text("segnalle,   2000,   2, 4, 0,  0, 0,    0,  0,0,0, 0\r\n"),
       "dropped-row", "svc.txt", 2, 1, "the compiler drops this row", "did you mean \"segnale\"?"},
      {"a typo in a general row", line_text("", 241000, "sfonod uno,    1\r\n"), service_text(""), "dropped-row",
       "line.txt", 3, 1, "\"sfonod uno\" is the key of no row", "did you mean \"sfondo\"?"},
      {"a typo in a station key", line_text(""), service_text("stazoine, 10000, 12, 200, 0, 0, 0, 1, 1, 0, 2, 1, 1, 0, 0, 0, 0, X\r\n"),
       "dropped-row", "svc.txt", 2, 1, "drops this row", "did you mean \"stazione\"?"},
      {"a key that resembles none", line_text(""), service_text("velocita,  0,  100\r\ntram, 10000, 12\r\n"), "unknown-key", "svc.txt", 3, 1,
       "\"tram\" is the key of no row"},
      {"an extra value", line_text("pendenza,  6000,  5,  7\r\n"), service_text(""), "row-shape", "line.txt", 4, 23,
       "takes 2 values but its line holds 3"},
      {"a missing value taken from the next line", line_text(""), service_text("velocita,  1000\r\n  120\r\n"),
       "row-shape", "svc.txt", 2, 1, "took the missing 1 from line 3"},
      {"gradients out of order", line_text("pendenza,  6000,  5\r\npendenza,  5000,  3\r\n"), service_text(""),
       "unordered", "line.txt", 5, 12, "lies before the previous one, at 6000 m"},
      {"two speed rows in one cell", line_text(""), service_text("velocita,  1000,  100\r\nvelocita,  1010,  90\r\n"),
       "unordered", "svc.txt", 3, 12, "takes effect from cell 21"},
      {"a curve behind the path", line_text("curvas3,  900,  1000\r\ncurvad2,  1500,  200\r\n"), service_text(""),
       "unordered", "line.txt", 5, 11, "none of it is drawn"},
      {"signals out of order", line_text(""), service_text(signal(4000) + signal(2000)), "unordered", "svc.txt", 3, 12,
       "lies before the previous one"},
      {"a tunnel type of 300 (with markers: 290)", line_text("montagna,  1000,  2000,  300\r\n"), service_text(""), "truncated", "line.txt",
       4, 26, "the value 300 does not fit its field, which holds 34 (the low bits of 290)"},
      {"a gradient of -120 (stored as -20)", line_text("pendenza,  1000,  -120\r\n"), service_text(""), "truncated",
       "line.txt", 4, 19, "the value -120 does not fit its field, which holds 236"},
      {"an adhesion of 300", line_text(""), service_text("aderenza,  0,  300\r\n"), "truncated", "svc.txt", 2, 16,
       "which holds 44"},
      {"a signal time of 300", line_text(""), service_text("segnale, 2000, 2, 4, 0, 0, 0, 0, 0, 0, 0, 300\r\n"),
       "truncated", "svc.txt", 2, 43, "signal time"},
      {"a speed of 123 km/h", line_text(""), service_text("velocita,  1000,  123\r\n"), "speed-step", "svc.txt", 2,
       19, "the track holds 125 km/h"},
      {"a board 2 m off its post", line_text("cartello_indicatore,  212400,   (Km 323+402)\r\n", 241000, kUno),
       service_text(""), "board-km", "line.txt", 5, 33, "the progressives give Km 323+400"},
      {"a station point over a signal", line_text(""), service_text(signal(10000) + station(10000, 12, 200)),
       "overwritten", "svc.txt", 3, 11, "which held a signal; that feature is gone"},
      {"a tunnel past the end of the track", line_text("montagna,  1000,  50000,  11\r\n", 1000), service_text(""),
       "clipped", "line.txt", 4, 19, "cuts it to the track's cells 20 to 160"},
      {"a timetable going back", line_text(""),
       service_text(station(10000, 28, 200, "16, 13, 0") + station(20000, 28, 200, "16, 0, 0")), "timetable",
       "svc.txt", 3, 57, "16:00:00 is earlier than 16:13:00"},
      {"a key taken by two rows", line_text("", 241000, "sfondo uno e due,    1,    0\r\n"), service_text(""),
       "multi-key", "line.txt", 3, 1, "taken by 2 rows"},
      {"a board and indicator key",
       line_text("cartello_indicatori_vmax, 2950, 1, 1, 1, 0, 1, 1, 1, 0, 5000, Km 1\r\n"), service_text(""),
       "multi-key", "line.txt", 4, 1, "the speed-indicator row and the direction-board row"},
      {"a signal off the grid", line_text(""), service_text(signal(17230)), "off-grid", "svc.txt", 2, 12,
       "rounds it to 17250 m"},
      // The second row of a key counts its fields after the first row's.
      {"a board off the grid after an indicator of the same key",
       line_text("cartello_indicatori_vmax, 3000, 1, 1, 1, 0, 1, 1, 1, 0, 5010, Km 1\r\n"), service_text(""),
       "off-grid", "line.txt", 4, 57, "position 5010 is not a multiple of 50"},
      {"a key taken by two rows, the second failing to read",
       line_text("cartello_indicatori_vmax, 3000, 1, 1, 1, 0, 1, 1, 1, 0, x, Km 1\r\n"), service_text(""),
       "multi-key", "line.txt", 4, 1, "the speed-indicator row and the direction-board row"},
      // Whole files.
      {"an empty service", line_text(""), "", "not-a-source", "svc.txt", 1, 1, "the service description is empty"},
      {"prose for a service", line_text(""), "Dear driver,\r\nthe train leaves at nine.\r\n", "not-a-source",
       "svc.txt", 1, 1, "no line of this file is a row of a service description (2 lines"},
      {"the line description given as the service", line_text("pendenza,  1000,  5\r\n"),
       line_text("pendenza,  1000,  5\r\n"), "not-a-source", "svc.txt", 1, 1,
       "holds rows of a line description, not of a service description: the line and service descriptions look swapped",
       "give the line description first"},
      {"a service without its last line", line_text(""), "[generale]\r\nvelocita,  0,  100\r\n", "incomplete",
       "svc.txt", 2, 1, "the file ends without its \"[fine]\" line", "end the file with a line \"[fine]\""},
      {"a service cut in a row", line_text(""), "[generale]\r\nvelocita,  0,  100\r\n" + signal(2000) + "segnal",
       "incomplete", "svc.txt", 4, 1, "inside a row (its last line has no line end)"},
      {"a line description cut in a row", "[generale]\r\nlunghezza percorso,    241000\r\n[curve]\r\n  pendenza,  10",
       service_text(""), "incomplete", "line.txt", 4, 3, "inside a row"},
      {"a service of no rows", line_text(""), service_text(""), "missing-row", "svc.txt", 1, 1,
       "the service has no speed-limit row (\"velocita\"), no clock row"},
      {"no speed at 0 m", line_text(""), service_text("velocita,  1000,  100\r\n"), "missing-row", "svc.txt", 2, 12,
       "the first speed-limit row is at 1000 m, and none is at 0 m: the track holds speed 0 from 0 m up to it"},
      {"no clock, mass, coaches or station", line_text(""), service_text("velocita,  0,  100\r\n"), "missing-row",
       "svc.txt", 1, 1,
       "the service has no clock row (\"orologio\"), no braked-mass row (\"percentuale massa frenata\"), no coaches "
       "row (\"numero vetture\") and no station row (\"stazione\"); the compiled files hold a clock starting at "
       "00:00:00, a braked mass of 0 %, a train of 0 coaches and no station (and so no timetable)"},
      {"a speed limit above the indicator", line_text("indicatori_vmax,  2950,  90,  100,  110,  0,  90,  100,  110,  0\r\n"),
       service_text("velocita,  0,  100\r\nvelocita,  3000,  160\r\n"), "limit-vs-indicator", "svc.txt", 3, 19,
       "the speed limit 160 km/h at 3000 m is higher than the line's speed indicator there shows (110 km/h)"},
      {"a speed limit above an earlier indicator",
       line_text("indicatori_vmax,  2950,  140,  160,  170,  0,  140,  160,  170,  0\r\n"
                 "indicatori_vmax,  19150,  100,  105,  110,  2,  100,  105,  110,  2\r\n"),
       service_text("velocita,  0,  100\r\nvelocita,  20000,  150\r\n"), "limit-vs-indicator", "svc.txt", 3, 20,
       "(110 km/h)"},
      {"a station time of 8, 75, 30", line_text(""), service_text(station(10000, 12, 200, "8, 75, 30")), "range",
       "svc.txt", 2, 60, "timetable time, minutes 75 min lies outside 0 to 59 min"},
      {"a clock of 25 99 99", line_text(""), service_text("orologio,  25,  99,  99\r\n"), "range", "svc.txt", 2, 12,
       "starting clock, hours 25 h lies outside 0 to 23 h; also"},
      {"a tunnel ending before its start", line_text("montagna,  2000,  1000,  1\r\n"), service_text(""), "range",
       "line.txt", 4, 19, "the tunnel ends at 1000 m, not after its start at 2000 m"},
      {"a tunnel of no length", line_text("montagna,  2000,  2000,  1\r\n"), service_text(""), "range", "line.txt", 4,
       19, "not after its start"},
      {"a signal before the line's start", line_text(""), service_text(signal(-200)), "range", "svc.txt", 2, 12,
       "-200 m lies outside 0 to 1000000 m"},
      {"a gradient before the line's start", line_text("pendenza,  -500,  3\r\n"), service_text(""), "range",
       "line.txt", 4, 12, "-500 m lies outside 0 to 1000000 m"},
      {"a gradient of 80", line_text("pendenza,  1000,  80\r\n"), service_text(""), "range", "line.txt", 4, 19,
       "80 per mille lies outside -60 to 60 per mille"},
      {"a speed limit of 320", line_text(""), service_text("velocita,  0,  320\r\n"), "range", "svc.txt", 2, 16,
       "320 km/h lies outside 0 to 300 km/h"},
      {"stations out of order", line_text(""), service_text(station(20000, 12, 400) + station(10000, 12, 400)), "order",
       "svc.txt", 3, 11, "this station, at 10000 m, lies before the previous station, at 20000 m",
       "put the station rows in the order of their positions"},
      {"a station far behind the ones before", line_text(""),
       service_text(station(10000, 12, 400) + station(30000, 12, 400) + station(5000, 28, 200)), "order", "svc.txt", 4,
       11, "lies before the previous station, at 30000 m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WarningSink all;
    // Every warning on, including those off by default such as off-grid and limit-vs-indicator, so
    // each case's warning can appear.
    all.enabled = WarningSet::all();
    const Outcome with = compile(c.line, c.service, &all);
    // The run without a sink is the reference: collecting warnings must leave every result of the
    // compile as it is.
    const Outcome without = compile(c.line, c.service, nullptr);
    EXPECT_EQ(with.bytes, without.bytes);
    // Keeps two fatal compiles from passing the comparison with empty bytes alike.
    EXPECT_FALSE(with.bytes.empty());
    EXPECT_EQ(with.error_code, without.error_code);
    EXPECT_EQ(with.error_position, without.error_position);
    // Collecting warnings must neither add nor remove any diagnostic.
    EXPECT_EQ(with.diagnostics, without.diagnostics);
    bool found = false;
    for (const Warning& w : with.warnings) {
      // The warning of that name that says it (a file may have two of a name).
      if (w.name != c.name || w.message.find(c.says) == std::string::npos) continue;
      found = true;
      EXPECT_EQ(w.file, c.file);
      EXPECT_EQ(w.line, c.line_no);
      EXPECT_EQ(w.column, c.column);
      EXPECT_NE(w.message.find(c.says), std::string::npos) << w.message;
      // Only the first help line is checked, and only for cases that give a piece of it.
      if (c.helps) {
        ASSERT_FALSE(w.help.empty());
        EXPECT_NE(w.help[0].find(c.helps), std::string::npos) << w.help[0];
      }
      break;
    }
    // Every kept warning with its message, for the failure text when none matches.
    std::string seen;
    for (const Warning& w : with.warnings) seen += "\n" + w.name + ": " + w.message;
    EXPECT_TRUE(found) << "no " << c.name << " saying \"" << c.says << "\" among:" << seen;
  }
}

// The preview's test of "whole" (unfinished_source) and the incomplete
// warning agree on every ending: the warning comes exactly when the preview
// holds a non-empty source, says "inside a row" exactly when the preview
// says the file ends inside one, and stands on the last line holding more
// than blanks.
TEST(Warnings, IncompleteAgreesWithThePreviewsTestOfWhole) {
  // A service start with no "[fine]" line; each case adds its own ending.
  const std::string rows = "[generale]\r\nvelocita,  0,  100\r\n";
  const struct {
    const char* what;
    std::string service;
    int line;  // of the incomplete warning; 0: none
    // 0-based like SourceEnd::column; the warning's column is one more.
    int column;
  } cases[] = {
      {"[fine] with its line end", rows + "[fine]\r\n", 0, 0},
      {"[fine] without a line end", rows + "[fine]", 0, 0},
      {"[FINE] among blanks and empty lines", rows + " \t[FINE]  \r\n\r\n \t\r\n", 0, 0},
      {"[fine] ended by a carriage return only", rows + "[fine]\r", 0, 0},
      {"[fine] with LF line ends only", "[generale]\nvelocita,  0,  100\n[fine]\n", 0, 0},
      {"no [fine], a line end last", rows, 2, 0},
      {"no [fine], blank lines last", rows + "  \r\n\t", 2, 0},
      {"cut inside a row", rows + "  segnal", 3, 2},
      {"cut after a row's blanks", rows + "velocita,  1000,  90  \t", 3, 0},
      {"cut after a carriage return", rows + "velocita,  1000,  90\r", 3, 0},
      {"a row after [fine]", rows + "[fine]\r\nvelocita,  1000,  90\r\n", 4, 0},
      {"[fine] with more on its line", rows + "[fine] -- end\r\n", 3, 0},
      {"[fine] cut short", rows + "[fin", 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WarningSink all;
    all.enabled = WarningSet::all();
    compile(line_text(""), c.service, &all);
    const Warning* incomplete = nullptr;
    // If several incomplete warnings were kept, the last one is checked.
    for (const Warning& w : all.list) {
      if (w.id == WarningName::kIncomplete) incomplete = &w;
    }
    const std::optional<std::string> held = unfinished_source(c.service);
    // The warning and the preview's hold must agree both ways, and both must match whether the
    // case expects a line.
    EXPECT_EQ(incomplete != nullptr, held.has_value());
    EXPECT_EQ(incomplete != nullptr, c.line != 0);
    // Nothing more to compare when neither reports an ending; the checks above already failed if
    // only one did.
    if (incomplete == nullptr || !held) continue;
    EXPECT_EQ(incomplete->file, "svc.txt");
    EXPECT_EQ(incomplete->line, c.line);
    // "  segnal" gives c.column 2, so the warning must stand at column 3.
    EXPECT_EQ(incomplete->column, c.column + 1);
    // A cut inside a row, with no line end after its last text, must read so in both the warning
    // and the preview's words.
    EXPECT_EQ(incomplete->message.find("inside a row") != std::string::npos, held->find("inside a row") != std::string::npos)
        << incomplete->message << " / " << *held;
  }
}

// The warnings other than those of the rows a small service leaves out.
std::vector<Warning> but_missing_rows(const WarningSink& sink) {
  // A service built by service_text("") lacks rows the compiler asks for; dropping missing-row
  // warnings leaves only those a test provokes.
  std::vector<Warning> out;
  for (const Warning& w : sink.list) {
    if (w.id != WarningName::kMissingRow) out.push_back(w);
  }
  return out;
}

TEST(Warnings, NotesNameTheRowsInvolved) {
  WarningSink sink;
  compile(line_text(""), service_text(signal(10000) + station(10000, 12, 200)), &sink);
  const std::vector<Warning> list = but_missing_rows(sink);
  ASSERT_EQ(list.size(), 1u);
  const Warning& w = list[0];
  ASSERT_EQ(w.notes.size(), 1u);
  EXPECT_EQ(w.notes[0].file, "svc.txt");
  EXPECT_EQ(w.notes[0].line, 2);
  EXPECT_EQ(w.notes[0].column, 1);
  EXPECT_NE(w.notes[0].message.find("cell 201"), std::string::npos) << w.notes[0].message;
  // The excerpt holds the row without its "\r\n".
  EXPECT_EQ(w.notes[0].excerpt.source_line, "segnale,   10000,   2, 4, 0,  0, 0,    0,  0,0,0, 0");
}

TEST(Warnings, OneUnknownKeyPerLineAndNoneForCommentsHeadersOrEmptyFields) {
  WarningSink sink;
  // A misspelled key, a line of dashes, a section header and a row of empty fields: only the first
  // gives a warning.
  compile(line_text("segnalle, 1, 2, 3\r\n--------\r\n[pendenze]\r\n,,\r\n"), service_text(""), &sink);
  const std::vector<Warning> list = but_missing_rows(sink);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "dropped-row");  // "segnalle" is close to "segnali"
  EXPECT_EQ(list[0].line, 4);
}

TEST(Warnings, OffGridIsOffByDefaultAndFlagsChooseWhatIsOn) {
  WarningSink defaults;
  // Under the default set, the signal off the 50 m grid gives no off-grid warning, which is off by
  // default, while 123 km/h still gives speed-step.
  compile(line_text(""), service_text(signal(17230) + "velocita,  1000,  123\r\n"), &defaults);
  const std::vector<Warning> list = but_missing_rows(defaults);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "speed-step");

  WarningFlags flags;
  // Values apply in order: "all" switches every warning on, "no-speed-step" switches one off
  // again, and "error" sets werror without touching the set.
  EXPECT_EQ(apply_warning_flags({"all", "no-speed-step", "error"}, flags), std::nullopt);
  EXPECT_TRUE(flags.werror);
  EXPECT_TRUE(flags.enabled.has(WarningName::kOffGrid));
  EXPECT_FALSE(flags.enabled.has(WarningName::kSpeedStep));
  // A misspelled name is refused and quoted in the message.
  const std::optional<std::string> error = apply_warning_flags({"speed-stepp"}, flags);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("unknown warning \"speed-stepp\""), std::string::npos) << *error;
}

// The sources exported from dati_linea and dati_treno compile without error and give two warnings
// under the defaults; with every warning on, two off-grid warnings join them.
TEST(Warnings, TheExportedBuiltInSourcesGiveTheirTrueWarningsOnly) {
  const Names names;
  const std::string line = testing::exported_bytes(dati_linea, file_names::line_source(names));
  const std::string service = testing::exported_bytes(dati_treno, file_names::service_source(names));
  WarningSink defaults;
  const Outcome with = compile(line, service, &defaults);
  // Warnings change no byte here either.
  EXPECT_EQ(with.bytes, compile(line, service, nullptr).bytes);
  EXPECT_EQ(with.error_code, 0);
  ASSERT_EQ(defaults.list.size(), 2u);
  EXPECT_EQ(defaults.list[0].name, "board-km");
  EXPECT_EQ(defaults.list[0].line, 158);  // "cartello_indicatore,  212400,   (Km 323+402)"
  // The signal at 17230 m follows the one at 15950 m closer than a train of
  // braked mass 135 % stops from the 170 km/h there.
  EXPECT_EQ(defaults.list[1].name, "braking-distance");
  EXPECT_EQ(defaults.list[1].line, 85);

  WarningSink all;
  all.enabled = WarningSet::all();
  compile(line, service, &all);
  std::vector<std::string> seen;
  // Each warning as name, file and line, so the expected list fixes order as well as content.
  for (const Warning& w : all.list) seen.push_back(w.name + " " + w.file + ":" + std::to_string(w.line));
  EXPECT_EQ(seen, (std::vector<std::string>{"board-km line.txt:158", "off-grid svc.txt:11",
                                            "off-grid svc.txt:85", "braking-distance svc.txt:85"}));
}

// -Werror makes every warning an error; --strict only those on by default,
// and -Wno-error leaves --strict as it is.
TEST(Warnings, WhichWarningsAreErrors) {
  // Speed-step is on by default and off-grid is not, so the two columns tell -Werror from
  // --strict.
  const struct {
    std::vector<std::string> flags;
    bool strict;
    bool speed_step, off_grid;
  } cases[] = {
      {{}, false, false, false},
      {{"error"}, false, true, true},
      {{}, true, true, false},
      {{"all"}, true, true, false},
      {{"error", "no-error"}, true, true, false},
      {{"all", "error"}, true, true, true},
  };
  for (const auto& c : cases) {
    WarningFlags flags;
    flags.strict = c.strict;
    // No value in these cases is unknown, so no message comes back.
    ASSERT_FALSE(apply_warning_flags(c.flags, flags));
    EXPECT_EQ(is_error(flags, WarningName::kSpeedStep), c.speed_step);
    EXPECT_EQ(is_error(flags, WarningName::kOffGrid), c.off_grid);
    // Two warnings that differ only in id: mark_errors must mark each as is_error says.
    std::vector<Warning> list(2);
    list[1].id = WarningName::kOffGrid;
    list[0].id = WarningName::kSpeedStep;
    mark_errors(list, flags);
    EXPECT_EQ(list[0].error, c.speed_step);
    EXPECT_EQ(list[1].error, c.off_grid);
  }
}

TEST(Warnings, SwappedFilesAreOneWarningAndNoUnknownKeys) {
  const std::string line = line_text("pendenza,  1000,  5\r\n");
  const std::string service = service_text("numero vetture,  12\r\nvelocita,  0,  100\r\nsabbia,  60\r\n");
  WarningSink sink;
  sink.enabled = WarningSet::all();
  // The service text goes first and lands under "line.txt": one not-a-source warning for the
  // swapped pair, and no unknown-key warning for each row of the wrong kind.
  compile(service, line, &sink);
  ASSERT_EQ(sink.list.size(), 1u);
  const Warning& w = sink.list[0];
  EXPECT_EQ(w.name, "not-a-source");
  EXPECT_EQ(w.file, "line.txt");  // the service, given first
  EXPECT_EQ(w.line, 1);
  EXPECT_NE(w.message.find("look swapped"), std::string::npos) << w.message;
  EXPECT_EQ(w.help, (std::vector<std::string>{"give the line description first and the service description second"}));
}

TEST(Warnings, EditDistanceStopsPastItsLimit) {
  // segnalle to segnale is one deletion; abbattimento and segnale differ in length by 5, so limit
  // 2 gives 3 at once.
  EXPECT_EQ(edit_distance("segnalle", "segnale", 2), 1);
  EXPECT_EQ(edit_distance("curva", "curva", 2), 0);
  EXPECT_EQ(edit_distance("abbattimento", "segnale", 2), 3);
}

// DiagnosticCap::of(n) keeps n of a name and 10n in all: 2 names of 5 each with n = 3 keep 3 + 3 =
// 6; 20 names of 2 keep 30, the total cap; n = 0 keeps all 40000.
TEST(DiagnosticCapTest, KeepsNOfEachNameAndTenNInAllThenOnlyCounts) {
  const struct {
    size_t n;
    size_t names, each;  // `each` diagnostics of every one of `names` names
    size_t kept;
  } cases[] = {
      {3, 2, 5, 6},       // three of each name
      {3, 20, 2, 30},     // thirty in all
      {0, 20, 2000, 40000},  // no cap
  };
  for (const auto& c : cases) {
    const DiagnosticCap cap = DiagnosticCap::of(c.n);
    CapCounter counter;
    // admit both decides and counts, so the kept ones are summed here.
    size_t kept = 0;
    for (size_t name = 0; name < c.names; ++name) {
      // Names are fed one after another, so the total cap refuses the later names first.
      for (size_t i = 0; i < c.each; ++i) kept += counter.admit(cap, name) ? 1 : 0;
    }
    EXPECT_EQ(kept, c.kept) << c.n;
    // Every refused diagnostic is still counted.
    EXPECT_EQ(counter.not_kept(), c.names * c.each - c.kept) << c.n;
  }
}

}  // namespace
}  // namespace compactor
