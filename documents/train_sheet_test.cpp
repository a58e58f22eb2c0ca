/*
 * Checks the rendered train sheet against its fixed layout and against the built-in service and
 * line descriptions. Lines come from file_lines, and the filled table rows are parsed back into
 * SheetRow by fixed column offsets. They are then checked for order, speeds, times and Rec
 * figures, and compared station by station, limit by limit and tunnel by tunnel with the rows that
 * rows_with_key pulls from the descriptions. The index constants hard-code the sheet's 202-line
 * layout, so adding or removing any line of the document shifts all of them.
 */
#include "documents/train_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "documents/row_table_lines.h"
#include "documents/source_rows.h"
#include "sources/line_description.h"
#include "sources/service_description.h"

namespace compactor {
namespace {

using testing::file_lines;

// Spelled out here apart from the sheet's own constants. The rule closes both the table head and
// each page's table.
const char* const kRule =
    " |_____|_____|__________|_____|____________________________|________________|_____|";
const char* const kEmptyRow =
    " |     |     |          |     |                            |                |     |";

// The index ranges of the four pages' table rows.
struct Rows {
  // Both ends are inclusive: first and last are table row indices.
  size_t first, last;
};
// Page 1 fills all 31 rows. They follow the two leading blank lines and the 14 lines of boxes and
// head (2 to 15).
constexpr Rows kPage1Rows = {16, 46};
constexpr Rows kPage2Rows = {68, 94};
// Whole tables, empty rows included; pages 3 and 4 are the blank forms, with 31 empty rows each.
constexpr Rows kTableRows[] = {{16, 46}, {68, 98}, {119, 149}, {169, 199}};

// The lines of the boxes and the table head, from the top of a page's
// identity box to the rule under the head.
std::vector<std::string> page_head(const char* page, const char* train, const char* destination,
                                   const char* classification) {
  // Fourteen lines in add_boxes order: the identity box, the classification box, a blank line, the
  // table top, two head lines and the rule.
  return {
      "  ___________________                                               ______________",
      page,
      train,
      destination,
      "                                                                   |______________|",
      "  ___________________                ___________________",
      " |  CLASSIFICAZIONE  |              |  MASSA BLOCCATA   |       ",
      classification,
      " |___________________|              |___________________|",
      "",
      "  ________________________________________________________________________________",
      " | Vel.| Vel.| Progr Km |  No |   Localita' di  Servizio   |     Orario     | Rec |",
      " | Lim.|Marc.|          |  Rs |                            |                |     |",
      kRule,
  };
}

// Pages 1 and 2 share these lines; only their page line differs.
const char* const kTrain = " |   TRENO n. 2716   |                   da: Lavena                |    V250 C    |";
const char* const kDestination =
    " |___________________|                    a: Codrano Centrale      |     135%     |";
const char* const kClassification = " |        ES         |              |      680T         |";
// The blank form's placeholders, used for both pages 3 and 4.
const char* const kBlankPage =
    " |                   |                    SCHEDA 0/0               |              |";
const char* const kBlankTrain =
    " |   TRENO n.xxxxx   |                   da: xxxxxx                |    Vxxx C    |";
const char* const kBlankDestination =
    " |___________________|                    a: xxxxxx                |     xxx%     |";
const char* const kBlankClassification = " |        xxx        |              |      xxxT         |";

// Each index is checked against the size before it is compared, so a short file ends the helper
// with a failure instead of reading past the end; ASSERT returns from this helper only.
void expect_lines_at(const std::vector<std::string>& lines, size_t first, const std::vector<std::string>& want) {
  for (size_t k = 0; k < want.size(); ++k) {
    ASSERT_LT(first + k, lines.size());
    EXPECT_EQ(lines[first + k], want[k]) << "line " << first + k;
  }
}

// Covers every line outside the filled rows of pages 1 and 2.
TEST(TrainSheetTest, FixedLinesFollowTheLineMap) {
  const std::vector<std::string> lines = file_lines(train_sheet_rows());
  // Four pages of 46 lines (14 head, 31 rows, 1 closing rule) make 184, plus 18 blank and dotted
  // separator lines.
  ASSERT_EQ(lines.size(), 202u);

  expect_lines_at(lines, 2,
                  page_head(" |                   |                    SCHEDA 1/2               |              |",
                            kTrain, kDestination, kClassification));
  expect_lines_at(lines, 54,
                  page_head(" |                   |                    SCHEDA 2/2               |              |",
                            kTrain, kDestination, kClassification));
  // The blank forms' heads start at 105 and 155.
  for (size_t top : {105u, 155u}) {
    expect_lines_at(lines, top, page_head(kBlankPage, kBlankTrain, kBlankDestination, kBlankClassification));
  }
  // Each closing rule sits at its page's head start plus 45: 2+45=47, 54+45=99, 105+45=150,
  // 155+45=200.
  for (size_t i : {47u, 99u, 150u, 200u}) EXPECT_EQ(lines[i], kRule) << "line " << i;
  for (size_t i : {0u, 1u, 48u, 49u, 50u, 52u, 53u, 100u, 101u, 102u, 104u, 151u, 152u, 154u, 201u}) {
    EXPECT_EQ(lines[i], "") << "line " << i;
  }
  // Dotted separators: 81 dots before page 2, and 72 before each blank form.
  EXPECT_EQ(lines[51], std::string(81, '.'));
  EXPECT_EQ(lines[103], std::string(72, '.'));
  EXPECT_EQ(lines[153], std::string(72, '.'));
  // Page 2's four empty rows and each blank form's 31.
  for (Rows empty : {Rows{95, 98}, Rows{119, 149}, Rows{169, 199}}) {
    for (size_t i = empty.first; i <= empty.last; ++i) EXPECT_EQ(lines[i], kEmptyRow) << "line " << i;
  }
}

TEST(TrainSheetTest, SampleRowsAsQuoted) {
  const std::vector<std::string> lines = file_lines(train_sheet_rows());
  ASSERT_EQ(lines.size(), 202u);
  // The origin is the first filled row, with its departure set to the right in the time cell.
  EXPECT_EQ(lines[16], " | 115 | 110 | 111.040  |     | LAVENA                     |         16.03  |     |");
  const std::string quoted[] = {
      " | 170 | 155 | 114.000  |     | Cippo Km 114.000           |                |     |",
      " |     |     | 204.000  |     | ANCONA                     | 16.52 - 16.55  | 0.5 |",
  };
  // Each quoted row must occur exactly once in the span from page 1's first row to page 2's last
  // filled row; the separators and page 2's head inside that span differ from both.
  for (const std::string& q : quoted) {
    int found = 0;
    // The bool result adds as 0 or 1.
    for (size_t i = kPage1Rows.first; i <= kPage2Rows.last; ++i) found += lines[i] == q;
    EXPECT_EQ(found, 1) << q;
  }
}

TEST(TrainSheetTest, BoxAndTableLinesHaveTheirBarsInPlace) {
  const std::vector<std::string> lines = file_lines(train_sheet_rows());
  ASSERT_EQ(lines.size(), 202u);
  // Positions of every '|' in a line, in order.
  auto bars = [](const std::string& s) {
    std::vector<size_t> at;
    for (size_t p = 0; p < s.size(); ++p)
      if (s[p] == '|') at.push_back(p);
    return at;
  };
  // These bars bound cells 5, 5, 10, 5, 28, 16 and 5 wide; parse_row reads cells at these offsets.
  const std::vector<size_t> table_bars = {1, 7, 13, 24, 30, 59, 76, 82};
  for (Rows r : kTableRows) {
    for (size_t i = r.first - 3; i <= r.last + 1; ++i) {  // the head's two text lines and rule to the closing rule
      SCOPED_TRACE("line " + std::to_string(i));
      EXPECT_EQ(lines[i].size(), 83u);
      EXPECT_EQ(bars(lines[i]), table_bars);
    }
  }
  // top is the identity box's underscore line, and top+1 to top+3 are its text lines.
  for (size_t top : {2u, 54u, 105u, 155u}) {
    for (size_t i = top + 1; i <= top + 3; ++i) {
      SCOPED_TRACE("line " + std::to_string(i));
      EXPECT_EQ(lines[i].size(), 83u);
      EXPECT_EQ(bars(lines[i]), (std::vector<size_t>{1, 21, 67, 82}));
    }
    // "da:" over "a:", both names beginning at 45.
    EXPECT_EQ(lines[top + 2].find(':'), 43u);
    EXPECT_EQ(lines[top + 3].find(':'), 43u);
    // The identity top ends in underscores at 81, one short of the 83-character lines below it.
    EXPECT_EQ(lines[top].size(), 82u);
    // The identity foot shows only the right-hand box, closed at 67 and 82.
    EXPECT_EQ(bars(lines[top + 4]), (std::vector<size_t>{67, 82}));
    // top+6 to top+8 are the classification head, values and foot; top+5, the box top, has no
    // bars.
    for (size_t i = top + 6; i <= top + 8; ++i) {
      EXPECT_EQ(bars(lines[i]), (std::vector<size_t>{1, 21, 36, 56})) << "line " << i;
    }
  }
  // Printable ASCII only: no tabs, control characters or accented letters.
  for (size_t i = 0; i < lines.size(); ++i) {
    for (unsigned char c : lines[i]) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "line " << i;
  }
}

// A filled row read back from its cells.
struct SheetRow {
  // Index into file_lines, used in failure messages.
  size_t index;
  // 1 or 2; times_of uses it to pick the transit padding.
  int page;
  int limit = 0;    // 0 where blank
  int running = 0;  // 0 where blank
  std::string km;   // empty where blank
  std::string name;
  std::string time;  // the time cell as written
  std::string rec;
};

// Returns 0 for a blank cell, or the value of a right-aligned two- or three-digit speed followed
// by one space, e.g. " 115 " gives 115 and "  80 " gives 80; any other cell fails and yields -1.
int speed_of(const std::string& cell) {
  static const std::regex form(R"( *([1-9][0-9]{1,2}) )");
  std::smatch m;
  if (cell == "     ") return 0;
  EXPECT_TRUE(std::regex_match(cell, m, form)) << "speed cell \"" << cell << "\"";
  // A failed regex_match leaves m empty, so m[1] is never read for a malformed cell.
  return m.empty() ? -1 : std::stoi(m[1]);
}

// Each cell starts one past its bar: the limit spans 2 to 6, the name 31 to 58, the time 60 to 75
// and Rec 77 to 81.
SheetRow parse_row(const std::string& line, size_t index, int page) {
  SheetRow r;
  r.index = index;
  r.page = page;
  EXPECT_EQ(line.size(), 83u) << "line " << index;
  // A line of the wrong length keeps the defaults, because cutting it at fixed offsets would
  // misread every cell.
  if (line.size() != 83) return r;
  r.limit = speed_of(line.substr(2, 5));
  r.running = speed_of(line.substr(8, 5));
  const std::string km = line.substr(14, 10);
  // A progressive is one space, ddd.ddd and two spaces; any other cell must be entirely blank, as
  // for the signals before PINETO.
  static const std::regex km_form(R"( ([0-9]{3}\.[0-9]{3})  )");
  std::smatch m;
  if (std::regex_match(km, m, km_form)) r.km = m[1];
  else EXPECT_EQ(km, std::string(10, ' ')) << "line " << index;
  // The No Rs column stays empty in every row.
  EXPECT_EQ(line.substr(25, 5), "     ") << "line " << index;
  const std::string name = line.substr(31, 28);
  EXPECT_EQ(name[0], ' ') << "line " << index;
  const size_t first = name.find_first_not_of(' ');
  if (first != std::string::npos) {
    EXPECT_EQ(first, 1u) << "line " << index << ": names are left-aligned";
    r.name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  }
  // Time and Rec are kept unparsed, because times_of and the tests check their exact padding.
  r.time = line.substr(60, 16);
  r.rec = line.substr(77, 5);
  return r;
}

// Returns the 58 filled rows in file order, 31 from page 1 then 27 from page 2; the size bound
// keeps a short file from being read past its end.
std::vector<SheetRow> filled_rows() {
  const std::vector<std::string> lines = file_lines(train_sheet_rows());
  std::vector<SheetRow> rows;
  for (int page : {1, 2}) {
    const Rows r = page == 1 ? kPage1Rows : kPage2Rows;
    for (size_t i = r.first; i <= r.last && i < lines.size(); ++i) rows.push_back(parse_row(lines[i], i, page));
  }
  return rows;
}

// A row with any time is a station; line points leave the whole cell blank.
bool is_station(const SheetRow& r) { return r.time != std::string(16, ' '); }

// Minutes after midnight of the times in a time cell (one, or two for a stop).
std::vector<int> times_of(const SheetRow& r) {
  // Each form fixes the padding of its kind, e.g. a page-1 transit "     16.06      " is five
  // spaces, the time and six spaces. A time in the wrong position matches no form.
  const std::regex forms[] = {
      std::regex(R"( {9}([0-9]{2})\.([0-9]{2}) {2})"),                                   // departure
      std::regex(R"( {2}([0-9]{2})\.([0-9]{2}) {9})"),                                   // arrival
      std::regex(R"( ([0-9]{2})\.([0-9]{2}) - ([0-9]{2})\.([0-9]{2}) {2})"),            // stop
      std::regex(r.page == 1 ? R"( {5}([0-9]{2})\.([0-9]{2}) {6})" : R"( {4}([0-9]{2})\.([0-9]{2}) {7})"),
  };
  std::smatch m;
  for (const std::regex& f : forms) {
    if (!std::regex_match(r.time, m, f)) continue;
    std::vector<int> t;
    // The groups come in hour-minute pairs: one pair gives m.size() 3, and a stop's two pairs give
    // 5. " 16.52 - 16.55  " yields 1012 and 1015.
    for (size_t g = 1; g + 1 < m.size(); g += 2) t.push_back(std::stoi(m[g]) * 60 + std::stoi(m[g + 1]));
    return t;
  }
  // Records the failure and returns no times; the calling test carries on.
  ADD_FAILURE() << "line " << r.index << ": time cell \"" << r.time << "\"";
  return {};
}

bool has_lower_case(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Checks the filled rows by their own rules: progressives, limits, running speeds, times and Rec
// figures in order, plus the expected counts and the rows at each end and at the page break.
TEST(TrainSheetTest, FilledRowsDescribeTheRunInOrder) {
  const std::vector<SheetRow> rows = filled_rows();
  ASSERT_EQ(rows.size(), 58u);

  int stations = 0, both_speeds = 0, limit_only = 0;
  std::string last_km;
  int last_limit = 0;
  int running_in_force = 0;
  int last_time = -1;
  for (const SheetRow& r : rows) {
    SCOPED_TRACE("line " + std::to_string(r.index) + " " + r.name);
    // Progressives are compared as strings; the fixed ddd.ddd width makes that agree with numeric
    // order. Rows without one are skipped.
    if (!r.km.empty()) {
      EXPECT_GT(r.km, last_km) << "progressives increase";
      last_km = r.km;
    }
    if (r.limit != 0) {
      EXPECT_NE(r.limit, last_limit) << "a limit is shown only where it changes";
      EXPECT_EQ(r.limit % 5, 0);
      last_limit = r.limit;
      ++(r.running != 0 ? both_speeds : limit_only);
      // A limit row with a blank running speed keeps the one already in force. VALLECUPA raises
      // the limit to 180 with none of its own, so PONTE ROSSO's 150 holds, and 150 <= 180 passes.
      if (r.running != 0) running_in_force = r.running;
      EXPECT_LE(running_in_force, r.limit) << "the running speed in force stays within the limit";
    } else {
      EXPECT_EQ(r.running, 0) << "a running speed goes with a limit";
    }
    if (is_station(r)) {
      ++stations;
      EXPECT_FALSE(r.km.empty());
      EXPECT_FALSE(has_lower_case(r.name)) << "station names are in capitals";
      for (int t : times_of(r)) {
        // Strict across all stations and within a stop, so a stop whose arrival equals its
        // departure fails.
        EXPECT_GT(t, last_time) << "times increase";
        last_time = t;
      }
      EXPECT_TRUE(r.rec == "     " || r.rec == "  1  " || r.rec == " 0.5 ") << r.rec;
    } else {
      EXPECT_EQ(r.rec, "     ") << "Rec figures stand at stations";
      EXPECT_TRUE(r.name.empty() || has_lower_case(r.name)) << "line points are in mixed case";
    }
  }
  // 24 + 5 = 29 limit rows, one for each service limit.
  EXPECT_EQ(stations, 35);
  EXPECT_EQ(both_speeds, 24);
  EXPECT_EQ(limit_only, 5);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const SheetRow& r) { return r.name.empty(); }), 1);

  EXPECT_EQ(rows.front().name, "LAVENA");
  EXPECT_EQ(rows.front().time, "         16.03  ");
  EXPECT_EQ(rows.back().name, "CODRANO CENTRALE");
  EXPECT_EQ(rows.back().time, "  18.10         ");
  // Page 1 has 31 rows, so indices 30 and 31 straddle the page break.
  const SheetRow& page1_last = rows[30];
  const SheetRow& page2_first = rows[31];
  EXPECT_EQ(page1_last.km, "246.000");
  EXPECT_EQ(page1_last.name, "Cippo Km 246.000");
  EXPECT_EQ(page2_first.km, "246.700");
}


// The sheet describes the run of the built-in service: these tests read both
// and compare, so that neither can change without the other.

struct ServiceStation {
  int position;
  std::string name;
  int hours, minutes, seconds;
};

// Takes the position from the first value, the name from the seventeenth and the hours, minutes
// and seconds from the fourteenth to sixteenth; a row of any other length fails and is skipped.
std::vector<ServiceStation> service_stations() {
  std::vector<ServiceStation> out;
  for (const auto& v : testing::rows_with_key(service_description_rows(), "stazione")) {
    EXPECT_EQ(v.size(), 17u);
    if (v.size() != 17) continue;
    out.push_back({std::stoi(v[0]), v[16], std::stoi(v[13]), std::stoi(v[14]), std::stoi(v[15])});
  }
  return out;
}

struct ServiceLimit {
  int position;
  int speed;
};

// Position and speed of each limit, in description order; a row of any other length fails and is
// dropped.
std::vector<ServiceLimit> service_limits() {
  std::vector<ServiceLimit> out;
  for (const auto& v : testing::rows_with_key(service_description_rows(), "velocita")) {
    EXPECT_EQ(v.size(), 2u);
    if (v.size() == 2) out.push_back({std::stoi(v[0]), std::stoi(v[1])});
  }
  return out;
}

// Metres along the line of a sheet kilometre such as "129.290".
int position_of(const std::string& km) {
  // E.g. "129.290" gives 129000 + 290 - 111000 = 18290; the inverse of kilometre_of.
  return std::stoi(km.substr(0, 3)) * 1000 + std::stoi(km.substr(4)) - 111000;
}

// Sheet stations and service stations are paired by order; names must match exactly.
TEST(TrainSheetServiceTest, StationRowsAreTheServiceStations) {
  const std::vector<ServiceStation> service = service_stations();
  std::vector<SheetRow> sheet;
  for (const SheetRow& r : filled_rows())
    if (is_station(r)) sheet.push_back(r);
  ASSERT_EQ(sheet.size(), service.size());
  ASSERT_EQ(service.size(), 35u);
  for (size_t i = 0; i < service.size(); ++i) {
    SCOPED_TRACE(service[i].name);
    EXPECT_EQ(sheet[i].name, service[i].name);
    // The origin's progressive is printed as 111.040, the platform's end.
    EXPECT_EQ(sheet[i].km, i == 0 ? "111.040" : testing::kilometre_of(service[i].position));
  }
}

TEST(TrainSheetServiceTest, TimesAgreeWithTheServiceTimetable) {
  const std::vector<ServiceStation> service = service_stations();
  std::vector<SheetRow> sheet;
  for (const SheetRow& r : filled_rows())
    if (is_station(r)) sheet.push_back(r);
  ASSERT_EQ(sheet.size(), service.size());
  size_t timed = 0;
  for (size_t i = 0; i < service.size(); ++i) {
    const ServiceStation& s = service[i];
    // Stations whose time is all zero are skipped; exactly three carry a time.
    if (s.hours == 0 && s.minutes == 0 && s.seconds == 0) continue;
    SCOPED_TRACE(s.name);
    ++timed;
    // Seconds are dropped, since the sheet shows whole minutes.
    const int service_minutes = s.hours * 60 + s.minutes;
    const std::vector<int> t = times_of(sheet[i]);
    ASSERT_FALSE(t.empty());
    if (i == 0) {
      // The run starts ten minutes behind the sheet's departure.
      EXPECT_EQ(sheet[i].time, "         16.03  ");
      EXPECT_EQ(t.back() + 10, service_minutes);
    } else {
      // t.back() is a stop's departure, or else the cell's only time.
      EXPECT_EQ(t.back(), service_minutes) << "the sheet's departure (or arrival) minute";
    }
  }
  EXPECT_EQ(timed, 3u);
}

// Pairs the sheet's limit rows, in order, with the service's limits; each must match in speed and
// lie where the rules below allow.
TEST(TrainSheetServiceTest, SpeedColumnCarriesTheServiceLimitsWhereTheyLie) {
  const std::vector<ServiceLimit> service = service_limits();
  const std::vector<SheetRow> rows = filled_rows();
  std::vector<const SheetRow*> limit_rows;
  for (const SheetRow& r : rows)
    if (r.limit != 0) limit_rows.push_back(&r);
  ASSERT_EQ(service.size(), 29u);
  ASSERT_EQ(limit_rows.size(), service.size());
  for (size_t i = 0; i < service.size(); ++i) {
    const SheetRow& r = *limit_rows[i];
    SCOPED_TRACE("limit " + std::to_string(i + 1) + " at " + std::to_string(service[i].position) + ", line " +
                 std::to_string(r.index));
    EXPECT_EQ(r.limit, service[i].speed);
    if (i > 0) {
      EXPECT_NE(service[i].speed, service[i - 1].speed) << "the service repeats a limit";
    }
    ASSERT_FALSE(r.km.empty()) << "a limit stands at a point with a progressive";
    const int at = position_of(r.km);
    // Where the sheet has a row at the limit's own kilometre, the limit is there.
    for (const SheetRow& other : rows) {
      // Any row at exactly the service position must be the one carrying the limit.
      if (!other.km.empty() && position_of(other.km) == service[i].position) {
        EXPECT_EQ(&other, &r);
      }
    }
    // Otherwise it stands on the safe side: a reduction no later, a rise no
    // earlier than the service, and never past a neighbouring limit.
    const bool reduction = i > 0 && service[i].speed < service[i - 1].speed;
    // The first limit counts as a rise. For example, Km 130.750 drops 150 to 110, a reduction, so
    // its position 19750 may be no later than the service's.
    if (reduction) {
      EXPECT_LE(at, service[i].position);
    } else {
      EXPECT_GE(at, service[i].position);
    }
    if (i > 0) {
      // Strict bounds on both sides keep each limit between its service neighbours, so no two
      // limits trade places.
      EXPECT_GT(at, service[i - 1].position);
    }
    if (i + 1 < service.size()) {
      EXPECT_LT(at, service[i + 1].position);
    }
  }
}

// Each "galleria" row on the sheet must stand at the kilometre of the matching tunnel row in the
// line description.
TEST(TrainSheetServiceTest, TunnelMouthsStandAtTheLineTunnels) {
  const auto tunnels = testing::rows_with_key(line_description_rows(), "montagna");
  ASSERT_FALSE(tunnels.empty());
  std::vector<std::string> mouths;
  for (const SheetRow& r : filled_rows())
    if (r.name.find("galleria") != std::string::npos) mouths.push_back(r.km);
  // The sheet has two "galleria" rows, so the line must list two tunnel rows.
  ASSERT_EQ(mouths.size(), tunnels.size());
  for (size_t i = 0; i < tunnels.size(); ++i) {
    // The i-th mouth must sit at the kilometre given by the first value of the i-th tunnel row.
    EXPECT_EQ(mouths[i], testing::kilometre_of(std::stoi(tunnels[i][0]))) << "tunnel " << i + 1;
  }
}

}  // namespace
}  // namespace compactor
