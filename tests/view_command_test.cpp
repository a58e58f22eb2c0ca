// compactor view as a user runs it: the one page it writes, the two drawings
// on request, its exit status against compile's, and what it writes when the
// sources cannot be read or the model not compiled.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "compiler/test_sources.h"
#include "tests/harness.h"

namespace compactor::e2e {
namespace {

// Every test expects this single page name, written into the --dir folder or, without one, into
// the working directory.
const char* const kPage = "Lavena_Codrano2_ES 2718.html";

// Only the plain file names are kept, and they are sorted so that comparing them with a one-name
// vector does not depend on directory order; the iterator throws if the directory does not exist.
std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The items of one drawing: "kind cell" for every element of class item
// inside <svg id="NAME">, sorted. Warnings are left out: they come from the
// sources, which compiled files no longer have.
std::vector<std::string> items_of(const std::string& page, const std::string& svg) {
  std::vector<std::string> items;
  const size_t from = page.find("<svg id=\"" + svg + "\"");
  // With no drawing of that id the list is empty, so two missing drawings would compare equal; the
  // size check in the first test guards against that.
  if (from == std::string::npos) return items;
  // If no closing tag follows, to is npos and substr simply takes the rest of the page.
  const size_t to = page.find("</svg>", from);
  // The attributes must appear in exactly this order, class then data-kind then data-cell, or the
  // element is not counted.
  const std::regex item(R"re(class="item[^"]*" data-kind="([a-z-]+)" data-cell="([0-9]+)")re");
  const std::string drawing = page.substr(from, to - from);
  for (std::sregex_iterator it(drawing.begin(), drawing.end(), item), end; it != end; ++it) {
    if ((*it)[1].str() != "warning") items.push_back((*it)[1].str() + " " + (*it)[2].str());
  }
  // Sorting makes the comparison ignore the order in which the items are drawn.
  std::sort(items.begin(), items.end());
  return items;
}

TEST(ViewCommand, CompiledFilesDrawTheSameItemsWithoutSourceRows) {
  Scratch s;
  for (const char* d : {"run", "src", "from_sources", "from_files"}) fs::create_directory(s / d);
  // A run with no command writes the compiled files into run; the --compiled view below reads
  // them, and the next test truncates one of them.
  ASSERT_EQ(s.run({"--dir", "run"}).status, 0);
  ASSERT_EQ(s.run({"export", "--dir", "src"}).status, 0);
  const Result viewed = s.run({"view", "src/Lavena_Codrano2_linea.txt", "src/Lavena_Codrano2_ES 2718-.txt",
                               "--dir", "from_sources"});
  EXPECT_EQ(viewed.status, 0) << viewed.err;
  const Result drawn = s.run({"view", "--compiled", "run", "--dir", "from_files"});
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  // Nothing is printed to stderr from compiled files, since the warnings and diagnostics come only
  // from the sources.
  EXPECT_EQ(drawn.err, "");
  EXPECT_EQ(files_in(s / "from_files"), std::vector<std::string>{kPage});
  const std::string a = slurp(s / "from_sources" / kPage);
  const std::string b = slurp(s / "from_files" / kPage);
  for (const char* svg : {"profile", "plan"}) {
    SCOPED_TRACE(svg);
    const std::vector<std::string> items = items_of(b, svg);
    EXPECT_GT(items.size(), 200u);
    EXPECT_EQ(items_of(a, svg), items);
  }
  // Only the page drawn from sources links items back to source rows.
  EXPECT_NE(a.find("data-source="), std::string::npos);
  EXPECT_EQ(b.find("data-source="), std::string::npos);
}

TEST(ViewCommand, CompiledFilesThatCannotBeReadStopWithTwo) {
  Scratch s;
  fs::create_directory(s / "run");
  ASSERT_EQ(s.run({"--dir", "run"}).status, 0);
  // Cutting the compiled track file to this length makes it unreadable, and the error must name
  // it.
  fs::resize_file(s / "run" / "Lavena_Codrano2_ES 2718.dat", 74414);
  const Result r = s.run({"view", "--compiled", "run"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("run/Lavena_Codrano2_ES 2718.dat: not a compiled track file: "), std::string::npos) << r.err;
  // A failed view leaves no page behind in the working directory.
  EXPECT_FALSE(fs::exists(s / kPage));
  // --compiled with source files, --compiled with a warning flag, and a single source file are
  // each usage errors, with exit status 64.
  const struct {
    std::vector<std::string> args;
  } usage[] = {{{"view", "--compiled", "run", "a.txt", "b.txt"}}, {{"view", "--compiled", "run", "-Wall"}}, {{"view", "a.txt"}}};
  for (const auto& u : usage) EXPECT_EQ(s.run(u.args).status, 64) << u.args.back();
}

TEST(ViewCommand, WritesOnlyThePageWithCompilesExitStatus) {
  struct Case {
    const char* name;
    std::string service_rows;
    std::vector<std::string> flags;
    int status;
    bool warns;
  };
  const std::string signal = "segnale,   9950,   2, 4, 1,  1, 0,    2,  2,1,1, 0\r\n";
  const std::string misspelt = "segnalle,   19950,   2, 4, 1,  1, 0,    2,  2,1,1, 0\r\n";
  const Case cases[] = {
      {"clean", signal, {}, 0, false},
      {"a fault", signal + "segnale,   9960,   2, 4, 1,  1, 0,    2,  2,1,1, 0\r\n", {}, 1, false},
      {"a warning", signal + misspelt, {}, 0, true},
      {"a warning under -Werror", signal + misspelt, {"-Werror"}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    fs::create_directory(s / "in");
    spit(s / "in" / "line.txt", testing::line_text(""));
    spit(s / "in" / "svc.txt", testing::service_text(c.service_rows));
    fs::create_directory(s / "compiled");
    std::vector<std::string> compile = {"compile", "in/line.txt", "in/svc.txt", "--dir", "compiled"};
    std::vector<std::string> view = {"view", "in/line.txt", "in/svc.txt", "--dir", "page"};
    // Both commands get the same flags, so their statuses and diagnostics can be compared
    // directly.
    compile.insert(compile.end(), c.flags.begin(), c.flags.end());
    view.insert(view.end(), c.flags.begin(), c.flags.end());
    const Result compiled = s.run(compile);
    fs::create_directory(s / "page");
    const Result viewed = s.run(view);
    EXPECT_EQ(viewed.status, c.status) << viewed.err;
    EXPECT_EQ(viewed.status, compiled.status);
    EXPECT_EQ(viewed.err, without_names_note(compiled.err));  // the same diagnostics
    // The page is written even when the status is 1.
    EXPECT_EQ(files_in(s / "page"), std::vector<std::string>{kPage});
    const std::string page = slurp(s / "page" / kPage);
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    // Items drawn from the service carry their file and row; row 2 is expected on every case.
    EXPECT_NE(page.find("data-source=\"in/svc.txt:2\""), std::string::npos);
    // A warning is drawn on the cell of the row before it that placed one.
    EXPECT_EQ(page.find("data-kind=\"warning\" data-cell=\"200\"") != std::string::npos, c.warns);
  }
}

TEST(ViewCommand, SvgWritesTheTwoDrawingsAndJsonNamesEveryFile) {
  Scratch s;
  spit(s / "line.txt", testing::line_text(""));
  spit(s / "svc.txt", testing::service_text(""));
  // The second argument is put before the command, so pics exists before view writes into it.
  const Result r = s.run({"view", "line.txt", "svc.txt", "--svg", "pics", "--json"}, "mkdir pics && ");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string plan = slurp(s / "pics" / "Lavena_Codrano2_ES 2718_plan.svg");
  const std::string profile = slurp(s / "pics" / "Lavena_Codrano2_ES 2718_profile.svg");
  EXPECT_EQ(plan.rfind("<?xml", 0), 0u);
  EXPECT_NE(plan.find("<svg id=\"plan\" xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  EXPECT_NE(profile.find("<svg id=\"profile\" xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  // The --json report lists the page first, then the plan and profile drawings.
  EXPECT_NE(r.out.find("\"written\": [\"Lavena_Codrano2_ES 2718.html\", \"Lavena_Codrano2_ES 2718_plan.svg\", "
                       "\"Lavena_Codrano2_ES 2718_profile.svg\"]"),
            std::string::npos)
      << r.out;
}

TEST(ViewCommand, UnreadableSourcesWriteNothingAndAnUncompiledModelStillGetsItsPage) {
  {
    Scratch s;
    const Result r = s.run({"view", "missing.txt", "svc.txt"});
    EXPECT_EQ(r.status, 2);
    // With the line file missing, nothing at all is written into the scratch directory.
    EXPECT_TRUE(files_in(s.dir()).empty());
  }
  {
    // No "[generale]": the track is never sized, compile stops with 2.
    Scratch s;
    spit(s / "line.txt", "[curve]\r\n");
    spit(s / "svc.txt", testing::service_text(""));
    const Result r = s.run({"view", "line.txt", "svc.txt"});
    EXPECT_EQ(r.status, 2);
    // Even when compile stops, a page is still written, and it shows the error number.
    const std::string page = slurp(s / kPage);
    EXPECT_NE(page.find("error 102"), std::string::npos);
  }
}

}  // namespace
}  // namespace compactor::e2e
