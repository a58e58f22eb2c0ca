// The command line, exit statuses, diagnostics and the compiled files as a
// user sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "compiler/test_sources.h"
#include "tests/harness.h"

#include <nlohmann/json.hpp>

namespace compactor::e2e {
namespace {

using compactor::testing::kEmptyService;
// The line description written as line.txt by most fixture tests; only the test of a missing
// length row writes a line description of its own.
const std::string& kGeneralLine = compactor::testing::kGeneralRows;

const char* kPathFile = "Lavena_Codrano2_linea.dat";
const char* kTableFile = "Lavena_Codrano2_ES 2718.sim";
const char* kTrackFile = "Lavena_Codrano2_ES 2718.dat";

// What a service with no train data, speed, clock or station is told, at its
// "[generale]" line.
const std::string kMissingRows =
    "svc.txt:1:1: warning: the service has no speed-limit row (\"velocita\"), no clock row (\"orologio\"), "
    "no braked-mass row (\"percentuale massa frenata\"), no coaches row (\"numero vetture\") and no station row "
    "(\"stazione\"); the compiled files hold speed 0 over the whole track, a clock starting at 00:00:00, a braked "
    "mass of 0 %, a train of 0 coaches and no station (and so no timetable) [-Wmissing-row]\n"
    "    [generale]\n"
    "    ^\n";

// Each test gets its own Scratch directory, so files written by one test never reach another.
class Compile : public ::testing::Test {
 protected:
  // Overwrites both sources under fixed names, so a test can call it again to rerun in the same
  // directory with new text, as the check test does.
  void sources(const std::string& line, const std::string& service) {
    spit(s / "line.txt", line);
    spit(s / "svc.txt", service);
  }
  // Extra flags go after the two positional sources, so every flag is checked in that position.
  // With no extras the call is "compile line.txt svc.txt".
  Result compile(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"compile", "line.txt", "svc.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    return s.run(args);
  }
  Scratch s;
};

// The missing-row warning goes to stderr but leaves the status at 0, because warnings change
// neither the status nor the files.
TEST_F(Compile, GeneralRowsAloneGiveTheFullSizedFilesAndExitZero) {
  sources(kGeneralLine, kEmptyService);
  const Result r = compile();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, kDefaultNamesNote + kMissingRows);
  EXPECT_EQ(fs::file_size(s / kPathFile), 4959964u);
  EXPECT_EQ(fs::file_size(s / kTrackFile), 74415u);
  EXPECT_TRUE(fs::exists(s / kTableFile));
  // The user's sources are never deleted.
  EXPECT_TRUE(fs::exists(s / "line.txt"));
  EXPECT_TRUE(fs::exists(s / "svc.txt"));
}

// The planted files (6,000,000 and 100,000 bytes) are longer than the 4,959,964 and 74,415 bytes a
// compile writes, so a write that overwrote without truncating would leave their tail behind.
TEST_F(Compile, AnEarlierLongerFileIsReplacedWhole) {
  sources(kGeneralLine, kEmptyService);
  spit(s / kPathFile, std::string(6000000, 'x'));
  spit(s / kTrackFile, std::string(100000, 'x'));
  const Result r = compile();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fs::file_size(s / kPathFile), 4959964u);
  EXPECT_EQ(fs::file_size(s / kTrackFile), 74415u);
  // The size check alone could pass with stale bytes inside the file; this asserts no filler byte
  // survives anywhere in the track file.
  EXPECT_EQ(slurp(s / kTrackFile).find('x'), std::string::npos);
}

TEST_F(Compile, JsonReportsCodesDiagnosticsAndWrittenFiles) {
  sources(kGeneralLine,
          "[generale]\r\n"
          "segnale,   17230,   2, 4, 1,  1, 0,    2,  2,1,1, 0\r\n"
          "segnale,   17240,   2, 4, 1,  1, 0,    2,  2,1,1, 0\r\n"
          "[fine]\r\n");
  const Result r = compile({"--json"});
  EXPECT_EQ(r.status, 1);
  // With --json every report goes to stdout, so stderr stays empty, even of the default names
  // note.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "{\"error_code\": 16, \"error_position\": 17240, \"diagnostics\": [{\"code\": 16, "
            "\"position\": 17240, \"file\": \"svc.txt\", \"line\": 3, \"column\": 12, \"message\": \"signal on "
            "an occupied cell\", \"notes\": [{\"file\": \"svc.txt\", \"line\": 2, \"column\": 1, \"message\": "
            "\"cell 346 (17300 to 17350 m) holds a signal, placed by this row\"}, {\"message\": \"the compiler "
            "stops here, without the final fills and checks\"}], \"help\": [\"the nearest free cells are cell 345 (a "
            "position of 17200 m) and cell 347 (a position of 17300 m); the signal fits there\"]}], \"warnings\": [], "
            "\"written\": "
            "[\"Lavena_Codrano2_linea.dat\", \"Lavena_Codrano2_ES 2718.sim\", \"Lavena_Codrano2_ES 2718.dat\"]}\n");
}

TEST_F(Compile, HumanDiagnosticShowsFileLineColumnACaretUnderTheFieldAndNotes) {
  sources(kGeneralLine,
          "[generale]\r\n"
          "segnale,   17230,   2, 4, 1,  1, 0,    2,  2,1,1, 0\r\n"
          "  segnale,   17240,   2, 4, 1,  1, 0,    2,  2,1,1, 0\r\n"
          "[fine]\r\n");
  const Result r = compile();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, kDefaultNamesNote +
            "svc.txt:3:14: error 16: signal on an occupied cell (at 17240 m)\n"
            "      segnale,   17240,   2, 4, 1,  1, 0,    2,  2,1,1, 0\n"
            "                 ^\n"
            "svc.txt:2:1: note: cell 346 (17300 to 17350 m) holds a signal, placed by this row\n"
            "    segnale,   17230,   2, 4, 1,  1, 0,    2,  2,1,1, 0\n"
            "    ^\n"
            "note: the compiler stops here, without the final fills and checks\n"
            "help: the nearest free cells are cell 345 (a position of 17200 m) and cell 347 (a position of 17300 m); "
            "the signal fits there\n");
}

// The plain run prints four warnings: two missing-row, one speed-step and one dropped-row. The
// track file it writes is the reference every flagged run must match.
TEST_F(Compile, WarningsChangeNeitherTheFilesNorTheStatusUnlessWerror) {
  const std::string service = "[generale]\r\nvelocita,  1000,  123\r\nsegnalle,  2000\r\n[fine]\r\n";
  sources(kGeneralLine, service);
  const Result plain = compile({"--dir", "."});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, kDefaultNamesNote +
            "svc.txt:1:1: warning: the service has no clock row (\"orologio\"), no braked-mass row (\"percentuale "
            "massa frenata\"), no coaches row (\"numero vetture\") and no station row (\"stazione\"); the compiled "
            "files hold a clock starting at 00:00:00, a braked mass of 0 %, a train of 0 coaches and no station (and "
            "so no timetable) [-Wmissing-row]\n"
            "    [generale]\n"
            "    ^\n"
            "svc.txt:2:19: warning: the speed 123 km/h is not a multiple of 5; the track holds 125 km/h "
            "[-Wspeed-step]\n"
            "    velocita,  1000,  123\n"
            "                      ^\n"
            "svc.txt:2:12: warning: the first speed-limit row is at 1000 m, and none is at 0 m: the track holds speed "
            "0 from 0 m up to it [-Wmissing-row]\n"
            "    velocita,  1000,  123\n"
            "               ^\n"
            "help: add a row \"velocita,  0,  SPEED\" before it\n"
            "svc.txt:3:1: warning: \"segnalle\" is the key of no row, so the compiler drops this row and reads "
            "the fields after it as keys [-Wdropped-row]\n"
            "    segnalle,  2000\n"
            "    ^\n"
            "help: did you mean \"segnale\"?\n");
  const std::string track = slurp(s / kTrackFile);

  // Each case gives the expected status and counts. For example, -Wno-speed-step leaves 3 of the 4
  // warnings. Turning off dropped-row, speed-step and missing-row leaves none, so -Werror has
  // nothing to promote and the status stays 0.
  const struct {
    std::vector<std::string> flags;
    int status;
    size_t warnings;  // how many "warning:" lines
    size_t errors;    // how many warnings printed as errors ("error: ... [-Werror=NAME]")
  } cases[] = {
      {{"-Werror"}, 1, 0, 4},
      {{"-Wno-speed-step"}, 0, 3, 0},
      {{"-W", "no-dropped-row", "-Wno-speed-step", "-Wno-missing-row", "-Werror"}, 0, 0, 0},
      {{"-Wall", "-Werror"}, 1, 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags.front());
    // Removing the track file first means the equality at the end proves this run wrote it, rather
    // than a run before it.
    fs::remove(s / kTrackFile);
    const Result r = compile(c.flags);
    EXPECT_EQ(r.status, c.status) << r.err;
    size_t count = 0;
    // Restarting the search at at + 1 counts each occurrence once. Example: an err holding
    // "warning:" at offsets 10 and 90 gives a count of 2.
    for (size_t at = r.err.find("warning:"); at != std::string::npos; at = r.err.find("warning:", at + 1)) ++count;
    EXPECT_EQ(count, c.warnings) << r.err;
    count = 0;
    for (size_t at = r.err.find("[-Werror="); at != std::string::npos; at = r.err.find("[-Werror=", at + 1)) ++count;
    EXPECT_EQ(count, c.errors) << r.err;
    // The files are written, byte for byte those of the plain compile.
    EXPECT_EQ(slurp(s / kTrackFile), track);
  }
}

TEST_F(Compile, JsonAndSarifCarryTheWarnings) {
  sources(kGeneralLine, "[generale]\r\nvelocita,  1000,  123\r\n" 
          "segnale,   17230,   2, 4, 1,  1, 0,    2,  2,1,1, 0\r\nsegnale,   17240,   2, 4, 1,  1, 0,    2,  2,1,1, 0\r\n"
          "[fine]\r\n");
  const Result r = compile({"--json", "--sarif", "out.sarif"});
  EXPECT_EQ(r.status, 1);
  // The closing bracket right after the speed-step entry makes it the only entry in the JSON
  // warnings list.
  EXPECT_NE(r.out.find("\"warnings\": [{\"name\": \"speed-step\", \"file\": \"svc.txt\", \"line\": 2, "
                       "\"column\": 19, \"message\": \"the speed 123 km/h is not a multiple of 5; the track holds "
                       "125 km/h\", \"notes\": []}]"),
            std::string::npos)
      << r.out;
  // SARIF gives an error the rule id "E" plus its code and a warning its name. It holds exactly
  // two results here, the error first.
  const nlohmann::json sarif = nlohmann::json::parse(slurp(s / "out.sarif"));
  EXPECT_EQ(sarif["version"], "2.1.0");
  const auto& results = sarif["runs"][0]["results"];
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0]["ruleId"], "E16");
  EXPECT_EQ(results[0]["level"], "error");
  const auto& region = results[0]["locations"][0]["physicalLocation"]["region"];
  EXPECT_EQ(region["startLine"], 4);
  EXPECT_EQ(region["startColumn"], 12);
  EXPECT_EQ(results[0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "svc.txt");
  EXPECT_EQ(results[0]["relatedLocations"][0]["physicalLocation"]["region"]["startLine"], 3);
  // The fix in words, as a property of the result.
  ASSERT_EQ(results[0]["properties"]["help"].size(), 1u);
  // rfind with position 0 is a starts-with test: it returns 0 only when the help text begins with
  // the given words.
  EXPECT_EQ(results[0]["properties"]["help"][0].get<std::string>().rfind("the nearest free cells are cell 345", 0), 0u);
  EXPECT_EQ(results[1]["ruleId"], "speed-step");
  EXPECT_EQ(results[1]["level"], "warning");
}

// The name is rejected in both flag forms, joined (-Wspeedstep) and split (-W no-such). The run
// ends as a usage error with status 64 before any track file is written.
TEST_F(Compile, AnUnknownWarningNameIsAUsageError) {
  sources(kGeneralLine, kEmptyService);
  for (const std::vector<std::string>& flags : {std::vector<std::string>{"-Wspeedstep"},
                                                std::vector<std::string>{"-W", "no-such"}}) {
    const Result r = compile(flags);
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.err.find("unknown warning"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(s / kTrackFile));
  }
}

TEST_F(Compile, CheckListsEveryFaultAndWritesNothing) {
  sources(kGeneralLine,
          "[generale]\r\n"
          "segnale,   950,   2, 4, 0,  0, 0,    0,  0,0,0, 0\r\n"
          "segnale,   960,   2, 4, 0,  0, 0,    0,  0,0,0, 0\r\n"
          "sabbia,    x\r\n"
          "stazione,  17230,  12,  400,  0, 0, 0,  1,1,0,  2,1,1,    0,  0,0, 0, X\r\n"
          "[fine]\r\n");
  const Result r = s.run({"check", "line.txt", "svc.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("svc.txt:3:12: error 16:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("svc.txt:4:12: error 25:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("svc.txt:5:12: error 8:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("note: found after the compile stopped at svc.txt:3\n"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(s / kTrackFile));
  EXPECT_FALSE(fs::exists(s / kPathFile));

  // A service with only warnings passes the check with status 0, and -Werror alone turns that into
  // 1.
  sources(kGeneralLine, "[generale]\r\nvelocita,  1000,  123\r\n");
  EXPECT_EQ(s.run({"check", "line.txt", "svc.txt"}).status, 0);
  EXPECT_EQ(s.run({"check", "line.txt", "svc.txt", "-Werror"}).status, 1);
  // A service with the rows every scenario needs.
  sources(kGeneralLine,
          "[generale]\r\nnumero vetture,  12\r\npercentuale massa frenata,  135\r\norologio,  16,  12,  40\r\n"
          "velocita,  0,  100\r\nstazione,  10000,  12,  400,  0, 0, 0,  1,1,0,  2,1,1,    0,  0,0, 0, X\r\n[fine]\r\n");
  // The clean JSON still has every key, with code and position 0 and an empty "written" list,
  // because check writes nothing.
  const Result clean = s.run({"check", "line.txt", "svc.txt", "--json"});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, "{\"error_code\": 0, \"error_position\": 0, \"diagnostics\": [], \"warnings\": [], "
                       "\"written\": []}\n");
}

// A service that is no service: nothing, prose, the line description again,
// or the two files the wrong way round. Each is one warning, and the run
// still ends 0 without -Werror.
TEST_F(Compile, CheckSaysWhenAFileIsNoSourceOfItsKind) {
  // Written with spit, since sources always writes both files and here each case picks its own
  // pair.
  spit(s / "line.txt", kGeneralLine);
  spit(s / "prose.txt", "Dear driver,\r\nthe train leaves at nine and stops at every station.\r\n");
  spit(s / "svc.txt", "[generale]\r\nnumero vetture,  12\r\nvelocita,  0,  100\r\n[fine]\r\n");
  // Each case names the one warning its file should give. /dev/null is an empty service and
  // prose.txt has two lines with no known key. The last two cases swap the files the one way and
  // the other.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"check", "line.txt", "/dev/null"}, "/dev/null:1:1: warning: the service description is empty; "},
      {{"check", "line.txt", "prose.txt"},
       "prose.txt:1:1: warning: no line of this file is a row of a service description (2 lines, none with a key "
       "the compiler takes)"},
      {{"check", "line.txt", "line.txt"},
       "line.txt:1:1: warning: this file holds rows of a line description, not of a service description: the line "
       "and service descriptions look swapped [-Wnot-a-source]"},
      {{"check", "svc.txt", "line.txt"},
       "svc.txt:1:1: warning: this file holds rows of a service description, not of a line description: the line "
       "and service descriptions look swapped [-Wnot-a-source]\n"
       "    [generale]\n"
       "    ^\n"
       "help: give the line description first and the service description second\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[2]);
    const Result r = s.run(c.args);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    size_t count = 0;
    for (size_t at = r.err.find("warning:"); at != std::string::npos; at = r.err.find("warning:", at + 1)) ++count;
    EXPECT_EQ(count, 1u) << r.err;  // it stands for the file's unknown keys
    // The swapped files fail the compile (no line length); the others do not.
    EXPECT_EQ(r.status, c.args[1] == "svc.txt" ? 1 : 0) << r.err;
    // The same arguments with -Werror must end with status 1 in every case, since each case has
    // exactly one warning to promote.
    std::vector<std::string> werror = c.args;
    werror.push_back("-Werror");
    EXPECT_EQ(s.run(werror).status, 1);
  }
}

// A signal at position 0 is fatal 1250. For human and JSON reports alike, the run ends with status
// 2, the planted track file keeps "earlier", and no path or table file appears.
TEST_F(Compile, FatalReservedFieldEndsBeforeAnyFileIsTouched) {
  sources(kGeneralLine, "[generale]\r\nsegnale,    0,   2, 4, 0,  0, 0,    0,  0,0,0, 0\r\n[fine]\r\n");
  spit(s / kTrackFile, "earlier");
  for (bool json : {false, true}) {
    const Result r = compile(json ? std::vector<std::string>{"--json"} : std::vector<std::string>{});
    EXPECT_EQ(r.status, 2);
    if (json) {
      EXPECT_NE(r.out.find("\"fatal\": 1250"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("\"written\": []"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.err, kDefaultNamesNote + kMissingRows + "Lavena_Codrano2_ES 2718:  Errore n. 1250\n");
    }
    EXPECT_EQ(slurp(s / kTrackFile), "earlier");
    EXPECT_FALSE(fs::exists(s / kPathFile));
    EXPECT_FALSE(fs::exists(s / kTableFile));
  }
}

// --no-path leaves the earlier path file byte for byte, while the track file is still written at
// full size.
TEST_F(Compile, NoPathLeavesAnEarlierPathFileAsItWas) {
  sources(kGeneralLine, kEmptyService);
  spit(s / kPathFile, "earlier path");
  const Result r = compile({"--no-path"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(s / kPathFile), "earlier path");
  EXPECT_EQ(fs::file_size(s / kTrackFile), 74415u);
}

// --scenario replaces "Lavena_Codrano2" and --train replaces "ES 2718" in every name. The space in
// "R 1" is kept, and --dir puts the files under out.
TEST_F(Compile, NamesChooseTheFileNamesAndDirChoosesTheDirectory) {
  sources(kGeneralLine, kEmptyService);
  fs::create_directory(s / "out");
  const Result r = compile({"--dir", "out", "--scenario", "Linea", "--train", "R 1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(s / "out" / "Linea_linea.dat"));
  EXPECT_TRUE(fs::exists(s / "out" / "Linea_R 1.sim"));
  EXPECT_TRUE(fs::exists(s / "out" / "Linea_R 1.dat"));
}

// A line description without the "lunghezza percorso" row ends with status 2, names the missing
// row, and writes no track file.
TEST_F(Compile, MissingLengthRowStopsWithoutWriting) {
  sources("[generale]\r\nsfondo uno,    1\r\n[curve]\r\n", kEmptyService);
  const Result r = compile();
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("lunghezza percorso"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(s / kTrackFile));
}

// A missing file in either position, or a directory given as a source, ends with status 2 and the
// message "NAME: reason". No track file is written.
TEST_F(Compile, UnreadableSourcesStopWithStatusTwoAndWriteNothing) {
  sources(kGeneralLine, kEmptyService);
  fs::create_directory(s / "dir.txt");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"compile", "missing.txt", "svc.txt"}, "missing.txt: no such file"},
      {{"compile", "line.txt", "missing.txt"}, "missing.txt: no such file"},
      {{"compile", "dir.txt", "svc.txt"}, "dir.txt: is a directory"},
  };
  for (const auto& c : cases) {
    const Result r = s.run(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(s / kTrackFile));
  }
}

// Each call must end with 64 and print a usage. The cases cover: a flag the program does not know;
// too few or too many sources; --dir without a value; export with an extra argument; an empty or
// ".." scenario; a train name with a slash, backslash or tab; and --no-path without a command.
TEST(CommandLine, UsageErrorsExitWith64) {
  Scratch s;
  const std::vector<std::vector<std::string>> calls = {
      {"--bogus"},
      {"compile", "only-one"},
      {"compile", "a", "b", "c"},
      {"--dir"},
      {"export", "extra"},
      {"compile", "a", "b", "--scenario", ""},
      {"compile", "a", "b", "--scenario", ".."},
      {"compile", "a", "b", "--train", "a/b"},
      {"compile", "a", "b", "--train", "a\\b"},
      {"compile", "a", "b", "--train", "a\tb"},
      {"--no-path"},
  };
  for (const auto& args : calls) {
    const Result r = s.run(args);
    // args[0] only labels a failing call in the test output.
    EXPECT_EQ(r.status, 64) << args[0];
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
  }
}

TEST(CommandLine, VersionComesFromTheProject) {
  Scratch s;
  const Result r = s.run({"--version"});
  EXPECT_EQ(r.status, 0);
  // COMPACTOR_VERSION comes from the build, so this line tracks the project version with no edit
  // here.
  EXPECT_EQ(r.out, std::string("compactor ") + COMPACTOR_VERSION + "\n");
}

TEST(CommandLine, HelpDescribesEveryCommandWithExamples) {
  Scratch s;
  const Result all = s.run({"help"});
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.out, s.run({"--help"}).out);
  EXPECT_EQ(all.out.rfind("usage: compactor [--dir DIR] [--json]\n", 0), 0u) << all.out;
  // The commands the page lists, each with a page of its own.
  std::vector<std::string> commands;
  // The command list starts after "\nCommands:\n", which is 11 characters long, and ends at the
  // first empty line.
  std::istringstream listed(all.out.substr(all.out.find("\nCommands:\n") + 11));
  for (std::string line; std::getline(listed, line) && !line.empty();) {
    // Each listed line is indented two spaces and the name ends at the next space. Example: "
    // compile LINE" gives substr(2, 9 - 2), which is "compile".
    commands.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  // These nine must be listed; other commands may be listed too, and each listed one is checked
  // below.
  for (const char* expected : {"export", "compile", "check", "inspect", "diff", "view", "lsp", "fmt", "help"}) {
    EXPECT_NE(std::find(commands.begin(), commands.end(), expected), commands.end()) << expected;
  }
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const Result page = s.run({"help", command});
    EXPECT_EQ(page.status, 0);
    EXPECT_EQ(page.out.rfind("usage: compactor " + command, 0), 0u) << page.out;
    EXPECT_NE(page.out.find("\nExamples:\n  compactor "), std::string::npos) << page.out;
    // "help CMD" and "CMD --help" must print the same page.
    EXPECT_EQ(page.out, s.run({command, "--help"}).out);
  }
}

// A usage error prints nothing on stdout. Stderr begins "compactor: " and holds only the failing
// command's usage, with no "compactor export" line.
TEST(CommandLine, AUsageErrorShowsTheUsageOfItsCommandOnly) {
  Scratch s;
  const Result r = s.run({"compile", "only-one"});
  EXPECT_EQ(r.status, 64);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("compactor: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("usage: compactor compile LINE SERVICE"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("compactor export"), std::string::npos) << r.err;
  const Result unknown = s.run({"help", "nope"});
  EXPECT_EQ(unknown.status, 64);
  EXPECT_NE(unknown.err.find("no command \"nope\""), std::string::npos) << unknown.err;
}

// Export writes the line and service texts into x and compiles nothing, so no track file appears.
TEST(CommandLine, ExportWritesTheTextsAndCompilesNothing) {
  Scratch s;
  fs::create_directory(s / "x");
  const Result r = s.run({"export", "--dir", "x", "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(s / "x" / "Lavena_Codrano2_linea.txt"));
  EXPECT_TRUE(fs::exists(s / "x" / "Lavena_Codrano2_ES 2718-.txt"));
  EXPECT_FALSE(fs::exists(s / "x" / kTrackFile));
}

// The five texts go in as one set: a last one that cannot be written leaves
// the earlier files as they were, and no new one or temporary behind.
TEST(CommandLine, ExportThatFailsAtItsLastTextLeavesTheEarlierFilesAsTheyWere) {
  // The text that each case makes impossible to write, after the two earlier texts have been
  // planted.
  const std::string last = "Lavena_Codrano2_ES 2718_scheda_treno.txt";
  // An empty "says" is found in any message, so the symlink case checks only that the error names
  // the last text.
  const struct {
    const char* what;
    void (*block)(const fs::path& last);  // makes the last text unwritable
    const char* says;
  } cases[] = {
      {"a folder where the last text goes", [](const fs::path& p) { fs::create_directory(p); }, "is a directory"},
      {"a link from the last text into a missing folder",
       [](const fs::path& p) { fs::create_symlink("missing/sheet.txt", p); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    fs::create_directory(s / "x");
    spit(s / "x" / "Lavena_Codrano2_linea.txt", "earlier line\r\n");
    spit(s / "x" / "Lavena_Codrano2_ES 2718-.txt", "earlier service\r\n");
    c.block(s / "x" / last);
    const Result r = s.run({"export", "--dir", "x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(last), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(slurp(s / "x" / "Lavena_Codrano2_linea.txt") == "earlier line\r\n") << "the line source was replaced";
    EXPECT_TRUE(slurp(s / "x" / "Lavena_Codrano2_ES 2718-.txt") == "earlier service\r\n")
        << "the service source was replaced";
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(s / "x")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Afterwards the directory holds only the two earlier files and the blocking entry: no new
    // text and no temporary.
    EXPECT_EQ(names, (std::vector<std::string>{"Lavena_Codrano2_ES 2718-.txt", last, "Lavena_Codrano2_linea.txt"}));
  }
}

// With no command, the run exports the texts, compiles them and deletes them, and prints nothing
// on stdout or stderr. The compiled sizes match those of an explicit compile.
TEST(BuiltInRun, LeavesTheCompiledFilesAndDeletesItsSources) {
  Scratch s;
  const Result r = s.run({"--dir", "."});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fs::exists(s / "Lavena_Codrano2_linea.txt"));
  EXPECT_FALSE(fs::exists(s / "Lavena_Codrano2_ES 2718-.txt"));
  EXPECT_EQ(fs::file_size(s / kPathFile), 4959964u);
  EXPECT_EQ(fs::file_size(s / kTrackFile), 74415u);
}

TEST(BuiltInRun, ShowsAttendereOnATerminalAndClearsIt) {
  Scratch s;
  // Skips where script(1) cannot run a command on a pseudo-terminal.
  if (std::system("script -qec true /dev/null >/dev/null 2>&1 </dev/null") != 0) {
    GTEST_SKIP() << "script(1) cannot give the program a terminal here";
  }
  // script(1) runs the program on a pseudo-terminal and copies what it shows.
  const std::string cmd = "script -qec " + quote(quote(COMPACTOR_EXE) + " --dir " + quote(s.dir().string())) +
                          " /dev/null > " + quote((s / "screen").string()) + " 2>&1 </dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // After "Attendere\r" come nine spaces, one for each letter of "Attendere", and a final "\r", so
  // the word is blanked and the cursor goes back to the start of the line.
  EXPECT_EQ(slurp(s / "screen"), "Attendere\r         \r");
}

}  // namespace
}  // namespace compactor::e2e
