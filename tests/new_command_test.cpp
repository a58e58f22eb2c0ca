// The starter scenario of `compactor new`, the names taken from the file
// names, the command line's "did you mean", folders made for --dir, and the
// encoding warning, as a user meets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <regex>

#include "tests/harness.h"

namespace compactor::e2e {
namespace {

const char* const kLine = "Valmora_linea.txt";
const char* const kService = "Valmora_R 123-.txt";

// The number of items of each kind the page draws.
std::map<std::string, int> kinds_drawn(const std::string& page) {
  std::map<std::string, int> kinds;
  const std::regex item(R"re(data-kind="([a-z-]+)")re");
  // Each match adds one to the count of its captured kind. Only lower-case letters and hyphens are
  // captured, so a `data-kind` with any other character is not counted.
  for (std::sregex_iterator it(page.begin(), page.end(), item), end; it != end; ++it) ++kinds[(*it)[1].str()];
  return kinds;
}

TEST(NewCommand, WritesAStarterThatChecksCleanAndCompilesUnderItsOwnNames) {
  Scratch s;
  const Result made = s.run({"new", "Valmora", "--train", "R 123"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  const std::string line = slurp(s / kLine);
  const std::string service = slurp(s / kService);
  // Windows-1252 text with CR LF line ends, as the built-in sources; every
  // row and every section header but the first and the last has a comment
  // line ("-") above it.
  for (const std::string* text : {&line, &service}) {
    ASSERT_FALSE(text->empty());
    // Every byte is below 0x80, so the starter uses no accented letters at all, and it reads the
    // same in Windows-1252 as in ASCII.
    EXPECT_TRUE(std::all_of(text->begin(), text->end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    std::istringstream in(*text);
    int rows = 0;
    std::string above;
    // The increment `above = l` also runs after each `continue`, so `above` is always the line
    // just before `l`, with its `\r` kept; for the first line it is empty, and the first line is
    // `[generale]`, which is skipped.
    for (std::string l; std::getline(in, l); above = l) {
      // `getline` strips only the `\n`. A line that is empty here had no `\r`, which is why
      // `back()` on the next line is safe only after this assertion.
      ASSERT_FALSE(l.empty());
      EXPECT_EQ(l.back(), '\r');
      // Comment lines and the first and last section headers need no comment above. Every other
      // header, such as a `[segnali]`, falls through and is checked like a row.
      if (l[0] == '-' || l == "[fine]\r" || l == "[generale]\r") continue;
      EXPECT_EQ(above.substr(0, 2), "- ") << "no comment above: " << l;
      ++rows;
    }
    // Only rows and inner headers are counted, so a starter reduced to a few rows fails here even
    // when every line has its comment.
    EXPECT_GT(rows, 10);
  }

  // Laid out as fmt lays rows out.
  const Result formatted = s.run({"fmt", "--check", kLine, kService});
  EXPECT_EQ(formatted.status, 0) << formatted.out;

  const Result checked = s.run({"check", kLine, kService, "-Wall"});
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.err, "");
  EXPECT_EQ(checked.out, "");

  // `-Werror` turns any warning into a failure, so this also proves the starter compiles with no
  // warning.
  const Result compiled = s.run({"compile", kLine, kService, "--dir", "sim", "-Wall", "-Werror"});
  EXPECT_EQ(compiled.status, 0) << compiled.err;
  EXPECT_EQ(compiled.err, "");
  // The output names drop the service file's trailing `-` and its `.txt`: "Valmora_R 123-.txt"
  // gives "Valmora_R 123.sim" and "Valmora_R 123.dat", and the line gives "Valmora_linea.dat".
  for (const char* f : {"Valmora_linea.dat", "Valmora_R 123.sim", "Valmora_R 123.dat"}) {
    EXPECT_TRUE(fs::exists(s / "sim" / f)) << f;
  }

  const Result viewed = s.run({"view", kLine, kService, "-Wall"});
  EXPECT_EQ(viewed.status, 0) << viewed.err;
  // With no `--dir`, `view` writes the page into the scratch folder, named after the scenario and
  // train.
  const std::map<std::string, int> kinds = kinds_drawn(slurp(s / "Valmora_R 123.html"));
  for (const char* kind : {"station", "signal", "tunnel", "board", "indicator", "slowdown-start", "slowdown-end",
                           "slowdown-warning", "slowdown-approach"}) {
    // `count` is checked first because `at` throws on a kind the page never drew.
    EXPECT_GT(kinds.count(kind) ? kinds.at(kind) : 0, 0) << kind;
  }
  EXPECT_EQ(kinds.count("warning"), 0u);
  EXPECT_EQ(kinds.count("diagnostic"), 0u);

  // The compiled folder holds one scenario: view --compiled and diff find it.
  const Result drawn = s.run({"view", "--compiled", "sim", "--dir", "pages"});
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_TRUE(fs::exists(s / "pages" / "Valmora_R 123.html"));
  // Comparing a folder with itself must give status 0, so `diff` has to find the one scenario that
  // compile wrote.
  const Result same = s.run({"diff", "sim", "sim"});
  EXPECT_EQ(same.status, 0) << same.err;
}

TEST(NewCommand, TheDefaultTrainNamesTheServiceAndDirIsMadeWhenMissing) {
  Scratch s;
  const Result made = s.run({"new", "Alfa", "--dir", "a/b/c", "--json"});
  ASSERT_EQ(made.status, 0) << made.err;
  // No `--train` was given, so the service file name carries "ES 2718"; `--json` lists the written
  // files in the output.
  EXPECT_NE(made.out.find("\"Alfa_ES 2718-.txt\""), std::string::npos) << made.out;
  EXPECT_TRUE(fs::exists(s / "a/b/c/Alfa_linea.txt"));
  EXPECT_TRUE(fs::exists(s / "a/b/c/Alfa_ES 2718-.txt"));
}

TEST(NewCommand, NeverOverwritesAndNamesTheFilesInTheWay) {
  for (const char* existing : {kLine, kService}) {
    SCOPED_TRACE(existing);
    // A fresh scratch folder for each file in the way, so the two runs do not see each other's
    // files.
    Scratch s;
    spit(s / existing, "mine\r\n");
    const Result r = s.run({"new", "Valmora", "--train", "R 123"});
    // Status 2 here, unlike the 64 expected below for a bad command line: one scenario name
    // contains a slash, and the other call has no name at all.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(existing), std::string::npos) << r.err;
    EXPECT_EQ(slurp(s / existing), "mine\r\n");
    // Nothing is written, not even the file that was not in the way.
    const char* other = std::string(existing) == kLine ? kService : kLine;
    EXPECT_FALSE(fs::exists(s / other));
  }
  Scratch s;
  EXPECT_EQ(s.run({"new", "a/b"}).status, 64);
  EXPECT_EQ(s.run({"new"}).status, 64);
}

TEST(NamesFromFiles, CompileTakesThemOrSaysWhichDefaultsItUsed) {
  Scratch s;
  ASSERT_EQ(s.run({"new", "Valmora", "--train", "R 123"}).status, 0);
  // These copies lose the "Scenario_linea" / "Scenario_Train-" naming, so compile cannot take
  // names from the files. It falls back to "Lavena_Codrano2" and "ES 2718" and prints a note
  // saying so.
  fs::copy_file(s / kLine, s / "line.txt");
  fs::copy_file(s / kService, s / "svc.txt");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;  // written into out/
    bool note;
  };
  const Case cases[] = {
      {{kLine, kService}, {"Valmora_linea.dat", "Valmora_R 123.sim", "Valmora_R 123.dat"}, false},
      {{kLine, kService, "--train", "X"}, {"Valmora_linea.dat", "Valmora_X.sim", "Valmora_X.dat"}, false},
      {{kLine, kService, "--scenario", "Y"}, {"Y_linea.dat", "Y_R 123.sim", "Y_R 123.dat"}, false},
      {{"line.txt", "svc.txt"},
       {"Lavena_Codrano2_linea.dat", "Lavena_Codrano2_ES 2718.sim", "Lavena_Codrano2_ES 2718.dat"},
       true},
      {{"line.txt", "svc.txt", "--scenario", "S", "--train", "T"}, {"S_linea.dat", "S_T.sim", "S_T.dat"}, false},
  };
  for (const Case& c : cases) {
    // The third argument is added to the trace because several cases share their first argument,
    // for example `line.txt` with and without `--scenario`.
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 2 ? c.args[2] : ""));
    // `out` is emptied before each case, so only this case's files are listed.
    fs::remove_all(s / "out");
    std::vector<std::string> args = {"compile"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--dir", "out"});
    const Result r = s.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(s / "out")) written.push_back(e.path().filename().string());
    // `directory_iterator` gives no set order, so both lists are sorted before they are compared.
    std::sort(written.begin(), written.end());
    std::vector<std::string> expected = c.files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
    // A note is expected only where both names came from the defaults. With `--scenario` and
    // `--train` both given, none appears.
    EXPECT_EQ(r.err.find("note: ") != std::string::npos, c.note) << r.err;
    if (c.note) {
      EXPECT_NE(r.err.find("\"Lavena_Codrano2\", train \"ES 2718\""), std::string::npos) << r.err;
    }
  }
}

TEST(NamesFromFiles, ViewAndDiffOfAFolderWithTwoScenariosKeepTheDefaults) {
  Scratch s;
  ASSERT_EQ(s.run({"new", "Valmora"}).status, 0);
  // Two compiles into one folder with trains A and B leave two scenarios side by side.
  ASSERT_EQ(s.run({"compile", "Valmora_linea.txt", "Valmora_ES 2718-.txt", "--dir", "two", "--train", "A"}).status, 0);
  ASSERT_EQ(s.run({"compile", "Valmora_linea.txt", "Valmora_ES 2718-.txt", "--dir", "two", "--train", "B"}).status, 0);
  // Two scenarios: the default names, which are not there.
  EXPECT_EQ(s.run({"view", "--compiled", "two"}).status, 2);
  // Named, the one asked for.
  const Result named = s.run({"view", "--compiled", "two", "--train", "B"});
  EXPECT_EQ(named.status, 0) << named.err;
  // Asked by train, `view --compiled` writes "Valmora_B.html" into the current folder.
  EXPECT_TRUE(fs::exists(s / "Valmora_B.html"));
}

TEST(CommandLine, AnUnknownCommandGetsTheNearestAndTheUsage) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // The first four are misspellings that get a suggestion. For "frobnicate" the message must end
  // right after "is not a command", so no suggestion follows it. Surplus arguments are named in
  // order, each quoted.
  const Case cases[] = {
      {{"compil", "a", "b"}, "\"compil\" is not a command; did you mean \"compile\"?"},
      {{"chek"}, "did you mean \"check\"?"},
      {{"veiw"}, "did you mean \"view\"?"},
      {{"isnpect"}, "did you mean \"inspect\"?"},
      {{"frobnicate"}, "\"frobnicate\" is not a command\n"},
      {{"compile", "a", "b", "c", "d"}, "unexpected arguments \"c\" \"d\""},
      {{"export", "x", "y", "z"}, "unexpected arguments \"x\" \"y\" \"z\""},
  };
  Scratch s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Result r = s.run(c.args);
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: "), std::string::npos) << r.err;
  }
}

TEST(CommandLine, DirIsMadeWithItsParentsForEveryCommandThatWrites) {
  Scratch s;
  ASSERT_EQ(s.run({"new", "V"}).status, 0);
  struct Case {
    std::vector<std::string> args;
    const char* file;
  };
  // With no command before `--dir`, the built-in scenario is written. Each case nests its folder
  // one level below a new parent, and `view` makes the `--svg` folder separately from the page
  // folder.
  const Case cases[] = {
      {{"--dir", "run/x"}, "run/x/Lavena_Codrano2_ES 2718.sim"},
      {{"export", "--dir", "exp/x"}, "exp/x/Lavena_Codrano2_linea.txt"},
      {{"compile", "V_linea.txt", "V_ES 2718-.txt", "--dir", "cmp/x"}, "cmp/x/V_ES 2718.dat"},
      {{"view", "V_linea.txt", "V_ES 2718-.txt", "--dir", "page/x", "--svg", "svg/x"}, "svg/x/V_ES 2718_plan.svg"},
      {{"view", "V_linea.txt", "V_ES 2718-.txt", "--dir", "page/y"}, "page/y/V_ES 2718.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Result r = s.run(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(s / c.file));
  }
  // A folder that cannot be made: a file stands in its way.
  spit(s / "plain", "");
  const Result r = s.run({"compile", "V_linea.txt", "V_ES 2718-.txt", "--dir", "plain/x"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("plain/x"), std::string::npos) << r.err;
}

TEST(Encoding, AUtf8SourceIsWarnedWithWhatTheCompiledTextHolds) {
  Scratch s;
  ASSERT_EQ(s.run({"new", "V"}).status, 0);
  std::string service = slurp(s / "V_ES 2718-.txt");
  const size_t at = service.find("COLLE ALTO");
  ASSERT_NE(at, std::string::npos);
  // Ten bytes of "COLLE ALTO" are replaced by the six UTF-8 bytes of "CÒLLE".
  service.replace(at, 10, "C\xC3\x92LLE");  // "CÒLLE" in UTF-8
  spit(s / "V_ES 2718-.txt", service);
  const Result r = s.run({"check", "V_linea.txt", "V_ES 2718-.txt"});
  // The encoding warning still leaves `check` with status 0.
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("V_ES 2718-.txt:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[-Wencoding]"), std::string::npos) << r.err;
  // The report's messages are UTF-8: "CÒLLE" is compiled as "CÃ’LLE".
  const Result json = s.run({"check", "V_linea.txt", "V_ES 2718-.txt", "--json"});
  EXPECT_NE(json.out.find("\"encoding\""), std::string::npos) << json.out;
  // Each byte of the UTF-8 pair C3 92 is read as a Windows-1252 character, giving "Ã" and "’". The
  // report re-encodes those in UTF-8 and escapes the quotes for JSON.
  EXPECT_NE(json.out.find("\\\"C\xC3\x92LLE\\\" is compiled as \\\"C\xC3\x83\xE2\x80\x99LLE\\\""), std::string::npos)
      << json.out;
  EXPECT_EQ(s.run({"check", "V_linea.txt", "V_ES 2718-.txt", "-Wno-encoding"}).err, "");
  // The same name in Windows-1252 is what the author meant: no warning.
  service.replace(at, 6, "C\xD2LLE");
  spit(s / "V_ES 2718-.txt", service);
  EXPECT_EQ(s.run({"check", "V_linea.txt", "V_ES 2718-.txt", "-Wall"}).err, "");
}

// The texts the built-in run and export write, pinned by their sizes and
// FNV-1a digests: the writers hand their bytes to one file writer, and no
// byte may move.
TEST(BuiltInTexts, ExportWritesTheSameBytesAsEver) {
  const auto fnv1a = [](const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    // Each byte is XORed in and then multiplied, which is the FNV-1a order. The product wraps
    // modulo 2^64 in `uint64_t`.
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
    return h;
  };
  struct Case {
    const char* file;
    size_t size;
    uint64_t digest;
  };
  const Case cases[] = {
      {"Lavena_Codrano2_linea.txt", 6154, 0x352f5dcffbcdbdedull},
      {"Lavena_Codrano2_ES 2718-.txt", 10361, 0xf515492f71963c8full},
      {"Lavena_Codrano2_ES 2718_note.txt", 836, 0xa7c586dca378b3dcull},
      {"Lavena_Codrano2_ES 2718_rallentamenti.txt", 3294, 0xc150888d203f795full},
      {"Lavena_Codrano2_ES 2718_scheda_treno.txt", 15169, 0x79c57f75567301faull},
  };
  Scratch s;
  ASSERT_EQ(s.run({"export", "--dir", "."}).status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = slurp(s / c.file);
    // The size is checked on its own, so a byte that was added or dropped is reported apart from a
    // changed digest.
    EXPECT_EQ(bytes.size(), c.size);
    EXPECT_EQ(fnv1a(bytes), c.digest);
  }
}

}  // namespace
}  // namespace compactor::e2e
