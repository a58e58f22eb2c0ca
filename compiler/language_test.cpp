// The description of the language against the compiler: every example row
// compiles in a small scenario without a fault or a warning, the keys match
// as the compiler matches them, positions map to the cells the compiler
// uses, and each row has as many values as the compiler reads.
#include "compiler/language.h"

#include <gtest/gtest.h>

#include "compiler/test_sources.h"

namespace compactor {
namespace {

using language::CellRule;
using language::Row;
using language::RowId;
using language::Source;

struct RowRun {
  testing::Compiled c;
  std::vector<Warning> warnings;
};

RowRun compile_all_warnings(const std::string& line, const std::string& service) {
  RowRun run;
  // Setting keep_path to 1 makes the curve rows draw the path: curve() returns without drawing
  // while keep_path is 0, and complete_line extends the path only when it is nonzero.
  run.c.s.keep_path = 1;
  run.c.s.reset_table();
  Sources sources;
  sources.line = SourceText{"line.txt", line};
  sources.service = SourceText{"svc.txt", service};
  WarningSink sink;
  // Every warning is switched on, so any warning an example raises makes the first test fail; only
  // the missing-row warning is switched off below.
  sink.enabled = WarningSet::all();
  // The rows a whole scenario needs are not the concern of one row's example.
  sink.enabled.set(WarningName::kMissingRow, false);
  run.c.report = memorizza_dati(run.c.s, sources, run.c.diagnostics, nullptr, &sink);
  // The sink's list is moved out only after memorizza_dati returns, so it holds every warning that
  // call raised.
  run.warnings = std::move(sink.list);
  return run;
}

// A small scenario holding one row where the row belongs.
RowRun compile_row(const Row& row, const std::string& text) {
  // Every scenario's general section carries this length row, so the track has cells for the
  // example's positions.
  const std::string length = "lunghezza percorso,    241000\r\n";
  if (row.source == Source::kLine && row.general) {
    // When the row under test is the length row itself, its example takes the place of the default
    // length row, so the scenario never holds two length rows.
    const std::string general = row.id == RowId::kLineLength ? text + "\r\n" : length + text + "\r\n";
    return compile_all_warnings("[generale]\r\n" + general + "[curve]\r\n[fine]\r\n", testing::kEmptyService);
  }
  // A line row that is not general goes under [curve], after the general section that carries the
  // length.
  if (row.source == Source::kLine) {
    return compile_all_warnings("[generale]\r\n" + length + "[curve]\r\n" + text + "\r\n[fine]\r\n",
                                testing::kEmptyService);
  }
  // A service row gets a line file with only the length row, and a service general section with a
  // speed row and an adherence row placed before the example.
  return compile_all_warnings("[generale]\r\n" + length + "[curve]\r\n[fine]\r\n",
                              "[generale]\r\nvelocita,       0,   115\r\naderenza,   0,    100\r\n" + text +
                                  "\r\n[fine]\r\n");
}

// Collects every diagnostic as "E<code> message" and every warning as "name: message", one per
// line, to print beside a failed expectation.
std::string describe(const RowRun& run) {
  std::string out;
  for (const Diagnostic& d : run.c.diagnostics) out += "E" + std::to_string(d.code) + " " + d.message + "\n";
  for (const Warning& w : run.warnings) out += w.name + ": " + w.message + "\n";
  return out;
}

// A row passes only when its example leaves error_code at 0 and gives no diagnostic and no
// warning.
TEST(Language, EveryExampleCompilesWithoutFaultOrWarning) {
  for (const Row& row : language::rows()) {
    SCOPED_TRACE(std::string(row.key));
    const RowRun run = compile_row(row, std::string(row.example));
    EXPECT_EQ(run.c.s.error_code, 0) << describe(run);
    EXPECT_TRUE(run.c.diagnostics.empty()) << describe(run);
    EXPECT_TRUE(run.warnings.empty()) << describe(run);
  }
}

// The values of an example row: fields after the key, comma-separated (the
// clock's apart by blanks), a text value running to the line's end.
size_t value_count(const Row& row) {
  // With no comma, find returns npos and npos + 1 wraps to 0, so the whole example is counted.
  std::string_view rest = row.example.substr(row.example.find(',') + 1);
  // The clock's values are blank-separated, so runs of digits are counted instead of commas; for
  // example " 7 05 40" holds three runs and gives 3.
  if (row.id == RowId::kClock) {
    size_t n = 0;
    bool in_number = false;
    for (char c : rest) {
      const bool digit = c >= '0' && c <= '9';
      n += digit && !in_number;
      in_number = digit;
    }
    return n;
  }
  // Any other row has one value more than it has commas after the key: " 100, 5" has one comma and
  // gives 2.
  size_t n = 1;
  for (char c : rest) n += c == ',';
  return n;
}

TEST(Language, EachRowHasTheValuesTheCompilerReads) {
  for (const Row& row : language::rows()) {
    SCOPED_TRACE(std::string(row.key));
    EXPECT_EQ(value_count(row), row.values.size());
    // One value fewer borrows from the next line; the compiler says so.
    std::string shorter(row.example.substr(0, row.example.rfind(row.id == RowId::kClock ? "40" : ",")));
    // The clock borrows across lines only if a numeric row follows, so a sabbia row is added after
    // it.
    if (row.id == RowId::kClock) shorter += "\r\nsabbia,    60";
    const RowRun run = compile_row(row, shorter);
    bool borrowed = false;
    for (const Warning& w : run.warnings) borrowed |= w.name == "row-shape";
    // Either outcome counts as the compiler saying so: a row-shape warning, or a failed compile.
    EXPECT_TRUE(borrowed || run.c.s.error_code != 0) << describe(run);
  }
}

TEST(Language, KeysMatchAsTheCompilerMatchesThem) {
  // Each case gives a key field, the row it is tested against, and whether language::matches
  // should accept it.
  const struct {
    const char* key_field;
    RowId id;
    bool matches;
  } cases[] = {
      {"nota sulla velocita", RowId::kSpeedLimit, true},
      {"VELOCITÀ", RowId::kSpeedLimit, true},
      {"Lunghezza del Percorso", RowId::kLineLength, true},
      {"progressiva chilometrica UNO", RowId::kProgressiveOne, false},
      {"Progressiva chilometrica uno", RowId::kProgressiveOne, false},
      {"ripetizione dei segnali 9", RowId::kSignalRepetition, true},
      {"CURVAD4", RowId::kCurve, true},
      {"Cartello Indicatore", RowId::kDirectionBoard, true},
      {"cartello stradale", RowId::kDirectionBoard, false},
      {"indicatori_v", RowId::kSpeedIndicator, true},
      {"indicatori vmax", RowId::kSpeedIndicator, false},
      {"massa frenata", RowId::kBrakedMass, true},
      {"stazioni", RowId::kStation, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(language::matches(language::row(c.id), c.key_field), c.matches) << c.key_field;
  }
  // The compiler takes a speed row whose key only holds the word.
  const testing::Compiled c = testing::compile_rows("", "nota sulla velocita,       0,   115\r\nvelocita, 1000, 60\r\n");
  EXPECT_EQ(c.s.error_code, 0);
  EXPECT_EQ(c.cell(0).speedStep, 23);
  EXPECT_EQ(c.cell(20).speedStep, 12);
}

TEST(Language, PositionsMapToTheCellsTheCompilerUses) {
  // The expected cells follow half-even rounding. kAfter uses p / 50 + 1, so 1025 gives 21.5 and
  // then 22, 1075 gives 22.5 and then 22, and 17230 gives 345.6 and then 346. kAt and kFrom use p
  // / 50, so 12025 gives 240 and 75 gives 2. kLastBefore uses p / 50 - 1, so 26350 gives 526 and
  // 17230 gives 343.6 and then 344.
  const struct {
    CellRule rule;
    int64_t metres;
    int64_t cell;
  } cases[] = {
      {CellRule::kAfter, 12000, 241}, {CellRule::kAfter, 17230, 346}, {CellRule::kAfter, 1025, 22},
      {CellRule::kAfter, 1075, 22},   {CellRule::kAt, 12025, 240},    {CellRule::kAt, 12075, 242},
      {CellRule::kFrom, 25, 0},       {CellRule::kFrom, 75, 2},       {CellRule::kLastBefore, 26350, 526},
      {CellRule::kLastBefore, 17230, 344},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(language::cell_of(c.rule, c.metres), c.cell) << c.metres;
  }
  EXPECT_EQ(language::cell_of(CellRule::kPath, 100), std::nullopt);
  // A cell c spans c × 50 to (c + 1) × 50 m: cell 241 starts at 12050 m, and cell 344 ends at
  // 17250 m.
  EXPECT_EQ(language::cell_phrase(CellRule::kAfter, 12000), "cell 241, which starts at 12050 m");
  EXPECT_EQ(language::cell_phrase(CellRule::kLastBefore, 17230), "last cell 344, which ends at 17250 m");
  EXPECT_EQ(language::cell_phrase(CellRule::kFrom, 17230), "from cell 345, which starts at 17250 m");

  // The station example of the rule, compiled.
  const testing::Compiled station =
      testing::compile_rows("", "stazione,   12000, 12,  400,  0, 0, 0,  1,1,0,  2,1,1,    0,   0, 0, 0, X\r\n");
  // The 400 m platform is centred on 12000 m, so it spans 12000 ∓ 200, and cell_example must
  // describe these same numbers.
  EXPECT_EQ(station.entry(1).long1, 11800);
  EXPECT_EQ(station.entry(1).long2, 12200);
  EXPECT_EQ(station.cell(243).kind, kStationPoint);
  EXPECT_NE(language::cell_example(CellRule::kPlatformEnd).find("platform 11800 to 12200 m, station point in cell 243"),
            std::string::npos);

  // The point rows, written off the 50 m grid: each lands where its rule says.
  const struct {
    RowId id;
    std::string line_rows;
    std::string service_rows;
    uint8_t kind;
  } rows[] = {
      {RowId::kSignal, "", "segnale,   17230,   2, 4, 0,  0, 0,    0,  0,0,0, 0\r\n", kSignal},
      {RowId::kSpeedIndicator, "indicatori_vmax,  17230,  1,  1,  1,  0,  1,  1,  1,  0\r\n", "", kSpeedIndicator},
      {RowId::kDirectionBoard, "cartello_indicatore,  17230,   X\r\n", "", kDirectionBoard},
      {RowId::kSpeedReductionPoint, "", "abbattimento,  17230,  60\r\n", kReductionPoint},
  };
  // Each point row is placed at 17230 m, off the 50 m grid. The cell its first value's own rule
  // gives for 17230 must hold the row's kind.
  for (const auto& r : rows) {
    const language::Value& p = language::row(r.id).values[0];
    ASSERT_TRUE(p.position());
    const testing::Compiled c = testing::compile_rows(r.line_rows, r.service_rows);
    const std::optional<int64_t> cell = language::cell_of(p.cell, 17230);
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(c.cell(static_cast<int>(*cell)).kind, r.kind) << language::row(r.id).key;
  }
}

TEST(Language, RangesNestInTheFieldTheReaderTakes) {
  // The widths are indexed by the value's field. The test takes its enumerators in the order
  // 32-bit, 16-bit, unsigned 8-bit, the same ranges read_i32, read_i16 and read_u8 accept.
  const language::Range widths[] = {{-2147483648LL, 2147483647LL}, {-32768, 32767}, {0, 255}};
  for (const Row& row : language::rows()) {
    for (const language::Value& v : row.values) {
      SCOPED_TRACE(std::string(row.key) + " " + std::string(v.name));
      EXPECT_FALSE(v.words.empty());
      EXPECT_FALSE(v.stored.empty());
      // Whatever range is kept must contain the sensible range, at both ends.
      EXPECT_LE(v.kept.min, v.sensible.min);
      EXPECT_GE(v.kept.max, v.sensible.max);
      // Text values have no numeric width to check.
      if (v.text()) continue;
      const language::Range& field = widths[static_cast<int>(v.field)];
      EXPECT_GE(v.sensible.min, field.min);
      EXPECT_LE(v.sensible.max, field.max);
    }
  }
}

TEST(Language, KeysFindTheirRows) {
  for (const Row& row : language::rows()) {
    // row_for_key and row(id) must return the table's own Row object, not a copy, since the test
    // compares addresses.
    EXPECT_EQ(language::row_for_key(row.key), &row);
    EXPECT_EQ(&language::row(row.id), &row);
    EXPECT_TRUE(language::matches(row, row.key)) << row.key;
  }
  EXPECT_EQ(language::row_for_key("curvad6"), &language::row(RowId::kCurve));
  EXPECT_EQ(language::row_for_key("ripetizione segnali 9 codici"), &language::row(RowId::kSignalRepetition));
  // row_for_key rejects the accented spelling, although matches accepts "VELOCITÀ" for the speed
  // row.
  EXPECT_EQ(language::row_for_key("velocità"), nullptr);
  for (const language::Spelling& s : language::spellings()) {
    EXPECT_EQ(language::row_for_key(s.key), &language::row(s.id)) << s.key;
    EXPECT_TRUE(language::matches(language::row(s.id), s.key)) << s.key;
    // Each spelling's example must start with its key followed directly by a comma.
    EXPECT_EQ(s.example.substr(0, s.key.size() + 1), std::string(s.key) + ",") << s.example;
  }
}

// The warnings offer these stems as "did you mean"; their texts are part of
// the messages.
TEST(Language, KeyStemsAndCurveKeys) {
  const struct {
    RowId id;
    std::string_view stem;
  } cases[] = {
      {RowId::kProgressiveOne, "progressiva chilometrica"},
      {RowId::kProgressiveThree, "progressiva chilometrica"},
      {RowId::kBackgroundTwo, "sfondo"},
      {RowId::kSignalRepetition, "ripetizione segnali"},
      {RowId::kLineLength, "lunghezza percorso"},
      {RowId::kBrakedMass, "percentuale massa frenata"},
      {RowId::kSignal, "segnale"},
      {RowId::kCurve, "curva"},
  };
  for (const auto& c : cases) EXPECT_EQ(language::key_stem(language::row(c.id)), c.stem) << c.stem;

  // The bool chooses the letter: true gives "s" and false gives "d".
  EXPECT_EQ(language::curve_key(true, 3), "curvas3");
  EXPECT_EQ(language::curve_key(false, 6), "curvad6");
  for (std::string_view key : {"curvas1", "curvad6"}) EXPECT_TRUE(language::is_curve_key(key)) << key;
  // Rejected keys include the bare stem, class digits outside 1 to 6, a letter other than s or d,
  // two digits, and any capital.
  for (std::string_view key : {"curva", "curvas0", "curvas7", "curvax3", "curvas33", "Curvas3"}) {
    EXPECT_FALSE(language::is_curve_key(key)) << key;
  }
}

TEST(Language, ClosingHeadersAreTheSourcesLastLines) {
  // The line source closes with [fine]; the service source closes with [codici] and then [fine],
  // in that order.
  EXPECT_EQ(language::closing_headers(Source::kLine), (std::vector<std::string_view>{"[fine]"}));
  EXPECT_EQ(language::closing_headers(Source::kService), (std::vector<std::string_view>{"[codici]", "[fine]"}));
}

}  // namespace
}  // namespace compactor
