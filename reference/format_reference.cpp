// The reference of the source format: one text, written through a small
// writer as Markdown or as a manual page. Every row, value, unit, range and
// cell rule comes from the description of the language.
#include "reference/format_reference.h"

#include <string_view>

#include "compiler/language.h"

namespace compactor::reference {
namespace {

using language::CellRule;
using language::Row;
using language::Source;
using language::Value;

using language::RowId;

// A row of the language under its own key, then the rest of its line as written.
std::string keyed(RowId id, std::string_view rest) { return std::string(language::row(id).key) + std::string(rest); }

// The section header the sources put a row under.
std::string header(RowId id) { return std::string(language::row(id).section); }

// The lines a source ends with.
void close(std::vector<std::string>& lines, Source source) {
  // Appends each closing header the language gives for this source, in the order given, so a
  // scenario written here ends the way the built-in sources do.
  for (std::string_view h : language::closing_headers(source)) lines.push_back(std::string(h));
}

// The small scenario, line by line.
std::vector<std::string> small_line() {
  // The rows are built from the language's own keys and section headers, so they follow any change
  // to them. The line starting with `-` is a comment line: its key field holds a dash and is
  // dropped.
  std::vector<std::string> lines = {
      header(RowId::kLineLength),
      keyed(RowId::kLineLength, ",    15000"),
      keyed(RowId::kProgressiveOne, ",    0,    42000,    0"),
      keyed(RowId::kProgressiveTwo, ",    0,    0,    0"),
      keyed(RowId::kProgressiveThree, ",    0,    0,    0"),
      keyed(RowId::kBackgroundOne, ",    1"),
      keyed(RowId::kBackgroundTwo, ",    0"),
      keyed(RowId::kBackgroundThree, ",    0"),
      keyed(RowId::kSignalRepetition, ",    0,    14000"),
      header(RowId::kCurve),
      "- a right curve of 1000 m radius and a left one of 2500 m",
      language::curve_key(false, 4) + ",  3000,  600",
      language::curve_key(true, 3) + ",  9000,  800",
      header(RowId::kGradient),
      keyed(RowId::kGradient, ",  2000,   6"),
      keyed(RowId::kGradient, ",  6000,   -4"),
      keyed(RowId::kGradient, ",  11000,   0"),
      header(RowId::kTunnel),
      keyed(RowId::kTunnel, ",   4000,  4800,  11"),
      header(RowId::kSpeedIndicator),
      keyed(RowId::kSpeedIndicator, ",  1950,  120,  120,  120,  0,  120,  120,  120,  0"),
      header(RowId::kDirectionBoard),
      keyed(RowId::kDirectionBoard, ",  5000,   (Km 47+000)"),
  };
  // The closing headers go after every row; the reference test compiles these lines as a scenario
  // expected to give no fault and no warning under -Wall.
  close(lines, Source::kLine);
  return lines;
}

// The service half of the small scenario. Speed limit and adhesion start at position 0, because
// both are 0 until their first row. The stations stand at 0, 7500 and 14500, ascending multiples
// of 50, as the station rule asks.
std::vector<std::string> small_service() {
  std::vector<std::string> lines = {
      header(RowId::kCoaches),
      keyed(RowId::kCoaches, ",    6"),
      keyed(RowId::kBrakedMass, ",    120"),
      keyed(RowId::kSand, ",    60"),
      keyed(RowId::kClock, ",    8              0            0 "),
      header(RowId::kAdhesion),
      keyed(RowId::kAdhesion, ",   0,    100"),
      header(RowId::kSpeedLimit),
      keyed(RowId::kSpeedLimit, ",       0,   100"),
      keyed(RowId::kSpeedLimit, ",    2000,   120"),
      header(RowId::kStation),
      "- ALFA departs at 8:01 and GAMMA is reached at 8:12; BETA is passed",
      keyed(RowId::kStation, ",       0,  8,  300,  0, 0, 0,  1,1,0,  4,1,1,    1,   8, 1, 0, ALFA"),
      keyed(RowId::kStation, ",    7500, 12,  400,  0, 0, 0,  1,1,0,  2,1,1,    0,   0, 0, 0, BETA"),
      keyed(RowId::kStation, ",   14500,  2,  400,  1, 0, 0,  1,1,0,  2,1,1,    0,   8,12, 0, GAMMA"),
      header(RowId::kSlowdown),
      keyed(RowId::kSlowdown, ",  10000,    60,  200, 0,  1,  60"),
      header(RowId::kSignal),
      keyed(RowId::kSignal, ",    3000,   2, 4, 0,  0, 0,    0,  0,0,0, 0"),
      keyed(RowId::kSignal, ",   12000,   2, 4, 0,  0, 0,    0,  0,0,0, 0"),
  };
  // The closing headers of the service description follow its last row.
  close(lines, Source::kService);
  return lines;
}

// The rows of the worked examples: a key matched anywhere in its field, and
// positions and cells.
std::string speed_at_17230() { return keyed(RowId::kSpeedLimit, ",   17230,   150"); }
// The speed row's words sit inside a longer key field, which shows that a key is matched anywhere
// in its field.
std::string speed_note() { return "nota sulla " + speed_at_17230(); }
// This signal and the reduction point below share position 12000 so the text can contrast their
// cells: 12000 / 50 + 1 = 241 for the signal and 12000 / 50 = 240 for the point.
std::string signal_at_12000() { return keyed(RowId::kSignal, ",   12000,   2, 4, 0,  0, 0,    0,  0,0,0, 0"); }
std::string reduction_at_12000() { return keyed(RowId::kSpeedReductionPoint, ",  12000,  60"); }

// What both forms of the reference are written through.
class Writer {
 public:
  // write_reference makes the same sequence of calls on each writer, so the Markdown form and the
  // manual page hold the same content in the same order.
  virtual ~Writer() = default;
  virtual void title(const std::string& name, const std::string& what) = 0;
  virtual void section(const std::string& heading) = 0;
  virtual void subsection(const std::string& heading) = 0;
  // Prose; `code` spans between backquotes.
  virtual void para(const std::string& text) = 0;
  // Consecutive items form one list, and end_items closes it; para and code may also close it
  // themselves.
  virtual void item(const std::string& text) = 0;
  virtual void end_items() = 0;
  // A term and its explanation.
  virtual void term(const std::string& name, const std::string& text) = 0;
  virtual void code(const std::vector<std::string>& lines) = 0;
  // The text is built up here, and format_markdown and format_man_page return it after
  // write_reference finishes.
  std::string out;
};

class Markdown : public Writer {
 public:
  // The title and its subject go on one level-one heading, separated by a colon.
  void title(const std::string& name, const std::string& what) override {
    out += "# " + name + ": " + what + "\n";
  }
  void section(const std::string& heading) override { out += "\n## " + heading + "\n"; }
  void subsection(const std::string& heading) override { out += "\n### " + heading + "\n"; }
  // Closing the list first makes the next item open a new list with a blank line before it.
  void para(const std::string& text) override {
    end_items();
    out += "\n" + text + "\n";
  }
  // Only the first item after other text gets a blank line. For example, items a, b, c in a row
  // give "\n- a\n- b\n- c\n".
  void item(const std::string& text) override {
    if (!in_list_) out += "\n";
    in_list_ = true;
    out += "- " + text + "\n";
  }
  void end_items() override { in_list_ = false; }
  // A term is a list item with the name in bold. The reference test searches for this exact "**N.
  // name**: words" shape.
  void term(const std::string& name, const std::string& text) override {
    item("**" + name + "**: " + text);
  }
  // The lines go into a fenced block unescaped. The test reads the example rows back as the lines
  // between two fence lines.
  void code(const std::vector<std::string>& lines) override {
    end_items();
    out += "\n```\n";
    for (const std::string& l : lines) out += l + "\n";
    out += "```\n";
  }

 private:
  // Records whether a list is open, so that only the first item of a list writes the blank line
  // before it.
  bool in_list_ = false;
};

// Text for roff: backslashes, minus signs and the characters outside ASCII
// escaped, a line starting with a dot or a quote guarded; `code` in bold.
std::string roff(const std::string& text, bool inline_code = true) {
  // The text is scanned byte by byte. Each special byte or byte sequence is replaced by its roff
  // escape, and every other byte is copied unchanged.
  std::string out;
  // Tracks whether a backquote has opened bold text that is not yet closed.
  bool bold = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const std::string_view rest = std::string_view(text).substr(i);
    // Tests whether the unread text starts with s; the multi-byte characters below are recognised
    // this way.
    auto starts = [&](std::string_view s) { return rest.substr(0, s.size()) == s; };
    // When inline_code is false, backquotes are not treated as markers and are copied like any
    // other byte. Headings, term names and code lines use this.
    if (inline_code && c == '`') {
      out += bold ? "\\fR" : "\\fB";
      bold = !bold;
    } else if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (starts("‰")) {
      out += "\\[%0]";
      // The index moves past the rest of the character's bytes; the loop's own ++i then steps past
      // its last byte.
      i += std::string_view("‰").size() - 1;
    } else if (starts("→")) {
      out += "\\[->]";
      i += std::string_view("→").size() - 1;
    } else if (starts("×")) {
      out += "\\[mu]";
      i += std::string_view("×").size() - 1;
    } else if (starts("Ò")) {
      out += "\\[u00D2]";
      i += std::string_view("Ò").size() - 1;
    } else if (starts("Ã")) {
      out += "\\[u00C3]";
      i += std::string_view("Ã").size() - 1;
    } else if (starts("’")) {
      out += "\\[u2019]";
      i += std::string_view("’").size() - 1;
    } else if (starts("**")) {
      ++i;  // emphasis marks of the Markdown form
    } else {
      out += c;
    }
  }
  // An unmatched backquote would leave bold text running into the next line, so the font is reset
  // at the end.
  if (bold) out += "\\fR";
  // roff treats an output line starting with a dot or a quote as a request; a leading \& makes it
  // ordinary text.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// Every element is a complete roff request, so unlike Markdown this writer keeps no state between
// calls.
class ManPage : public Writer {
 public:
  // Writes the comment lines, the .TH header and the NAME section, then opens DESCRIPTION so the
  // opening paragraph falls under it. The name itself is written without escaping.
  void title(const std::string& name, const std::string& what) override {
    out += ".\\\" The manual page of the source format, made from the description of the\n";
    out += ".\\\" language by compactor_format_docs; read it here with: man -l docs/compactor-format.5\n";
    out += ".TH COMPACTOR-FORMAT 5 \"December 2026\" \"compactor\" \"File Formats\"\n";
    out += ".SH NAME\n" + name + " \\- " + roff(what) + "\n";
    out += ".SH DESCRIPTION\n";
  }
  // Section headings are uppercased, but only the ASCII lowercase letters, by arithmetic on the
  // byte; every other byte is left as it is.
  void section(const std::string& heading) override {
    std::string upper;
    for (char c : heading) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    out += ".SH " + roff(upper, false) + "\n";
  }
  void subsection(const std::string& heading) override { out += ".SS " + roff(heading) + "\n"; }
  void para(const std::string& text) override { out += ".PP\n" + roff(text) + "\n"; }
  // Each item is a paragraph of its own, with a bullet and a two-character indent.
  void item(const std::string& text) override { out += ".IP \\(bu 2\n" + roff(text) + "\n"; }
  // Nothing needs closing here: the next .PP, .SS or .SH request ends the indentation of the
  // items.
  void end_items() override {}
  // The name goes in bold on its own line, and the tagged paragraph indents the text beneath it.
  void term(const std::string& name, const std::string& text) override {
    out += ".TP\n.B " + roff(name, false) + "\n" + roff(text) + "\n";
  }
  // No-fill mode keeps each example line as written, with its column spacing, inside a block
  // indented by 4.
  void code(const std::vector<std::string>& lines) override {
    out += ".PP\n.RS 4\n.nf\n";
    for (const std::string& l : lines) out += roff(l, false) + "\n";
    out += ".fi\n.RE\n";
  }
};

// Backquotes make a code span in Markdown and bold text in the manual page.
std::string q(std::string_view s) { return "`" + std::string(s) + "`"; }

std::string source_name(Source s) { return s == Source::kLine ? "line description" : "service description"; }

// A unit is added only when the value has one and the range is not "any". For example, a range 0
// to 100 with unit m gets " m" appended.
std::string range_with_unit(const language::Range& r, const Value& v) {
  std::string out = language::range_text(r);
  if (!v.unit.empty() && out != "any") out += " " + std::string(v.unit);
  return out;
}

// One value, as a term: its number, short name, words, unit, ranges, cell, storage, meaning.
void write_value(Writer& w, size_t index, const Value& v) {
  // Values are numbered from 1 with index + 1, and the test builds the same "N. name" label to
  // find each one.
  std::string name = std::to_string(index + 1) + ". " + std::string(v.name);
  std::string text = std::string(v.words);
  if (!v.unit.empty()) text += ", in " + std::string(v.unit);
  text += ". ";
  // A text value is described by its byte limit (kept.max) and its sensible length in characters;
  // a number is described by its field and its two ranges.
  if (v.text()) {
    text += "A text up to the next comma or the line's end, at most " + std::to_string(v.kept.max) +
            " bytes; sensibly " + std::to_string(v.sensible.min) + " to " + std::to_string(v.sensible.max) +
            " characters. ";
  } else {
    const std::string kept = range_with_unit(v.kept, v);
    // A kept range of "any" is written out as "any value".
    text += "Read as " + language::field_text(v.field) + "; kept as written: " +
            (kept == "any" ? std::string("any value") : kept) + "; sensible range: " +
            range_with_unit(v.sensible, v) + ". ";
  }
  // The cell rule and its example appear only for values placed by a cell rule.
  if (v.cell != CellRule::kNone) {
    text += "Cell rule: " + std::string(language::rule_text(v.cell)) + "; " + language::cell_example(v.cell) + ". ";
  }
  text += "Stored: " + std::string(v.stored) + ".";
  // The meaning is added only when the language gives one.
  if (!v.meaning.empty()) text += " " + std::string(v.meaning);
  w.term(name, text);
}

// The subsection heading "key: summary" is what the reference test searches for in both forms.
void write_row(Writer& w, const Row& r) {
  w.subsection(std::string(r.key) + ": " + std::string(r.summary));
  std::string words;
  // Key words are joined with " and ". For example, the words a and b give "`a` and `b`".
  for (size_t i = 0; i < r.words.size(); ++i) words += (i ? " and " : "") + q(r.words[i]);
  // Rows of a general section are noted as belonging inside `[generale]`.
  w.para("In the " + source_name(r.source) + (r.general ? ", inside its `[generale]` section" : "") +
         " (the built-in sources put it under " + q(r.section) + "). The key field must hold " + words +
         ": " + std::string(r.match) + ". " + std::string(r.description) + " " + std::string(r.needed));
  w.code({std::string(r.example)});
  for (size_t v = 0; v < r.values.size(); ++v) write_value(w, v, r.values[v]);
  // Closes the list of value terms so the next row's paragraph does not continue it.
  w.end_items();
}

// The order of the calls here is the order of the reference; both forms share it.
void write_reference(Writer& w) {
  w.title("compactor-format", "the two source files of a scenario");
  w.para("A scenario is written as two text files: the line description (the railway line: its length, "
         "kilometre posts, curves, gradients, tunnels, speed indicators and direction boards) and the "
         "service description (one train over it: coaches, braking, clock, adhesion, speed limits, "
         "stations and their timetable, slowdowns and signals). `compactor compile LINE SERVICE` turns them "
         "into the three compiled files the simulator loads. This page is made from the compiler's own "
         "description of the language, so it names every key the compiler takes and every value of each.");

  w.section("Files and names");
  w.para("The line description is conventionally named `SCENARIO_linea.txt`, the service description "
         "`SCENARIO_TRAIN-.txt`; the built-in scenario's are `Lavena_Codrano2_linea.txt` and "
         "`Lavena_Codrano2_ES 2718-.txt` (the blank of the train name stays). `compactor export` writes "
         "them. The compiled files are named by the scenario and train names (`--scenario`, `--train`): "
         "`SCENARIO_linea.dat`, `SCENARIO_TRAIN.sim` and `SCENARIO_TRAIN.dat`.");

  w.section("Encoding and lines");
  w.para("The sources are read as Windows-1252 bytes: each byte is one character, and texts (station "
         "names, board texts) go into the compiled files byte for byte. Write them in Windows-1252 or in "
         "plain ASCII. A file saved as UTF-8 keeps its ASCII as it is, but a letter outside ASCII takes "
         "two bytes there, which the simulator shows as two characters: a UTF-8 `CÒLLE` becomes `CÃ’LLE` "
         "in the compiled table.");
  w.para("A line ends at CR LF or at a lone LF; the built-in sources end every line with CR LF, the last "
         "one too. Blanks are spaces and tabs.");

  w.section("Fields, rows and comments");
  w.para("The compiler reads a source as a stream of fields. A field runs to the next comma or the line's "
         "end; blanks before and after it are dropped. A row is a key field followed by its values: "
         "numbers (an optional sign and digits) or, for the last value of direction boards and "
         "stations, a text that runs to the line's end and holds no comma. A number also ends at a blank, "
         "which is how the clock row holds its three numbers apart by blanks.");
  w.para("Each row reads exactly as many values as its key takes, wherever they stand: a row with a value "
         "too few takes the next line's first field (warning `row-shape`), and a value too many is read as "
         "the next key field. A number that its field cannot hold, or text where a number belongs, stops "
         "the compile with error 25.");
  w.para("A key field that holds a `-` anywhere is a comment: it is dropped and the next field read in its "
         "place (up to ten in a row in the line description's general section, two elsewhere). A comment "
         "is therefore best a line of its own that starts with `-` and holds no comma; lines of dashes "
         "separate sections.");

  w.section("How a key is matched");
  w.para("A row is recognised by words anywhere inside its key field, not by the whole field: the compiler "
         "tests every key field for every row's words, in any case for most rows, and takes the row whose "
         "words it holds. So `nota sulla velocita` is a speed row, and `VELOCITA` is one too. The words of "
         "the progressives, backgrounds and signal repetition are looked for in lower case only "
         "(`Progressiva chilometrica uno` is not a progressive). A key field that holds the words of two "
         "rows sets off both, each reading its own values (warning `multi-key`); one that holds none is "
         "passed over, and its values are then read as key fields (warning `unknown-key`, or `dropped-row` "
         "when it lies within two edits of a key word). Each row below names its words.");
  // Both rows are worked examples of matching a key anywhere in its field.
  w.code({speed_at_17230(), speed_note()});

  w.section("Sections");
  w.para("A section starts with a header line, a word in square brackets. Only `[generale]` is looked for: "
         "nothing before it is read. The other headers are decorative, with one exception: in the line "
         "description the first header after `[generale]` ends the general section, so the line's general "
         "rows stand before it and its other rows after it. In the service description every row may stand "
         "anywhere after `[generale]`. The built-in sources use these headers:");
  // The headers come from the language's list of sections, each with the source it belongs to.
  for (const language::Section& s : language::sections()) {
    w.term(std::string(s.header) + " (" + source_name(s.source) + ")",
           std::string(s.holds) + ". " + std::string(s.effect));
  }
  // Ends the list of terms before the next section.
  w.end_items();

  w.section("Positions and cells");
  w.para("Positions are whole metres along the line from its start. The compiler keeps the line as a "
         "track of cells of 50 m: cell i begins at metre 50 × i. A position p maps to a cell by one of "
         "three rules, rounding to the nearest whole number with halves to the even neighbour:");
  // Each rounding rule is a separate term, one per way a position maps to a cell.
  w.term("round(p / 50)", "speed reduction points and the first cell of a tunnel stand where they are "
                          "written; gradients, speed limits and adhesion hold from that cell on.");
  w.term("round(p / 50 + 1)", "signals, speed indicators, direction boards and slowdowns stand in the cell "
                              "after the one their position falls in.");
  w.term("round(p / 50 - 1)", "a tunnel's end: its last cell.");
  w.end_items();
  w.para("A worked example. A signal written at 12000 m goes to cell round(12000 / 50 + 1) = 241, which "
         "starts at 12050 m; a speed reduction point written at 12000 m goes to cell round(12000 / 50) = "
         "240, which starts at 12000 m, where it is written:");
  // These rows show the cells 241 and 240 worked out in the paragraph above.
  w.code({signal_at_12000(), reduction_at_12000()});
  w.para("A position off the 50 m grid is rounded (warning `off-grid`, under `-Wall`). At 17230 m: a "
         "signal goes to cell round(344.6 + 1) = 346 (17300 m), a speed limit holds from cell "
         "round(344.6) = 345 (17250 m), a tunnel ending there ends with cell round(344.6 - 1) = 344. Halves "
         "go to the even cell: a signal at 1025 m goes to cell round(20.5 + 1) = round(21.5) = 22, one at 1075 m to cell "
         "round(21.5 + 1) = round(22.5) = 22 as well. A station's position must be a multiple of 50.");
  w.para("The track runs 7000 m past the line's end: a line of length L has cells 0 to round((L + 7000) / "
         "50). A row's position p must keep p + 100 at or before the last cell's start (a station's p + "
         "800), else error 15 ends the reading of that file. The last gradient, speed limit and adhesion hold to "
         "the end of the track.");
  w.para("A point feature (signal, speed indicator, direction board, slowdown, speed reduction point) needs "
         "a free cell, one of plain track or a tunnel marker; a cell taken already stops the compile with "
         "that feature's error. A station point is the exception: it takes its cell whatever stood there "
         "(warning `overwritten`).");
  w.para("Stations: the platform follows from position, type and length; the station point stands in the "
         "platform's last cell, round(end / 50 - 1), with approach codes in the four cells before it. "
         "Types 5 and 6 get a station point but no approach codes. Types 25 and above, like the built-in "
         "halts of type 28, get a platform but place no station point and no approach codes.");

  w.section("Order of rows");
  w.para("Gradients, speed limits and adhesion fill the track from one row's cell to the next, so the rows "
         "of each kind must come in ascending order of position (warning `unordered`); curves too, as the "
         "plan is drawn forward. Stations must come in order along the line, each platform starting at "
         "least 350 m after the previous one ends (error 22); the first station fills table entry 1. "
         "Signals should come in order, as their approach codes overwrite each other in row order. Rows "
         "of different kinds may mix in any order, except that a point feature written later meets the "
         "cells taken before it.");

  w.section("What a scenario needs");
  // The length row's key comes from the language, so the text stays in step with the compiler.
  w.para("The line description needs `[generale]` (else error 102) and a `" +
         std::string(language::row(RowId::kLineLength).key) +
         "` row in its general section (else nothing is placed). The service description needs `[generale]`: without "
         "it nothing of it is read. Every other row is optional, but a service wants a speed limit and an "
         "adhesion row at position 0, since both are 0 up to their first row, and stations for a "
         "timetable. The smallest useful scenario is a line and a service like these two, which compile "
         "without a fault or a warning under `-Wall`:");
  // The same lines that small_line_description returns, shown here without the CR LF endings.
  w.code(small_line());
  w.code(small_service());

  w.section("Rows of the line description");
  // Each loop passes over all rows in the language's order and keeps only those of one source.
  for (const Row& r : language::rows()) {
    if (r.source == Source::kLine) write_row(w, r);
  }
  w.section("Rows of the service description");
  for (const Row& r : language::rows()) {
    if (r.source == Source::kService) write_row(w, r);
  }

  w.section("Ranges");
  w.para("Each value above gives three ranges: what the reader accepts (a field of 32, 16 or 8 bits; "
         "outside it the compile stops with error 25), what the compiled files keep as written (outside "
         "it a value is cut to its low bits, warning `truncated`, or refused with the error named), and the "
         "sensible range a real scenario keeps to. Where the meaning belongs to the simulator the sensible "
         "range is the kept one, unless the packing of the value asks for less.");

  w.section("See also");
  w.para("`compactor(1)`; `compactor export` writes the built-in sources, `compactor check` reads a "
         "scenario and names every fault and warning, `compactor fmt` lays rows out in the built-in "
         "columns.");
}

}  // namespace

// Each call writes the whole reference into a fresh writer, so the result depends only on the
// language description.
std::string format_markdown() {
  Markdown w;
  write_reference(w);
  return w.out;
}

// The same content as format_markdown, passed through the roff writer.
std::string format_man_page() {
  ManPage w;
  write_reference(w);
  return w.out;
}

// Each language row's example comes first, marked with its source and general flag. The four
// worked-example rows follow, all marked as non-general service rows.
std::vector<ExampleRow> example_rows() {
  std::vector<ExampleRow> out;
  for (const Row& r : language::rows()) {
    out.push_back({r.source == Source::kLine, r.general, std::string(r.example)});
  }
  // The reference test compiles each of these rows inside a small scenario and expects no fault.
  for (const std::string& row : {speed_at_17230(), speed_note(), signal_at_12000(), reduction_at_12000()}) {
    out.push_back({false, false, row});
  }
  return out;
}

// Every line, the last one too, ends with CR LF, as the reference says the built-in sources do.
std::string small_line_description() {
  std::string out;
  for (const std::string& l : small_line()) out += l + "\r\n";
  return out;
}

// Built the same way as the line description, with CR LF after each line.
std::string small_service_description() {
  std::string out;
  for (const std::string& l : small_service()) out += l + "\r\n";
  return out;
}

}  // namespace compactor::reference
