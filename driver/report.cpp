/*
 * Turns faults and warnings into three outputs: GCC-style terminal text with a place, an excerpt
 * with a caret, notes and help; the JSON run report; and a SARIF 2.1.0 log. The text path builds
 * each entry with place, excerpt_lines, format_notes and format_help, and format_diagnostics then
 * orders the entries by source file and line. The JSON and SARIF paths convert messages, help and
 * snippets from the sources' Windows-1252 to UTF-8 but leave file names unconverted. The SARIF
 * path first brings faults and warnings into one result shape and builds its rule table from that.
 */
#include "driver/report.h"

#include <algorithm>

#include <cstdio>

#include "documents/windows1252.h"
#include "driver/version.h"
#include "driver/json_text.h"

namespace compactor {
namespace {

// True only for a non-empty string of ASCII digits; it decides whether a fatal reason goes into
// the JSON as a number.
bool is_number(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// GCC's colours: the place bold, "error" red, "warning" magenta, "note"
// cyan, the caret green; each span ends by resetting every attribute.
constexpr const char* kBold = "\033[01m\033[K";
constexpr const char* kRed = "\033[01;31m\033[K";
constexpr const char* kMagenta = "\033[01;35m\033[K";
constexpr const char* kCyan = "\033[01;36m\033[K";
constexpr const char* kGreen = "\033[01;32m\033[K";
constexpr const char* kReset = "\033[m\033[K";

// `text` in `colour` when colours are on.
std::string paint(const std::string& text, const char* colour, bool on) {
  // With colours off the text comes back unchanged, so no escape bytes reach a pipe or a file.
  return on ? colour + text + kReset : text;
}

// FILE:LINE:COL: as far as each is known.
std::string place(const std::string& file, int line, int column, bool colour) {
  // An empty file name gives nothing even when the line is known, and a line of 0 drops the column
  // too. For example ("a.txt", 12, 0) gives "a.txt:12: ".
  if (file.empty()) return "";
  std::string out = file;
  if (line > 0) {
    out += ":" + std::to_string(line);
    if (column > 0) out += ":" + std::to_string(column);
  }
  return paint(out + ":", kBold, colour) + " ";
}

// The source line, indented, and a caret under its field (tabs kept, so the
// caret lines up however the terminal shows them).
std::string excerpt_lines(const std::string& source_line, int caret, bool colour) {
  // The caret is a 0-based byte index that stops at the line's length. Each earlier byte becomes a
  // space, or a tab where the source has one, so "\tAB" with caret 2 puts the caret under B.
  if (source_line.empty()) return "";
  std::string out = "    " + source_line + "\n    ";
  for (int i = 0; i < caret && i < static_cast<int>(source_line.size()); ++i) {
    out += source_line[static_cast<size_t>(i)] == '\t' ? '\t' : ' ';
  }
  return out + paint("^", kGreen, colour) + "\n";
}

// A note without a line gets no excerpt, and one without a file starts directly with "note:".
std::string format_notes(const std::vector<Note>& notes, bool colour) {
  std::string out;
  for (const Note& n : notes) {
    out += place(n.file, n.line, n.column, colour) + paint("note:", kCyan, colour) + " " + n.message + "\n";
    if (n.line > 0) out += excerpt_lines(n.excerpt.source_line, n.excerpt.caret, colour);
  }
  return out;
}

// Each help text on a line of its own, after the notes.
std::string format_help(const std::vector<std::string>& help, bool colour) {
  std::string out;
  for (const std::string& h : help) out += paint("help:", kBold, colour) + " " + h + "\n";
  return out;
}

nlohmann::ordered_json help_json(const std::vector<std::string>& help) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const std::string& h : help) out.push_back(windows1252_to_utf8(h));
  return out;
}

// Fields that are not known (empty file, line or column not above 0) are left out; the excerpt is
// never included.
nlohmann::ordered_json notes_json(const std::vector<Note>& notes) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const Note& n : notes) {
    nlohmann::ordered_json j;
    if (!n.file.empty()) j["file"] = n.file;
    if (n.line > 0) j["line"] = n.line;
    if (n.column > 0) j["column"] = n.column;
    j["message"] = windows1252_to_utf8(n.message);
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace

// Example: code 12 at position 3400 reads "error 12: MESSAGE (at 3400 m)", followed by the
// excerpt, the notes and the help.
std::string format_diagnostic(const Diagnostic& d, bool colour) {
  std::string out = place(d.file, d.line, d.column, colour);
  out += paint("error " + std::to_string(d.code) + ":", kRed, colour) + " " + d.message;
  if (d.position) out += " (at " + std::to_string(*d.position) + " m)";
  out += "\n";
  if (d.line > 0) out += excerpt_lines(d.source_line, d.caret, colour);
  return out + format_notes(d.notes, colour) + format_help(d.help, colour);
}

std::string format_warning(const Warning& w, bool colour) {
  // A warning with the error flag set shows as a red "error:" tagged -Werror=NAME; any other shows
  // as a magenta "warning:" tagged -WNAME.
  const char* hue = w.error ? kRed : kMagenta;
  std::string out = place(w.file, w.line, w.column, colour);
  out += paint(w.error ? "error:" : "warning:", hue, colour) + " " + w.message + " [" +
         paint((w.error ? "-Werror=" : "-W") + w.name, hue, colour) + "]\n";
  if (w.line > 0) out += excerpt_lines(w.excerpt.source_line, w.excerpt.caret, colour);
  return out + format_notes(w.notes, colour) + format_help(w.help, colour);
}

// Every fault counts as an error, and so does every warning with the error flag. For example 2
// faults plus one error warning and one plain warning give "3 errors, 1 warning"; none at all
// gives "".
std::string summary_line(const std::vector<Diagnostic>& diagnostics, const std::vector<Warning>& warnings) {
  size_t errors = diagnostics.size(), plain = 0;
  for (const Warning& w : warnings) (w.error ? errors : plain) += 1;
  auto counted = [](size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  if (errors == 0 && plain == 0) return "";
  if (plain == 0) return counted(errors, "error", "errors") + "\n";
  if (errors == 0) return counted(plain, "warning", "warnings") + "\n";
  return counted(errors, "error", "errors") + ", " + counted(plain, "warning", "warnings") + "\n";
}

// error_code, error_position, diagnostics and written are always present. The warnings key appears
// only when the report holds a warnings list, and each warning always carries file, line, column
// and notes, even when they are empty or zero.
nlohmann::ordered_json to_json(const RunReport& r) {
  nlohmann::ordered_json out;
  out["error_code"] = r.error_code;
  out["error_position"] = r.error_position;
  nlohmann::ordered_json diagnostics = nlohmann::ordered_json::array();
  for (const Diagnostic& d : r.diagnostics) {
    nlohmann::ordered_json j;
    j["code"] = d.code;
    if (d.position) j["position"] = *d.position;
    // File names pass through as the platform gives them; the messages quote
    // the sources' Windows-1252 bytes.
    if (!d.file.empty()) j["file"] = d.file;
    if (d.line > 0) j["line"] = d.line;
    if (d.column > 0) j["column"] = d.column;
    j["message"] = windows1252_to_utf8(d.message);
    if (!d.notes.empty()) j["notes"] = notes_json(d.notes);
    if (!d.help.empty()) j["help"] = help_json(d.help);
    diagnostics.push_back(std::move(j));
  }
  out["diagnostics"] = std::move(diagnostics);
  if (r.warnings) {
    nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
    for (const Warning& w : *r.warnings) {
      nlohmann::ordered_json j;
      j["name"] = w.name;
      j["file"] = w.file;
      j["line"] = w.line;
      j["column"] = w.column;
      j["message"] = windows1252_to_utf8(w.message);
      j["notes"] = notes_json(w.notes);
      if (!w.help.empty()) j["help"] = help_json(w.help);
      warnings.push_back(std::move(j));
    }
    out["warnings"] = std::move(warnings);
  }
  if (r.fatal) {
    // A fatal reason of all digits such as "3" becomes the number 3; any other text stays a
    // string.
    if (is_number(*r.fatal)) out["fatal"] = std::stoi(*r.fatal);
    else out["fatal"] = *r.fatal;
  }
  out["written"] = r.written;
  if (r.not_shown > 0) out["not_shown"] = r.not_shown;
  return out;
}

// Nothing when nothing was held back; otherwise singular or plural wording by the count.
std::string format_not_shown(size_t not_shown) {
  if (not_shown == 0) return "";
  return "compactor: and " + std::to_string(not_shown) + " more " +
         (not_shown == 1 ? "fault or warning" : "faults and warnings") +
         " not shown (--max-diagnostics N keeps N of each name, 0 all)\n";
}

std::string format_json(const RunReport& r) { return dump_spaced(to_json(r)) + "\n"; }

namespace {

// A file name as a SARIF artifact URI: relative names stay relative, with
// every byte outside the unreserved characters and "/" percent-encoded.
std::string artifact_uri(const std::string& file) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = !file.empty() && file[0] == '/' ? "file://" : "";
  for (char c : file) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~' || c == '/') {
      out += c;
    } else if (c == '\\') {
      out += '/';
    } else {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    }
  }
  return out;
}

nlohmann::ordered_json physical_location(const std::string& file, int line, int column,
                                         const std::string& source_line) {
  nlohmann::ordered_json loc;
  loc["artifactLocation"]["uri"] = artifact_uri(file);
  // The region appears only for a known line, and startColumn only for a known column.
  if (line > 0) {
    nlohmann::ordered_json region;
    region["startLine"] = line;
    if (column > 0) region["startColumn"] = column;
    if (!source_line.empty()) region["snippet"]["text"] = windows1252_to_utf8(source_line);
    loc["region"] = std::move(region);
  }
  return loc;
}

// One shape for faults and warnings. The notes and help pointers point into the caller's vectors,
// so they are valid only while to_sarif runs.
struct SarifResult {
  std::string rule;
  const char* level;
  std::string message;
  std::string file;
  int line;
  int column;
  std::string source_line;
  const std::vector<Note>* notes;
  const std::vector<std::string>* help;
};

}  // namespace

nlohmann::ordered_json to_sarif(const std::vector<Diagnostic>& diagnostics,
                                const std::vector<Warning>& warnings, size_t not_shown) {
  std::vector<SarifResult> results;
  for (const Diagnostic& d : diagnostics) {
    std::string message = d.message;
    if (d.position) message += " (at " + std::to_string(*d.position) + " m)";
    // A fault's rule id is "E" followed by its code, and its message carries the position as the
    // text output does.
    results.push_back({"E" + std::to_string(d.code), "error", message, d.file, d.line, d.column,
                       d.source_line, &d.notes, &d.help});
  }
  for (const Warning& w : warnings) {
    results.push_back({w.name, w.error ? "error" : "warning", w.message, w.file, w.line, w.column,
                       w.excerpt.source_line, &w.notes, &w.help});
  }

  nlohmann::ordered_json rules = nlohmann::ordered_json::array();
  std::vector<std::string> rule_ids;
  // A linear search, so rules are listed in the order first used and ruleIndex is the position in
  // that list. An id starting with 'E' is read as a fault code, and its description is
  // error_message of the number after the 'E'.
  auto rule_index = [&](const SarifResult& r) {
    for (size_t i = 0; i < rule_ids.size(); ++i) {
      if (rule_ids[i] == r.rule) return i;
    }
    nlohmann::ordered_json rule;
    rule["id"] = r.rule;
    if (r.rule[0] == 'E') {
      rule["shortDescription"]["text"] = error_message(std::stoi(r.rule.substr(1)));
    } else {
      rule["shortDescription"]["text"] = "warning -W" + r.rule;
    }
    // A warning's rule is a warning whatever -Werror made of this result.
    rule["defaultConfiguration"]["level"] = r.rule[0] == 'E' ? "error" : "warning";
    rules.push_back(std::move(rule));
    rule_ids.push_back(r.rule);
    return rule_ids.size() - 1;
  };

  nlohmann::ordered_json out_results = nlohmann::ordered_json::array();
  for (const SarifResult& r : results) {
    nlohmann::ordered_json j;
    j["ruleId"] = r.rule;
    j["ruleIndex"] = rule_index(r);
    j["level"] = r.level;
    j["message"]["text"] = windows1252_to_utf8(r.message);
    // A fault of no row stands where its first placed note does.
    std::string file = r.file;
    int line = r.line, column = r.column;
    std::string source_line = r.source_line;
    // A result without a line borrows the first note that has a line, and only when that note is
    // in the same file or the result has no file. Later notes are never tried.
    if (line == 0) {
      for (const Note& n : *r.notes) {
        if (n.line > 0) {
          if (file.empty() || file == n.file) {
            file = n.file, line = n.line, column = n.column, source_line = n.excerpt.source_line;
          }
          break;
        }
      }
    }
    nlohmann::ordered_json locations = nlohmann::ordered_json::array();
    // A result with no file still gets a locations key, holding an empty array.
    if (!file.empty()) {
      nlohmann::ordered_json loc;
      loc["physicalLocation"] = physical_location(file, line, column, source_line);
      locations.push_back(std::move(loc));
    }
    j["locations"] = std::move(locations);
    nlohmann::ordered_json related = nlohmann::ordered_json::array();
    int id = 1;
    // Related ids count from 1, only over notes that have a file. Notes without a file are
    // appended to the message after "; ".
    for (const Note& n : *r.notes) {
      if (n.file.empty()) {
        // A note of no place belongs to the message.
        j["message"]["text"] = j["message"]["text"].get<std::string>() + "; " + windows1252_to_utf8(n.message);
        continue;
      }
      nlohmann::ordered_json loc;
      loc["id"] = id++;
      loc["physicalLocation"] = physical_location(n.file, n.line, n.column, n.excerpt.source_line);
      loc["message"]["text"] = windows1252_to_utf8(n.message);
      related.push_back(std::move(loc));
    }
    if (!related.empty()) j["relatedLocations"] = std::move(related);
    // The fix in words: a property of the result (no replacement text is known).
    if (!r.help->empty()) j["properties"]["help"] = help_json(*r.help);
    out_results.push_back(std::move(j));
  }

  nlohmann::ordered_json log;
  log["$schema"] = "https://json.schemastore.org/sarif-2.1.0.json";
  log["version"] = "2.1.0";
  nlohmann::ordered_json run;
  run["tool"]["driver"]["name"] = "compactor";
  run["tool"]["driver"]["version"] = version();
  run["tool"]["driver"]["rules"] = std::move(rules);
  run["columnKind"] = "unicodeCodePoints";  // one byte of the sources is one code point
  run["results"] = std::move(out_results);
  if (not_shown > 0) run["properties"]["notShown"] = not_shown;
  log["runs"] = nlohmann::ordered_json::array({std::move(run)});
  return log;
}

std::string format_sarif(const std::vector<Diagnostic>& diagnostics,
                         const std::vector<Warning>& warnings, size_t not_shown) {
  // Indented by 2 with non-ASCII text left unescaped. Bytes that are not valid UTF-8, such as in
  // the unconverted file names, are replaced instead of making the dump throw.
  return to_sarif(diagnostics, warnings, not_shown).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

namespace {

// The warnings that say why a row failed: the row's shape, its key, its order.
bool is_cause(WarningName w) {
  // Warnings of these five names are marked as causes, so they sort ahead of other entries on the
  // same row.
  return w == WarningName::kRowShape || w == WarningName::kMultiKey || w == WarningName::kOrder ||
         w == WarningName::kDroppedRow || w == WarningName::kRange;
}

}  // namespace

// Without a warnings list the faults keep their input order. With one, the entries are
// stable-sorted: the line source first, then the service source, each by line, then everything
// else (including unplaced entries) in input order. On one line a cause warning leads, and a fault
// comes before a non-cause warning since faults are added first.
std::string format_diagnostics(const std::vector<Diagnostic>& diagnostics,
                               const std::vector<Warning>* warnings,
                               const std::string& line_source, const std::string& service_source,
                               bool colour) {
  struct Entry {
    int rank;
    int line;
    std::string text;
    bool cause = false;  // a warning that explains a fault of its row comes first
  };
  // Rank 0 is the line source, 1 the service source, and 2 any other file or an entry with no file
  // or line.
  auto rank = [&](const std::string& file, int line) {
    if (file.empty() || line == 0) return 2;
    if (file == line_source) return 0;
    if (file == service_source) return 1;
    return 2;
  };
  std::vector<Entry> entries;
  for (const Diagnostic& d : diagnostics) entries.push_back({rank(d.file, d.line), d.line, format_diagnostic(d, colour)});
  if (warnings) {
    for (const Warning& w : *warnings) {
      entries.push_back({rank(w.file, w.line), w.line, format_warning(w, colour), is_cause(w.id)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      if (a.rank != b.rank) return a.rank < b.rank;
      // Rank-2 entries never compare as smaller, so the stable sort keeps their input order.
      if (a.rank == 2) return false;
      if (a.line != b.line) return a.line < b.line;
      return a.cause && !b.cause;
    });
  }
  std::string out;
  for (const Entry& e : entries) out += e.text;
  return out;
}

}  // namespace compactor
