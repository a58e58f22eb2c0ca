// The reference against the compiler: every example row it shows compiles in
// a small scenario without a fault, the small scenario it shows compiles
// without a fault or a warning under -Wall, both forms name every key and
// value of the language, and the manual page holds nothing roff would misread.
#include "reference/format_reference.h"

#include <gtest/gtest.h>

#include "compiler/compiler.h"
#include "compiler/language.h"

namespace compactor {
namespace {

struct Result {
  Scenario s;
  std::vector<Diagnostic> diagnostics;
  std::vector<Warning> warnings;
  std::string describe() const {
    std::string out;
    for (const Diagnostic& d : diagnostics) out += "E" + std::to_string(d.code) + " " + d.message + "\n";
    for (const Warning& w : warnings) out += w.name + ": " + w.message + "\n";
    return out;
  }
};

Result compile(const std::string& line, const std::string& service, WarningSet enabled) {
  Result r;
  r.s.keep_path = 1;
  r.s.reset_table();
  Sources sources;
  sources.line = SourceText{"line.txt", line};
  sources.service = SourceText{"svc.txt", service};
  WarningSink sink;
  sink.enabled = enabled;
  memorizza_dati(r.s, sources, r.diagnostics, nullptr, &sink);
  r.warnings = std::move(sink.list);
  return r;
}

// The example rows of the Markdown form: the lines of its code blocks.
std::vector<std::string> code_lines(const std::string& md) {
  std::vector<std::string> out;
  bool in_code = false;
  size_t start = 0;
  while (start < md.size()) {
    size_t end = md.find('\n', start);
    if (end == std::string::npos) end = md.size();
    const std::string l = md.substr(start, end - start);
    if (l == "```") in_code = !in_code;
    else if (in_code) out.push_back(l);
    start = end + 1;
  }
  return out;
}

TEST(FormatReference, EveryExampleRowCompilesWithoutAFault) {
  const std::string length = "lunghezza percorso,    241000\r\n";
  const std::string service_start = "[generale]\r\nvelocita,       0,   115\r\naderenza,   0,    100\r\n";
  for (const reference::ExampleRow& row : reference::example_rows()) {
    SCOPED_TRACE(row.text);
    std::string line = "[generale]\r\n" + length, service = service_start;
    if (row.line && row.general) {
      line = row.text.rfind("lunghezza", 0) == 0 ? "[generale]\r\n" : line;
      line += row.text + "\r\n[curve]\r\n";
    } else if (row.line) {
      line += "[curve]\r\n" + row.text + "\r\n";
    } else {
      line += "[curve]\r\n";
      service += row.text + "\r\n";
    }
    const Result r = compile(line + "[fine]\r\n", service + "[fine]\r\n", WarningSet::defaults());
    EXPECT_EQ(r.s.error_code, 0) << r.describe();
    EXPECT_TRUE(r.diagnostics.empty()) << r.describe();
  }
}

TEST(FormatReference, EveryCodeLineIsAnExampleOrPartOfTheSmallScenario) {
  const std::string md = reference::format_markdown();
  const std::string scenario = reference::small_line_description() + reference::small_service_description();
  for (const std::string& l : code_lines(md)) {
    bool known = scenario.find(l + "\r\n") != std::string::npos;
    for (const reference::ExampleRow& row : reference::example_rows()) known |= row.text == l;
    EXPECT_TRUE(known) << l;
  }
}

TEST(FormatReference, TheSmallScenarioCompilesCleanUnderWall) {
  const Result r = compile(reference::small_line_description(), reference::small_service_description(),
                           WarningSet::all());
  EXPECT_EQ(r.s.error_code, 0) << r.describe();
  EXPECT_TRUE(r.diagnostics.empty()) << r.describe();
  EXPECT_TRUE(r.warnings.empty()) << r.describe();
  // Three stations, the first and last timed; a tunnel; a board.
  EXPECT_EQ(r.s.table[1].text, "ALFA");
  EXPECT_EQ(r.s.table[3].text, "GAMMA");
  EXPECT_EQ(r.s.table[3].long4, 8 * 3600 + 12 * 60);
  EXPECT_EQ(r.s.table[80].text, "(Km 47+000)");
  EXPECT_EQ(r.s.tunnel_count, 1);
}

TEST(FormatReference, BothFormsNameEveryKeyAndValue) {
  const std::string md = reference::format_markdown();
  const std::string man = reference::format_man_page();
  for (const language::Row& row : language::rows()) {
    EXPECT_NE(md.find("### " + std::string(row.key) + ": "), std::string::npos) << row.key;
    EXPECT_NE(md.find(std::string(row.example)), std::string::npos) << row.key;
    for (size_t v = 0; v < row.values.size(); ++v) {
      const std::string term = std::to_string(v + 1) + ". " + std::string(row.values[v].name);
      EXPECT_NE(md.find("**" + term + "**: " + std::string(row.values[v].words)), std::string::npos)
          << row.key << " " << term;
    }
    // Keys hold no minus sign or backslash, so they stand in the manual page as they are.
    EXPECT_NE(man.find(".SS " + std::string(row.key) + ": "), std::string::npos) << row.key;
  }
}

TEST(FormatReference, TheManualPageIsPlainRoff) {
  const std::string man = reference::format_man_page();
  EXPECT_EQ(man.rfind(".\\\"", 0), 0u);
  EXPECT_NE(man.find(".TH COMPACTOR-FORMAT 5 "), std::string::npos);
  size_t start = 0;
  while (start < man.size()) {
    size_t end = man.find('\n', start);
    if (end == std::string::npos) end = man.size();
    const std::string l = man.substr(start, end - start);
    for (unsigned char c : l) EXPECT_LT(c, 0x80) << l;
    // A line that is not a request starts with neither a dot nor a quote.
    if (!l.empty() && l[0] == '\'') ADD_FAILURE() << l;
    EXPECT_EQ(l.find("**"), std::string::npos) << l;
    EXPECT_EQ(l.find('`'), std::string::npos) << l;
    start = end + 1;
  }
}

}  // namespace
}  // namespace compactor
