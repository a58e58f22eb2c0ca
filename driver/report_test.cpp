// The JSON report: its fixed shape, and messages turned from the sources'
// Windows-1252 bytes into UTF-8. The terminal's text: warnings made errors,
// colours and the count at the end; the printed list: causes before the
// faults they explain, help lines after the notes.
#include "driver/report.h"

#include <gtest/gtest.h>

#include "compiler/test_sources.h"
#include "pipeline/compile.h"

namespace compactor {
namespace {

// Builds a string holding every byte from `from` to `to`, both included, so 0x80 to 0x9F gives 32
// characters; the loop counts in int and casts each value to char.
std::string byte_range(int from, int to) {
  std::string s;
  for (int b = from; b <= to; ++b) s += static_cast<char>(b);
  return s;
}

// The report has no warnings, fatal or not_shown set, so the expected JSON carries none of those
// keys and ends with a line end.
TEST(ReportJson, MessagesAreWindows1252TurnedIntoUtf8) {
  RunReport r;
  r.error_code = 25;
  Diagnostic d;
  d.code = 25;
  d.file = "svc.txt";
  d.line = 4;
  // The quote, the 32 bytes 0x80 to 0x9F, a bar, the 32 bytes 0xE0 to 0xFF and a quote; the quotes
  // come out as escaped \" in the JSON.
  d.message = "found \"" + byte_range(0x80, 0x9F) + "|" + byte_range(0xE0, 0xFF) + "\"";
  r.diagnostics.push_back(d);
  // Written out by hand, not from the program's table: the 27 characters of
  // 0x80 to 0x9F, the five unassigned bytes as the code points of their number.
  const std::u8string message =
      u8"found \\\"€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ|"
      u8"àáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ\\\"";
  // Copies the UTF-8 bytes into a std::string so they can be compared with what format_json
  // returns.
  const std::string expected_message(message.begin(), message.end());
  // The diagnostic object here holds only code, file, line and message, in that order, the fields
  // this test set.
  EXPECT_EQ(format_json(r),
            "{\"error_code\": 25, \"error_position\": 0, \"diagnostics\": [{\"code\": 25, \"file\": "
            "\"svc.txt\", \"line\": 4, \"message\": \"" +
                expected_message + "\"}], \"written\": []}\n");
}

// A fatal text made only of digits is shown as a JSON number, anything else as a JSON string.
TEST(ReportJson, FatalNumbersAndReasons) {
  const struct {
    std::string fatal;
    std::string shown;
  } cases[] = {
      {"1250", "\"fatal\": 1250"},
      {"out/x.dat: Permission denied", "\"fatal\": \"out/x.dat: Permission denied\""},
  };
  for (const auto& c : cases) {
    RunReport r;
    r.fatal = c.fatal;
    // Searching for the fatal entry followed by ", \"written\": []}" also checks that "fatal"
    // comes right before "written".
    EXPECT_NE(format_json(r).find(c.shown + ", \"written\": []}"), std::string::npos) << format_json(r);
  }
}

// A written name that is not UTF-8 is not turned from Windows-1252 as messages are: the expected
// text shows its lone byte replaced, and the report is still produced.
TEST(ReportJson, FileNamesThatAreNotUtf8DoNotStopTheReport) {
  RunReport r;
  r.written.push_back("caf\xE9.dat");  // a Latin-1 name from the platform
  EXPECT_EQ(format_json(r),
            "{\"error_code\": 0, \"error_position\": 0, \"diagnostics\": [], \"written\": [\"caf\xEF\xBF\xBD.dat\"]}\n");
}

}  // namespace
}  // namespace compactor

namespace compactor {
namespace {

// Builds a note that carries its source line; the caret is column - 1 because columns count from 1
// and the caret indexes the line from 0.
Note placed_note(const std::string& file, int line, int column, const std::string& message,
                 const std::string& source_line) {
  Note n;
  n.file = file;
  n.line = line;
  n.column = column;
  n.message = message;
  n.excerpt.source_line = source_line;
  n.excerpt.caret = column - 1;
  return n;
}

// The source line is indented by four blanks, and the caret line by four blanks plus the caret:
// column 11 gives caret 10, so 14 blanks come before the ^. A note at column 1 gets four.
TEST(ReportText, AWarningWithANoteInTheFormOfGccAndClang) {
  Warning w;
  w.name = "overwritten";
  w.file = "svc.txt";
  w.line = 3;
  w.column = 11;
  w.message = "the station point goes to cell 201, which held a signal; that feature is gone";
  w.excerpt.source_line = "stazione, 10000, 12, 200";
  w.excerpt.caret = 10;
  w.notes.push_back(placed_note("svc.txt", 2, 1, "cell 201 holds a signal, placed by this row", "segnale, 10000"));
  EXPECT_EQ(format_warning(w),
            "svc.txt:3:11: warning: the station point goes to cell 201, which held a signal; that feature is "
            "gone [-Woverwritten]\n"
            "    stazione, 10000, 12, 200\n"
            "              ^\n"
            "svc.txt:2:1: note: cell 201 holds a signal, placed by this row\n"
            "    segnale, 10000\n"
            "    ^\n");
}

TEST(ReportSarif, AFaultOfNoRowStandsAtItsFirstPlacedNote) {
  Diagnostic d;
  d.code = 12;
  d.position = 5000;
  d.message = "no room";
  d.notes.push_back(placed_note("my svc.txt", 5, 1, "the slowdown", "rallentamento,  4950"));
  Note plain;
  plain.message = "the pass goes on";
  d.notes.push_back(plain);
  const nlohmann::ordered_json log = to_sarif({d}, {});
  const auto& result = log["runs"][0]["results"][0];
  EXPECT_EQ(result["ruleId"], "E12");
  EXPECT_EQ(result["message"]["text"], "no room (at 5000 m); the pass goes on");
  EXPECT_EQ(result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "my%20svc.txt");
  EXPECT_EQ(result["locations"][0]["physicalLocation"]["region"]["startLine"], 5);
  EXPECT_EQ(result["relatedLocations"].size(), 1u);
  EXPECT_EQ(log["runs"][0]["tool"]["driver"]["rules"][0]["id"], "E12");
}

// One fixed speed-step warning, either as a plain warning or made an error; its caret of 4 on "ab
// 123" is printed after eight blanks.
Warning a_warning(bool error) {
  Warning w;
  w.id = WarningName::kSpeedStep;
  w.name = "speed-step";
  w.file = "svc.txt";
  w.line = 2;
  w.column = 5;
  w.message = "not a multiple of 5";
  w.excerpt = {"ab  123", 4};
  // Note's fields in order: file, line, column, message, then the excerpt as source line and
  // caret.
  w.notes.push_back(Note{"svc.txt", 1, 1, "the row before", {"x", 0}});
  w.error = error;
  return w;
}

// All four pairs of error and colour; made an error, the label is red "error:" with -Werror=NAME
// in place of magenta "warning:".
TEST(ReportText, AWarningMadeAnErrorAndItsColours) {
  const struct {
    bool error, colour;
    std::string text;
  } cases[] = {
      {false, false,
       "svc.txt:2:5: warning: not a multiple of 5 [-Wspeed-step]\n    ab  123\n        ^\n"
       "svc.txt:1:1: note: the row before\n    x\n    ^\n"},
      {true, false,
       "svc.txt:2:5: error: not a multiple of 5 [-Werror=speed-step]\n    ab  123\n        ^\n"
       "svc.txt:1:1: note: the row before\n    x\n    ^\n"},
      {false, true,
       "\033[01m\033[Ksvc.txt:2:5:\033[m\033[K \033[01;35m\033[Kwarning:\033[m\033[K not a multiple of 5 "
       "[\033[01;35m\033[K-Wspeed-step\033[m\033[K]\n    ab  123\n        \033[01;32m\033[K^\033[m\033[K\n"
       "\033[01m\033[Ksvc.txt:1:1:\033[m\033[K \033[01;36m\033[Knote:\033[m\033[K the row before\n"
       "    x\n    \033[01;32m\033[K^\033[m\033[K\n"},
      {true, true,
       "\033[01m\033[Ksvc.txt:2:5:\033[m\033[K \033[01;31m\033[Kerror:\033[m\033[K not a multiple of 5 "
       "[\033[01;31m\033[K-Werror=speed-step\033[m\033[K]\n    ab  123\n        \033[01;32m\033[K^\033[m\033[K\n"
       "\033[01m\033[Ksvc.txt:1:1:\033[m\033[K \033[01;36m\033[Knote:\033[m\033[K the row before\n"
       "    x\n    \033[01;32m\033[K^\033[m\033[K\n"},
  };
  for (const auto& c : cases) {
    // Labels a failure with the two flags as digits, e.g. "10" for an error without colour.
    SCOPED_TRACE(std::to_string(c.error) + std::to_string(c.colour));
    EXPECT_EQ(format_warning(a_warning(c.error), c.colour), c.text);
  }
}

// Each case gives the number of faults, plain warnings and warnings made errors; faults and
// warnings made errors are added together.
TEST(ReportText, TheCountAtTheEnd) {
  Diagnostic fault;
  fault.code = 16;
  const struct {
    size_t faults, warnings, errors;
    const char* line;
  } cases[] = {
      {0, 0, 0, ""},
      {1, 0, 0, "1 error\n"},
      {0, 1, 0, "1 warning\n"},
      {0, 3, 0, "3 warnings\n"},
      {1, 0, 1, "2 errors\n"},  // a warning made an error counts as one
      {1, 3, 1, "2 errors, 3 warnings\n"},
  };
  for (const auto& c : cases) {
    std::vector<Diagnostic> diagnostics(c.faults, fault);
    std::vector<Warning> warnings(c.warnings, a_warning(false));
    // The warnings made errors are added after the plain ones.
    for (size_t i = 0; i < c.errors; ++i) warnings.push_back(a_warning(true));
    EXPECT_EQ(summary_line(diagnostics, warnings), c.line);
  }
}

// A fault of a row whose cause is a warning of the same row: the cause is
// printed first, and the help after the fault's notes.
TEST(ReportText, ACauseComesBeforeTheFaultItExplainsAndHelpAfterTheNotes) {
  // One service row for a station at position p; the rows at 20000 and then 10000 are out of
  // order.
  const auto station = [](int p) {
    return "stazione,  " + std::to_string(p) + ",  12,  400,  0, 0, 0,  1,1,0,  2,1,1,    0,  0,0, 0, X\r\n";
  };
  Sources sources;
  sources.line = SourceText{"line.txt", testing::line_text("")};
  sources.service = SourceText{"svc.txt", testing::service_text(station(20000) + station(10000))};
  WarningSink sink;
  // Compiled with a sink, so the order warning is collected and only fault 22 is reported.
  const CompiledScenario c = compile_scenario(1, Names{}, sources, nullptr, &sink);
  ASSERT_EQ(c.diagnostics.size(), 1u);
  EXPECT_EQ(c.diagnostics[0].code, 22);
  EXPECT_NE(c.diagnostics[0].notes[0].message.find("the stations are out of order"), std::string::npos)
      << c.diagnostics[0].notes[0].message;
  // The sink's warnings are passed so that the printed list follows the order of lines and places
  // each cause before its fault.
  const std::string shown = format_diagnostics(c.diagnostics, &sink.list, "line.txt", "svc.txt");
  const size_t order = shown.find("[-Worder]"), fault = shown.find("error 22"),
               note = shown.find("note: the compiler stops"),
               help = shown.find("help: put the station rows in the order of their positions");
  ASSERT_NE(order, std::string::npos) << shown;
  ASSERT_NE(fault, std::string::npos) << shown;
  EXPECT_LT(order, fault) << shown;
  // The order warning's help follows its note, before the fault.
  EXPECT_LT(help, fault) << shown;
  // The fault's own note comes after the fault line.
  EXPECT_LT(fault, note) << shown;
}

}  // namespace
}  // namespace compactor
