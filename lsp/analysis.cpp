/*
 * Serves the language server's answers for the line and service source documents. analyse compiles
 * both texts as Windows-1252 bytes and records, for each compiled cell, table entry and tunnel,
 * the source row it came from. diagnostics, hover and the inlay hints map the compiled results
 * back onto document ranges through those origins and through format::parse_row. document_symbols,
 * completion_items and formatting_edits work on the text alone. The compiler's places are 1-based
 * in lines and bytes, while the protocol wants 0-based lines and UTF-16 columns, hence the +1
 * comparisons and the utf16_column/byte_column conversions.
 */
#include "lsp/analysis.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "compiler/rounding.h"
#include "compiler/language.h"
#include "documents/windows1252.h"
#include "format/format.h"
#include "lsp/text.h"

namespace compactor::lsp {
namespace {

// Only ASCII A to Z are changed, so the bytes of multi-byte UTF-8 characters pass through
// untouched.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Leading blanks are skipped. A line whose first other character is '-' never counts. Otherwise it
// is enough that both '[' and ']' occur anywhere, in either order.
bool is_header_line(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return !line.empty() && line.front() != '-' && line.find('[') != std::string_view::npos &&
         line.find(']') != std::string_view::npos;
}

json position(int line, int character) { return {{"line", line}, {"character", character}}; }

json range(int line, int from, int to) {
  return {{"start", position(line, from)}, {"end", position(line, to)}};
}

// The range of bytes [from, to) of line `n` of `lines`, in UTF-16 columns.
json line_range(const std::vector<std::string_view>& lines, int n, size_t from, size_t to) {
  // A line outside the document gives an empty range at that line's start, with negative lines set
  // to 0.
  if (n < 0 || static_cast<size_t>(n) >= lines.size()) return range(std::max(n, 0), 0, 0);
  const std::string_view l = lines[static_cast<size_t>(n)];
  return range(n, utf16_column(l, from), utf16_column(l, to));
}

const char* kind_name(uint8_t kind) {
  switch (kind) {
    case kPlain: return "plain track";
    case kSignal: return "signal";
    case kSlowdownEnd: return "slowdown end";
    case kSlowdownStart: return "slowdown start";
    case kSlowdownWarning: return "slowdown warning";
    case kSlowdownApproach: return "slowdown approach";
    case kSpeedIndicator: return "speed indicator";
    case kStationPoint: return "station point";
    case kTunnelMarker: return "tunnel marker";
    case kReductionPoint: return "speed reduction point";
    case kReductionPointNoValue: return "speed reduction point without value";
    case kDirectionBoard: return "direction board";
    default: return "unknown kind";
  }
}

// At most 18 characters, so strtoll cannot overflow int64. Anything after the digits makes the
// text no number, and leading blanks and a sign are accepted by strtoll.
std::optional<int64_t> number(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return v;
}

int64_t round_even(double v) { return round_half_even(v); }

// Origins hold 1-based lines, while `line` is the protocol's 0-based line.
bool same_row(const SourcePlace& place, const std::string& uri, int line) {
  return place.known() && place.file == uri && place.line == line + 1;
}

// The row at which a diagnostic without a source row is shown: the slowdown
// whose cells lie nearest the cell it names.
std::optional<SourcePlace> slowdown_near(const Analysis& a, int64_t cell) {
  const Scenario& s = a.run.scenario;
  std::optional<SourcePlace> best;
  int64_t best_distance = 0;
  for (size_t i = 0; i < a.origins.cells.size() && i < s.track.size(); ++i) {
    const uint8_t k = s.track[i].kind;
    if (k < kSlowdownEnd || k > kSlowdownApproach || !a.origins.cells.known(i)) continue;
    const int64_t distance = std::llabs(static_cast<int64_t>(i) - cell);
    if (!best || distance < best_distance) {
      best = a.origins.cells[i];
      best_distance = distance;
    }
  }
  return best;
}

// The stored fields as they are. Cell i covers i*50 to i*50+50 m. The parameters are left out for
// plain and tunnel-marker cells, and signalTime is shown only for signals.
std::string cell_text(const Scenario& s, int64_t i) {
  std::string out = "cell " + std::to_string(i) + " (" + std::to_string(i * 50) + " m, " +
                    kilometre(s, i * 50) + ")";
  if (i < 0 || static_cast<size_t>(i) >= s.track.size()) return out + ": outside the track";
  const TrackCell& c = s.track[static_cast<size_t>(i)];
  out += ": " + std::string(kind_name(c.kind)) + " (kind " + std::to_string(c.kind) + ")";
  if (c.kind != kPlain && c.kind != kTunnelMarker) {
    out += ", paramA " + std::to_string(c.paramA) + ", paramB " + std::to_string(c.paramB) +
           ", paramC " + std::to_string(c.paramC) + ", paramD " + std::to_string(c.paramD);
  }
  if (c.kind == kSignal) out += ", signalTime " + std::to_string(c.signalTime);
  if (c.approach != 0) out += ", approach " + std::to_string(c.approach);
  return out;
}

// "16:13:00" for a time in seconds after midnight.
std::string clock_text(int64_t seconds) {
  auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return std::to_string(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

// A cell and what stands in it, in words.
std::string cell_words(const Scenario& s, int64_t i) {
  std::string out = "cell " + std::to_string(i) + " (" + std::to_string(i * 50) + " to " +
                    std::to_string(i * 50 + 50) + " m, " + kilometre(s, i * 50) + ")";
  if (i < 0 || static_cast<size_t>(i) >= s.track.size()) return out + ": outside the track";
  const TrackCell& c = s.track[static_cast<size_t>(i)];
  out += ": " + std::string(kind_name(c.kind));
  switch (c.kind) {
    case kSlowdownEnd:
    case kSlowdownStart:
    case kSlowdownWarning: out += ", " + std::to_string(c.paramA) + " km/h"; break;
    case kSlowdownApproach: out += " " + std::to_string(c.paramA) + " of 4"; break;
    case kSpeedIndicator:
      out += ", stripes " + std::to_string(c.paramD / 10) + " and " + std::to_string(c.paramD % 10);
      break;
    case kStationPoint: out += " of the station in table entry " + std::to_string(c.paramA); break;
    case kReductionPoint: out += ", " + std::to_string(c.paramA) + " km/h"; break;
    case kDirectionBoard: out += ", its text in table entry " + std::to_string(c.paramA); break;
    default: break;
  }
  if (c.approach != 0) out += "; approach code " + std::to_string(c.approach);
  return out;
}

// Where a station row's platform and station point went: " → platform ...".
std::string station_words(const Analysis& a, const std::string& uri, int line) {
  const Scenario& s = a.run.scenario;
  for (int e = 1; e < kTableSize; ++e) {
    if (!same_row(a.origins.entries[static_cast<size_t>(e)], uri, line)) continue;
    const TableEntry& t = s.table[static_cast<size_t>(e)];
    std::string out = " → platform " + std::to_string(t.long1) + " to " + std::to_string(t.long2) + " m";
    for (size_t i = 0; i < a.origins.cells.size() && i < s.track.size(); ++i) {
      if (s.track[i].kind == kStationPoint && s.track[i].paramA == e && a.origins.cells.known(i) &&
          a.origins.cells.file(i) == uri && a.origins.cells.line(i) == line + 1) {
        return out + ", station point in cell " + std::to_string(i) + ", which starts at " +
               std::to_string(i * 50) + " m";
      }
    }
    return out + (t.kind >= 25 ? ", no station point (type 25 and above)" : ", no station point");
  }
  return "";
}

// The byte range of the field that starts at byte `from`: a number to its
// last digit, any other field to the next comma or the line end, trailing
// blanks dropped.
std::pair<size_t, size_t> field_at(std::string_view line, size_t from) {
  from = std::min(from, line.size());
  size_t to = from;
  size_t p = from;
  if (p < line.size() && (line[p] == '+' || line[p] == '-')) ++p;
  if (p < line.size() && line[p] >= '0' && line[p] <= '9') {
    while (p < line.size() && line[p] >= '0' && line[p] <= '9') ++p;
    to = p;
  } else {
    while (to < line.size() && line[to] != ',') ++to;
    while (to > from && (line[to - 1] == ' ' || line[to - 1] == '\t')) --to;
  }
  if (to == from) to = std::min(line.size(), from + 1);
  return {from, to};
}

}  // namespace

// Only the rows after a line holding "[generale]" (in any case) and before the next header are
// looked at. A line-length row there makes the text a line description; everything else, including
// a text with no such section, counts as a service description.
format::SourceKind source_kind(std::string_view text) {
  bool in_general = false;
  for (std::string_view line : text_lines(text)) {
    const std::string l = lower(line);
    if (!in_general) {
      if (l.find("[generale]") != std::string::npos) in_general = true;
      continue;
    }
    if (is_header_line(line)) break;
    if (language::matches(language::row(language::RowId::kLineLength), line)) {
      return format::SourceKind::kLine;
    }
  }
  return format::SourceKind::kService;
}

// The texts are moved into `a` before the SourceText copies are made from a's members. A missing
// service document gets a placeholder name so the compiler still has a file name.
Analysis analyse(std::string line_uri, std::string line_text, std::string service_uri,
                 std::string service_text, const Names& names, bool keep_path,
                 const WarningFlags& flags) {
  Analysis a;
  a.line_uri = std::move(line_uri);
  a.line_text = std::move(line_text);
  a.service_uri = std::move(service_uri);
  a.service_text = std::move(service_text);
  // The compiler reads what the files hold: the documents' text in
  // Windows-1252, the sources' code page.
  Sources sources;
  sources.line = SourceText{a.line_uri, source_bytes(a.line_text)};
  sources.service = SourceText{a.service_uri.empty() ? std::string("(no service description)") : a.service_uri,
                               source_bytes(a.service_text)};
  WarningSink sink;
  sink.enabled = flags.enabled;
  const runtime::TrainModel train;
  // Fills a.origins with each compiled cell's, entry's and tunnel's source row while compiling.
  // The sink collects the warnings the flags enable.
  a.run = compile_scenario(keep_path ? 1 : 0, names, sources, &a.origins, &sink, &train);
  a.warnings = std::move(sink.list);
  a.werror = flags.werror;
  return a;
}

// With table entries 81 to 83 as (start long1, value long2), for example 81 = (2000, 50000) and
// 2500 m: 50000 + 500 gives "km 50+500". When all three are zero the metres stand as they are, and
// a negative value is written as "km -0+250".
std::string kilometre(const Scenario& s, int64_t metres) {
  // Entries 81 to 83 stand in descending order of start; a position before
  // every start counts from the first progressive.
  int64_t value = metres;
  for (int e = 81; e <= 83; ++e) {
    const TableEntry& p = s.table[static_cast<size_t>(e)];
    if (p.long1 == 0 && p.long2 == 0) continue;
    value = int64_t{p.long2} + (metres - p.long1);
    if (p.long1 <= metres) break;
  }
  const bool negative = value < 0;
  const int64_t m = negative ? -value : value;
  std::string rest = std::to_string(m % 1000);
  // Pads the metres to three digits: 5 becomes "005".
  rest.insert(0, 3 - rest.size(), '0');
  return std::string("km ") + (negative ? "-" : "") + std::to_string(m / 1000) + "+" + rest;
}

// Always a warning at the very start of the document, as it belongs to no row.
json pairing_diagnostic(const std::string& message) {
  return {{"range", range(0, 0, 0)},
          {"severity", 2},
          {"code", "pairing"},
          {"source", "compactor"},
          {"message", message}};
}

// Groups the compiler's errors, then its warnings, then a reserved-field stop, by document URI.
// Anything placed in neither open document is dropped, or moved to the line document's start in
// the case of warnings.
std::map<std::string, std::vector<json>> diagnostics(const Analysis& a) {
  std::map<std::string, std::vector<json>> out;
  const Scenario& s = a.run.scenario;
  const std::vector<std::string_view> line_lines = text_lines(a.line_text);
  const std::vector<std::string_view> service_lines = text_lines(a.service_text);
  auto known_uri = [&](const std::string& uri) { return uri == a.line_uri || uri == a.service_uri; };
  auto lines_of = [&](const std::string& uri) -> const std::vector<std::string_view>& {
    return uri == a.line_uri ? line_lines : service_lines;
  };
  // The range at a 1-based line and 1-based byte column (0: the row's first field).
  auto range_at = [&](const std::string& uri, int line1, int column1) {
    const std::vector<std::string_view>& lines = lines_of(uri);
    const int n = line1 - 1;
    if (n < 0 || static_cast<size_t>(n) >= lines.size()) return range(std::max(n, 0), 0, 0);
    const std::string_view text = lines[static_cast<size_t>(n)];
    size_t from = 0;
    if (column1 > 0) {
      // The compiler counts bytes of the Windows-1252 text, one a character:
      // the character's place in the document's UTF-8 line.
      from = byte_column(text, column1 - 1);
    } else {
      while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
    }
    const auto [f, t] = field_at(text, from);
    return line_range(lines, n, f, t);
  };
  // Notes with a place become related information; the others, and the help
  // texts, join the message.
  auto with_notes = [&](json d, const std::vector<Note>& notes, const std::vector<std::string>& help) {
    json related = json::array();
    std::string message = d["message"];
    for (const Note& note : notes) {
      if (note.line > 0 && known_uri(note.file)) {
        related.push_back({{"location", {{"uri", note.file}, {"range", range_at(note.file, note.line, note.column)}}},
                           {"message", windows1252_to_utf8(note.message)}});
      } else {
        message += "\nnote: " + windows1252_to_utf8(note.message);
      }
    }
    for (const std::string& h : help) message += "\nhelp: " + windows1252_to_utf8(h);
    d["message"] = message;
    if (!related.empty()) d["relatedInformation"] = std::move(related);
    return d;
  };

  for (const Diagnostic& d : a.run.diagnostics) {
    std::string uri = d.file;
    int line = d.line;  // 1-based; 0: no row
    int column = line > 0 ? d.column : 0;
    // Diagnostics of the block pass carry no file. They are placed on the first note with a place
    // in an open document, else on the row of the slowdown nearest their position's cell, else at
    // the line document's start.
    if (uri.empty()) {
      // The block pass: on the row of its slowdown, which its first note names.
      uri = a.line_uri;
      line = 0;
      for (const Note& note : d.notes) {
        if (note.line > 0 && known_uri(note.file)) {
          uri = note.file;
          line = note.line;
          column = 0;
          break;
        }
      }
      if (line == 0 && d.position) {
        if (std::optional<SourcePlace> place = slowdown_near(a, *d.position / 50)) {
          uri = place->file;
          line = place->line;
        }
      }
    }
    if (!known_uri(uri)) continue;
    const std::vector<std::string_view>& lines = lines_of(uri);
    // A progressive off the 50 m grid comes without a row. The first progressive row whose start
    // or value is not a multiple of 50 is found instead: 1025 gives 25 and is flagged, and so does
    // -25.
    if (line == 0 && d.code == 2) {
      // A progressive off the 50 m grid: its row.
      for (size_t n = 0; n < lines.size() && line == 0; ++n) {
        std::optional<format::Row> row = format::parse_row(lines[n]);
        using language::RowId;
        if (!row) continue;
        const RowId id = row->shape->row->id;
        if (id != RowId::kProgressiveOne && id != RowId::kProgressiveTwo && id != RowId::kProgressiveThree) continue;
        for (size_t v = 0; v < 2 && line == 0; ++v) {
          std::optional<int64_t> value = number(row->values[v].text);
          if (value && *value % 50 != 0) {
            line = static_cast<int>(n) + 1;
            column = static_cast<int>(row->values[v].begin) + 1;
          }
        }
      }
    }
    std::string message = windows1252_to_utf8(d.message);
    // Adds the position and its kilometre: "(at 2500 m, km 50+500)".
    if (d.position) message += " (at " + std::to_string(*d.position) + " m, " + kilometre(s, *d.position) + ")";
    out[uri].push_back(with_notes({{"range", line > 0 ? range_at(uri, line, column) : range(0, 0, 0)},
                                   {"severity", 1},
                                   {"code", "E" + std::to_string(d.code)},
                                   {"source", "compactor"},
                                   {"message", message}},
                                  d.notes, d.help));
  }
  for (const Warning& w : a.warnings) {
    const std::string uri = known_uri(w.file) ? w.file : a.line_uri;
    // Under werror, warnings take error severity 1; otherwise they stay at 2.
    out[uri].push_back(with_notes({{"range", w.line > 0 && known_uri(w.file) ? range_at(uri, w.line, w.column) : range(0, 0, 0)},
                                   {"severity", a.werror ? 1 : 2},
                                   {"code", "-W" + w.name},
                                   {"source", "compactor"},
                                   {"message", windows1252_to_utf8(w.message)}},
                                  w.notes, w.help));
  }
  // A reserved field stops the compile without a row, so the message goes at the line document's
  // start.
  if (a.run.fatal_number) {
    out[a.line_uri].push_back({{"range", range(0, 0, 0)},
                               {"severity", 1},
                               {"code", "E" + std::to_string(*a.run.fatal_number)},
                               {"source", "compactor"},
                               {"message", "a reserved field is in use: the compiled files would not be written"}});
  }
  return out;
}

// Returns null when the line is outside the text or is not a row. Without an analysis only the
// row's words are given; with one, what the compiler placed and how it is stored follow.
json hover(const Analysis* a, const std::string& uri, std::string_view text, int line, int character) {
  const std::vector<std::string_view> lines = text_lines(text);
  if (line < 0 || static_cast<size_t>(line) >= lines.size()) return nullptr;
  const std::string_view l = lines[static_cast<size_t>(line)];
  const std::optional<format::Row> row = format::parse_row(l);
  if (!row) return nullptr;
  const size_t at = byte_column(l, character);
  const format::RowShape& shape = *row->shape;
  const language::Row& described = *shape.row;
  const Scenario* s = a ? &a->run.scenario : nullptr;
  const bool track = s != nullptr && s->track_allocated;

  std::string md = "**" + row->key.text + "**: " + std::string(shape.summary) + "\n\n";
  int hovered = -1;
  for (size_t v = 0; v < row->values.size(); ++v) {
    // The end is inclusive, so a cursor just after a value still selects it. If two values share a
    // byte, the later one wins.
    if (at >= row->values[v].begin && at <= row->values[v].end) hovered = static_cast<int>(v);
  }
  // Each value in words, with its unit; a position with its kilometre and its cell.
  for (size_t v = 0; v < row->values.size(); ++v) {
    const language::Value& value = *shape.columns[v].value;
    std::string item = std::string(value.words);
    // The short name is added only when the words do not already contain it.
    if (value.words.find(value.name) == std::string_view::npos) item += " (`" + std::string(value.name) + "`)";
    item += ": " + language::with_unit(value, row->values[v].text);
    md += "- " + (static_cast<int>(v) == hovered ? "**" + item + "**" : item);
    const std::optional<int64_t> p = number(row->values[v].text);
    // Kilometres and cells are shown only for a numeric position and when the compile allocated a
    // track.
    if (value.position() && p && track) {
      md += ", " + kilometre(*s, *p);
      if (value.cell == language::CellRule::kPlatformEnd && a != nullptr) md += station_words(*a, uri, line);
      const std::string cell = language::cell_phrase(value.cell, *p);
      if (!cell.empty()) md += " → " + cell;
    }
    md += "\n";
  }
  if (hovered >= 0) {
    const language::Value& value = *shape.columns[static_cast<size_t>(hovered)].value;
    md += "\n*" + std::string(value.words) + "*: " + std::string(value.stored) + ". ";
    if (!value.meaning.empty()) md += std::string(value.meaning) + " ";
    if (!value.text()) md += "Sensible range: " + language::range_text(value.sensible) + (value.unit.empty() ? "" : " " + std::string(value.unit)) + ".";
    md += "\n";
  }

  if (a == nullptr) return {{"contents", {{"kind", "markdown"}, {"value", md}}}};

  // What the row placed in the compiled model, after the block pass, in
  // words; then the stored form.
  std::vector<int64_t> placed;
  // Every cell whose origin is this very row, in cell order.
  for (size_t i = 0; i < a->origins.cells.size(); ++i) {
    if (a->origins.cells.known(i) && a->origins.cells.file(i) == uri && a->origins.cells.line(i) == line + 1) {
      placed.push_back(static_cast<int64_t>(i));
    }
  }
  std::string placed_md, stored_md;
  for (int64_t i : placed) {
    placed_md += "\n- " + cell_words(*s, i);
    stored_md += "\n- " + cell_text(*s, i);
  }
  // Table entries placed by this row: a station row's entry is shown in full; any other row's
  // entry is shown as a board text.
  for (int e = 0; e < kTableSize; ++e) {
    if (!same_row(a->origins.entries[static_cast<size_t>(e)], uri, line)) continue;
    const TableEntry& t = s->table[static_cast<size_t>(e)];
    if (described.id == language::RowId::kStation) {
      placed_md += "\n- station " + windows1252_to_utf8(t.text) + " (table entry " + std::to_string(e) + "): type " +
                   std::to_string(t.kind) + ", platform " + std::to_string(t.long1) + " to " +
                   std::to_string(t.long2) + " m (" + kilometre(*s, t.long1) + " to " +
                   kilometre(*s, t.long2) + "), " +
                   (t.long4 == 0 ? std::string("no time") : "time " + clock_text(t.long4));
      stored_md += "\n- table entry " + std::to_string(e) + ": kind " + std::to_string(t.kind) + ", long1 " +
                   std::to_string(t.long1) + ", long2 " + std::to_string(t.long2) + ", long3 " +
                   std::to_string(t.long3) + ", flag " + std::to_string(t.flag) + ", int1 " +
                   std::to_string(t.int1) + ", int2 " + std::to_string(t.int2) + ", int3 " +
                   std::to_string(t.int3) + ", int4 " + std::to_string(t.int4) + ", int5 " +
                   std::to_string(t.int5) + ", byte1 " + std::to_string(t.byte1) + ", byte2 " +
                   std::to_string(t.byte2) + ", byte3 " + std::to_string(t.byte3) + ", byte4 " +
                   std::to_string(t.byte4) + ", long4 " + std::to_string(t.long4);
    } else {
      placed_md += "\n- board text \"" + windows1252_to_utf8(t.text) + "\" (table entry " + std::to_string(e) + ")";
      stored_md += "\n- table entry " + std::to_string(e) + ": text " + windows1252_to_utf8(t.text);
    }
  }
  // Tunnel 0 is skipped. Start 1000 m and end 1500 m give cells 20 to 29, i.e. 1000 to 1500 m, and
  // the type is read from the first cell.
  for (size_t n = 1; n < a->origins.tunnels.size(); ++n) {
    if (!same_row(a->origins.tunnels[n], uri, line)) continue;
    const int64_t first = round_even(s->tunnel_starts[n] / 50.0);
    const int64_t last = round_even(s->tunnel_ends[n] / 50.0 - 1.0);
    const uint8_t type = first >= 0 && static_cast<size_t>(first) < s->track.size()
                             ? s->track[static_cast<size_t>(first)].tunnel
                             : 0;
    placed_md += "\n- tunnel " + std::to_string(n) + ": cells " + std::to_string(first) + " to " +
                 std::to_string(last) + " (" + std::to_string(first * 50) + " to " +
                 std::to_string(last * 50 + 50) + " m), tunnel type " + std::to_string(type);
  }
  // Only when the signal placed exactly one cell. Its approach cells are every second cell back: a
  // signal in cell 40 lists 38, 36, 34 and 32, each with its approach code. Cells before 0 are
  // left out.
  if (described.id == language::RowId::kSignal && placed.size() == 1) {
    placed_md += "\n- approach cells:";
    for (int k = 1; k <= 4; ++k) {
      const int64_t c = placed[0] - 2 * k;
      if (c < 0) continue;
      placed_md += " " + std::to_string(c) + " (" + std::to_string(s->track[static_cast<size_t>(c)].approach) + ")";
    }
  }
  // A station's approach cells are the four cells just before its first placed cell.
  if (described.id == language::RowId::kStation && !placed.empty()) {
    placed_md += "\n- approach cells:";
    for (int k = 1; k <= 4; ++k) {
      const int64_t c = placed[0] - k;
      if (c < 0) continue;
      placed_md += " " + std::to_string(c) + " (" + std::to_string(s->track[static_cast<size_t>(c)].approach) + ")";
    }
  }
  if (described.id == language::RowId::kSlowdown && !placed.empty()) {
    // The block pass's points around the slowdown.
    const int64_t from = std::max<int64_t>(placed.front() - 22, 0);
    // The window runs from 22 cells before the slowdown's first cell to 14 after its last, clamped
    // to the track. Only reduction points that no row placed are listed, meaning those the block
    // pass added.
    const int64_t to = std::min<int64_t>(placed.back() + 14, static_cast<int64_t>(s->track.size()) - 1);
    std::string points;
    for (int64_t c = from; c <= to; ++c) {
      const TrackCell& cell = s->track[static_cast<size_t>(c)];
      const bool from_row = a->origins.cells.known(static_cast<size_t>(c));
      if (cell.kind == kReductionPoint && !from_row) points += " " + std::to_string(c) + " (" + std::to_string(cell.paramA) + " km/h)";
    }
    placed_md += "\n- block pass points:" + (points.empty() ? std::string(" none") : points);
  }
  // These rows set no single cell, so when nothing else was placed the cell at their rounded
  // position is shown. For example, 1025 m gives 20.5, which rounds to 20; speedStep 16 gives 80
  // km/h and gradientCode 97 gives -3 ‰.
  const bool fills = described.id == language::RowId::kSpeedLimit || described.id == language::RowId::kGradient ||
                     described.id == language::RowId::kAdhesion;
  if (placed_md.empty() && s->track_allocated && !row->values.empty() && fills) {
    // Rows that fill the track from their position on.
    const std::optional<int64_t> p = number(row->values[0].text);
    if (p) {
      const int64_t n = round_even(static_cast<double>(*p) / 50.0);
      if (n >= 0 && static_cast<size_t>(n) < s->track.size()) {
        const TrackCell& c = s->track[static_cast<size_t>(n)];
        const std::string from = "\n- from cell " + std::to_string(n) + " (" + std::to_string(n * 50) + " m) on: ";
        if (described.id == language::RowId::kSpeedLimit) {
          placed_md += from + "speed limit " + std::to_string(c.speedStep * 5) + " km/h";
          stored_md += from + "speedStep " + std::to_string(c.speedStep);
        }
        if (described.id == language::RowId::kGradient) {
          placed_md += from + "gradient " + std::to_string(int{c.gradientCode} - 100) + " ‰";
          stored_md += from + "gradientCode " + std::to_string(c.gradientCode);
        }
        if (described.id == language::RowId::kAdhesion) {
          placed_md += from + "adhesion " + std::to_string(c.adhesion);
          stored_md += from + "adhesion " + std::to_string(c.adhesion);
        }
      }
    }
  }
  if (!placed_md.empty()) {
    md += "\nWhat the compiler made of it:" + placed_md + "\n";
  } else if (!shape.general && !fills && described.id != language::RowId::kCurve) {
    md += "\nNothing placed in the compiled model";
    if (!a->run.diagnostics.empty()) {
      const Diagnostic& stop = a->run.diagnostics.front();
      md += ": the compile stopped at E" + std::to_string(stop.code) +
            (stop.line > 0 ? " on line " + std::to_string(stop.line) : std::string());
    }
    md += "\n";
  }
  if (!stored_md.empty()) md += "\n---\n\nStored as:" + stored_md + "\n";
  // The hover range runs from the key to the end of the last value, or just the key for a row
  // without values.
  return {{"contents", {{"kind", "markdown"}, {"value", md}}},
          {"range", line_range(lines, line, row->key.begin, row->values.empty() ? row->key.end : row->values.back().end)}};
}

// For each position column holding a number, the kilometre is shown just after the value. The
// requested lines are clamped to the text.
json inlay_hints(const Analysis& a, std::string_view text, int first_line, int last_line) {
  json hints = json::array();
  const Scenario& s = a.run.scenario;
  const std::vector<std::string_view> lines = text_lines(text);
  for (int n = std::max(first_line, 0); n <= last_line && static_cast<size_t>(n) < lines.size(); ++n) {
    const std::string_view l = lines[static_cast<size_t>(n)];
    const std::optional<format::Row> row = format::parse_row(l);
    if (!row) continue;
    for (size_t v = 0; v < row->values.size(); ++v) {
      if (!row->shape->columns[v].position) continue;
      const std::optional<int64_t> p = number(row->values[v].text);
      if (!p) continue;
      hints.push_back({{"position", position(n, utf16_column(l, row->values[v].end))},
                       {"label", kilometre(s, *p)},
                       {"kind", 1},
                       {"paddingLeft", true}});
    }
  }
  return hints;
}

// Only for the service document and only when a running time was computed. Each leg is shown on
// the station row its arrival entry came from, when that row lies in the requested lines.
json running_time_hints(const Analysis& a, const std::string& uri, std::string_view text, int first_line,
                        int last_line) {
  json hints = json::array();
  if (!a.run.running_time || uri != a.service_uri) return hints;
  const std::vector<std::string_view> lines = text_lines(text);
  for (const runtime::Leg& leg : a.run.running_time->legs) {
    const SourcePlace& place = a.origins.entries[static_cast<size_t>(leg.to_entry)];
    const int n = place.line - 1;
    if (!place.known() || place.file != uri || n < first_line || n > last_line ||
        static_cast<size_t>(n) >= lines.size()) {
      continue;
    }
    const std::string_view l = lines[static_cast<size_t>(n)];
    const std::optional<format::Row> row = format::parse_row(l);
    constexpr size_t kSeconds = 15;  // the values after the key: hours, minutes, seconds at 13 to 15
    // The hint goes after the seconds value, so rows with too few values get none.
    if (!row || row->shape->row->id != language::RowId::kStation || row->values.size() <= kSeconds) continue;
    std::string label;
    if (leg.verdict == runtime::Verdict::kStall) {
      label = "stalls at " + std::to_string(static_cast<long long>(*leg.stall_m)) + " m";
    } else {
      char pct[32];
      std::snprintf(pct, sizeof pct, "%.1f %%", leg.margin_percent);
      label = "fastest " + runtime::clock_text(leg.earliest_arrival_s) + ", margin " +
              runtime::duration_text(leg.margin_s) + " (" + pct + ")";
    }
    hints.push_back({{"position", position(n, utf16_column(l, row->values[kSeconds].end))},
                     {"label", label},
                     {"paddingLeft", true}});
  }
  return hints;
}

// A header line without a comma opens a section. Rows before the first header are skipped, and
// only stations, tunnels, slowdowns and direction boards become children.
json document_symbols(std::string_view text) {
  const std::vector<std::string_view> lines = text_lines(text);
  json sections = json::array();
  int current = -1;
  // A section ends on the line before the next header, or on its own header line when two headers
  // follow each other, and runs to the end of that line.
  auto close_section = [&](int last) {
    if (current < 0) return;
    json& section = sections[static_cast<size_t>(current)];
    const int end_line = std::max(last, section["range"]["start"]["line"].get<int>());
    section["range"]["end"] = position(end_line, utf16_column(lines[static_cast<size_t>(end_line)], lines[static_cast<size_t>(end_line)].size()));
  };
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string_view l = lines[n];
    const int line = static_cast<int>(n);
    if (is_header_line(l) && l.find(',') == std::string_view::npos) {
      close_section(line - 1);
      size_t from = 0;
      while (from < l.size() && (l[from] == ' ' || l[from] == '\t')) ++from;
      std::string name(l.substr(from));
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
      sections.push_back({{"name", name},
                          {"kind", 3},
                          {"range", line_range(lines, line, 0, l.size())},
                          {"selectionRange", line_range(lines, line, from, from + name.size())},
                          {"children", json::array()}});
      current = static_cast<int>(sections.size()) - 1;
      continue;
    }
    if (current < 0) continue;
    const std::optional<format::Row> row = format::parse_row(l);
    if (!row) continue;
    const language::RowId id = row->shape->row->id;
    std::string name, detail;
    int kind = 0;
    if (id == language::RowId::kStation) {
      name = row->values.back().text;
      detail = row->values[0].text + " m";
      kind = 19;  // object
    } else if (id == language::RowId::kTunnel) {
      name = std::string(row->shape->key) + " " + row->values[0].text + " to " + row->values[1].text;
      detail = "tipo " + row->values[2].text;
      kind = 23;  // struct
    } else if (id == language::RowId::kSlowdown) {
      name = std::string(row->shape->key) + " " + row->values[0].text;
      detail = row->values[1].text + " km/h over " + row->values[2].text + " m";
      kind = 24;  // event
    } else if (id == language::RowId::kDirectionBoard) {
      name = row->values.back().text;
      detail = row->values[0].text + " m";
      kind = 15;  // string
    } else {
      continue;
    }
    sections[static_cast<size_t>(current)]["children"].push_back({{"name", name},
                                      {"detail", detail},
                                      {"kind", kind},
                                      {"range", line_range(lines, line, 0, l.size())},
                                      {"selectionRange", line_range(lines, line, row->key.begin, row->key.end)}});
  }
  if (!lines.empty()) close_section(static_cast<int>(lines.size()) - 1);
  return sections;
}

// Each shape of the given source whose example parses becomes a snippet. The key comes first, then
// each example value as a numbered placeholder, spaced as the layout writes it. For a curve the
// key's suffix is placeholder 1: "curvas1" becomes "curva${1:s1}".
json completion_items(format::SourceKind kind) {
  json items = json::array();
  for (const format::RowShape& shape : format::row_shapes()) {
    if (shape.source != kind) continue;
    std::optional<format::Row> row = format::parse_row(shape.example);
    if (!row) continue;
    // The example row with each value a placeholder, padded as laid out.
    const bool curve = shape.row->id == language::RowId::kCurve;
    std::string snippet = curve ? std::string(shape.key) + "${1:" + row->key.text.substr(shape.key.size()) + "}"
                                : std::string(shape.key);
    int tab = curve ? 2 : 1;
    std::string names;
    for (size_t v = 0; v < row->values.size(); ++v) {
      const format::Column& col = shape.columns[v];
      const std::string& value = row->values[v].text;
      std::string cell(col.before);
      // Right-aligns the value in the column's width: "5" in a width of 4 gets three blanks before
      // it.
      if (col.width > 0 && value.size() < static_cast<size_t>(col.width)) cell.append(col.width - value.size(), ' ');
      if (col.blank_separated && cell.empty()) cell = " ";
      std::string escaped;
      for (char c : value) {
        // '$', '}' and '\' would be read as snippet syntax, so each is preceded by a backslash.
        if (c == '$' || c == '}' || c == '\\') escaped += '\\';
        escaped += c;
      }
      snippet += cell + "${" + std::to_string(tab++) + ":" + escaped + "}";
      names += (v ? ", " : "") + std::string(col.value->words);
      if (!col.value->unit.empty()) names += " (" + std::string(col.value->unit) + ")";
    }
    snippet += shape.trailer;
    items.push_back({{"label", std::string(shape.key)},
                     {"kind", 15},  // snippet
                     {"detail", std::string(shape.summary)},
                     {"documentation", std::string(shape.general ? "[generale] row: " : "row: ") + names +
                                           "\n\n" + std::string(shape.row->description)},
                     {"insertText", snippet},
                     {"insertTextFormat", 2}});
  }
  return items;
}

// Each edit replaces a whole line, from column 0 to its end measured in UTF-16 columns, with the
// formatted text.
json formatting_edits(std::string_view text) {
  json edits = json::array();
  const std::vector<std::string_view> lines = text_lines(text);
  for (const format::LineEdit& e : format::format_edits(text)) {
    const std::string_view l = lines[e.line];
    edits.push_back({{"range", range(static_cast<int>(e.line), 0, utf16_column(l, l.size()))}, {"newText", e.text}});
  }
  return edits;
}

}  // namespace compactor::lsp
