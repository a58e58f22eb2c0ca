// --strict, warnings printed as errors, the count at the end and colours, as
// a user meets them: what is written or kept, the exit status and the text
// on standard error, on a terminal and off one.
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "compiler/test_sources.h"
#include "tests/harness.h"

namespace compactor::e2e {
namespace {

const std::string& kLine = compactor::testing::kGeneralRows;
const char* kFiles[] = {"Lavena_Codrano2_linea.dat", "Lavena_Codrano2_ES 2718.sim", "Lavena_Codrano2_ES 2718.dat"};

// The rows every scenario needs besides a speed limit at 0 m, so that only
// the warning or fault a case is about is found.
const std::string kNeeded =
    "numero vetture,  12\r\npercentuale massa frenata,  135\r\norologio,  16,  12,  40\r\n"
    "stazione,  10000,  12,  400,  0, 0, 0,  1,1,0,  2,1,1,    0,  0,0, 0, X\r\n";
const std::string kSpeed = "velocita,     0,  100\r\n";

const std::string kClean =
    "[generale]\r\nsegnale,    2000,   2, 4, 0,  0, 0,    0,  0,0,0, 0\r\n" + kSpeed + kNeeded + "[fine]\r\n";
// A speed that is no multiple of 5: a warning on by default.
const std::string kSpeedStep = "[generale]\r\nvelocita,     0,  123\r\n" + kNeeded + "[fine]\r\n";
// A signal off the 50 m grid: a warning off by default.
const std::string kOffGrid =
    "[generale]\r\nsegnale,   17230,   2, 4, 0,  0, 0,    0,  0,0,0, 0\r\n" + kSpeed + kNeeded + "[fine]\r\n";
// Two signals on one cell: a fault (error 16).
const std::string kClash =
    "[generale]\r\n"
    "segnale,    2000,   2, 4, 0,  0, 0,    0,  0,0,0, 0\r\n"
    "segnale,    2010,   2, 4, 0,  0, 0,    0,  0,0,0, 0\r\n" +
    kSpeed + kNeeded + "[fine]\r\n";

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// script(1) gives the program a terminal; what it showed, or nothing when
// script cannot run here.
std::optional<std::string> on_terminal(const Scratch& s, const std::string& command_line) {
  if (std::system("script -qec true /dev/null >/dev/null 2>&1 </dev/null") != 0) return std::nullopt;
  const std::string cmd = "cd " + quote(s.dir().string()) + " && script -qec " + quote(command_line) +
                          " /dev/null > " + quote((s / "screen").string()) + " 2>&1 </dev/null";
  [[maybe_unused]] const int status = std::system(cmd.c_str());
  return slurp(s / "screen");
}

// compile --strict writes only a scenario with no fault and no warning on by
// default; whatever it finds otherwise leaves the files in DIR as they were.
TEST(Strict, CompileWritesNothingOnAFaultOrAWarningOnByDefault) {
  const struct {
    const char* what;
    std::string service;
    std::vector<std::string> flags;
    int status;
    bool written;
    const char* shown;  // on standard error
  } cases[] = {
      {"a fault", kClash, {}, 1, false, "svc.txt:3:13: error 16:"},
      {"a warning on by default", kSpeedStep, {}, 1, false,
       "svc.txt:2:19: error: the speed 123 km/h is not a multiple of 5; the track holds 125 km/h [-Werror=speed-step]\n"},
      {"a warning turned on by -Wall", kOffGrid, {"-Wall"}, 0, true, "warning:"},
      {"a warning turned off", kSpeedStep, {"-Wno-speed-step"}, 0, true, ""},
      {"nothing", kClean, {}, 0, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    spit(s / "line.txt", kLine);
    spit(s / "svc.txt", c.service);
    fs::create_directory(s / "out");
    fs::create_directory(s / "ref");
    // The files of an earlier scenario in out/, those of a plain compile in ref/.
    for (const char* f : kFiles) spit(s / "out" / f, std::string("earlier ") + f);
    s.run({"compile", "line.txt", "svc.txt", "--dir", "ref"});
    std::vector<std::string> args = {"compile", "line.txt", "svc.txt", "--dir", "out", "--strict"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const Result r = s.run(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
    for (const char* f : kFiles) {
      EXPECT_EQ(slurp(s / "out" / f), c.written ? slurp(s / "ref" / f) : std::string("earlier ") + f) << f;
    }
    EXPECT_EQ(r.err.find("--strict: no compiled file written") != std::string::npos, !c.written) << r.err;
    // The JSON report lists nothing written.
    if (!c.written) {
      const Result j = s.run({"compile", "line.txt", "svc.txt", "--dir", "out", "--strict", "--json"});
      EXPECT_EQ(j.status, 1);
      EXPECT_EQ(nlohmann::json::parse(j.out)["written"], nlohmann::json::array()) << j.out;
    }
  }
}

// check, view and serve take --strict too: a warning on by default fails them.
TEST(Strict, CheckAndViewFailOnAWarningOnByDefault) {
  Scratch s;
  spit(s / "line.txt", kLine);
  const struct {
    std::string service;
    std::vector<std::string> command;
    int plain, strict;
  } cases[] = {
      {kSpeedStep, {"check"}, 0, 1},
      {kSpeedStep, {"view"}, 0, 1},
      {kClean, {"check"}, 0, 0},
      {kOffGrid, {"check", "-Wall"}, 0, 0},
      {kClash, {"check"}, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command.front() + " " + c.service);
    spit(s / "svc.txt", c.service);
    std::vector<std::string> args = {c.command.front(), "line.txt", "svc.txt"};
    args.insert(args.end(), c.command.begin() + 1, c.command.end());
    EXPECT_EQ(s.run(args).status, c.plain);
    args.push_back("--strict");
    EXPECT_EQ(s.run(args).status, c.strict);
  }
  EXPECT_EQ(s.run({"view", "--compiled", ".", "--strict"}).status, 64);
}

// Under -Werror a warning prints as GCC prints it, and SARIF gives it the
// level error; without, the text is as it always was.
TEST(WarningsAsErrors, PrintAsErrorsNamingTheFlag) {
  Scratch s;
  spit(s / "line.txt", kLine);
  spit(s / "svc.txt", kSpeedStep);
  const Result r = s.run({"check", "line.txt", "svc.txt", "-Werror", "--sarif", "out.sarif"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "svc.txt:2:19: error: the speed 123 km/h is not a multiple of 5; the track holds 125 km/h "
            "[-Werror=speed-step]\n"
            "    velocita,     0,  123\n"
            "                      ^\n");
  const nlohmann::json sarif = nlohmann::json::parse(slurp(s / "out.sarif"));
  EXPECT_EQ(sarif["runs"][0]["results"][0]["level"], "error");
  EXPECT_EQ(sarif["runs"][0]["tool"]["driver"]["rules"][0]["defaultConfiguration"]["level"], "warning");

  const Result plain = s.run({"check", "line.txt", "svc.txt", "--sarif", "plain.sarif"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(count_of(plain.err, "svc.txt:2:19: warning: "), 1u) << plain.err;
  EXPECT_EQ(count_of(plain.err, "Werror"), 0u) << plain.err;
  EXPECT_EQ(nlohmann::json::parse(slurp(s / "plain.sarif"))["runs"][0]["results"][0]["level"], "warning");
}

// Colours: never off a terminal unless asked, on one unless NO_COLOR says
// otherwise; the count at the end only on a terminal.
TEST(Colour, OnATerminalOrWhenAskedAndNeverUnderNoColor) {
  Scratch s;
  spit(s / "line.txt", kLine);
  // A warning, then a fault.
  spit(s / "svc.txt",
       "[generale]\r\nvelocita,  1000,  123\r\n"
       "segnale,    2000,   2, 4, 0,  0, 0,    0,  0,0,0, 0\r\n"
       "segnale,    2010,   2, 4, 0,  0, 0,    0,  0,0,0, 0\r\n[fine]\r\n");
  const std::string red = "\033[01;31m\033[Kerror 16:\033[m\033[K";
  const std::string magenta = "\033[01;35m\033[Kwarning:\033[m\033[K";
  const std::string caret = "\033[01;32m\033[K^\033[m\033[K";
  const struct {
    std::vector<std::string> flags;
    std::string prefix;  // of the shell
    bool coloured;
  } off_terminal[] = {
      {{}, "", false},
      {{"--color=auto"}, "", false},
      {{"--color=never"}, "", false},
      {{"--color=always"}, "", true},
      {{"--color", "always"}, "NO_COLOR=1 ", true},  // asked for in so many words
  };
  for (const auto& c : off_terminal) {
    SCOPED_TRACE(c.prefix + (c.flags.empty() ? "" : c.flags.front()));
    for (const char* command : {"compile", "check", "view"}) {
      std::vector<std::string> args = {command, "line.txt", "svc.txt"};
      args.insert(args.end(), c.flags.begin(), c.flags.end());
      const Result r = s.run(args, c.prefix);
      EXPECT_EQ(r.status, 1) << command;
      EXPECT_EQ(r.err.find('\033') != std::string::npos, c.coloured) << command << r.err;
      if (c.coloured) {
        EXPECT_NE(r.err.find(red), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(magenta), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(caret), std::string::npos) << r.err;
      }
      // No count off a terminal.
      EXPECT_EQ(r.err.find("1 error, 1 warning"), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(s.run({"check", "line.txt", "svc.txt", "--color=sometimes"}).status, 64);

  const std::string exe = quote(COMPACTOR_EXE);
  const struct {
    std::string command_line;
    bool coloured;
    const char* count;
  } terminal[] = {
      {"env -u NO_COLOR " + exe + " check line.txt svc.txt", true, "1 error, 1 warning\r\n"},
      {"env NO_COLOR=1 " + exe + " check line.txt svc.txt", false, "1 error, 1 warning\r\n"},
      {"env NO_COLOR= " + exe + " check line.txt svc.txt", true, "1 error, 1 warning\r\n"},
      {"env NO_COLOR=1 " + exe + " check line.txt svc.txt --color=always", true, "1 error, 1 warning\r\n"},
      {"env -u NO_COLOR " + exe + " check line.txt svc.txt --color=never -Werror", false, "2 errors\r\n"},
      {"env -u NO_COLOR " + exe + " compile line.txt svc.txt --color=never -Wno-speed-step", false, "1 error\r\n"},
  };
  for (const auto& c : terminal) {
    SCOPED_TRACE(c.command_line);
    const std::optional<std::string> screen = on_terminal(s, c.command_line);
    if (!screen) GTEST_SKIP() << "script(1) cannot give the program a terminal here";
    EXPECT_EQ(screen->find('\033') != std::string::npos, c.coloured) << *screen;
    // The count comes last.
    const std::string count = c.count;
    ASSERT_GE(screen->size(), count.size()) << *screen;
    EXPECT_EQ(screen->substr(screen->size() - count.size()), count) << *screen;
  }
}

}  // namespace
}  // namespace compactor::e2e
