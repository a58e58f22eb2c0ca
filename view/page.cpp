/*
 * Builds the page of a compiled scenario from its parts. render_parts collects the items once and
 * counts them by kind. It then builds the summary, the plan, the profile, the tables and the JSON
 * data, running the plan as one task and everything else as a second task when run_both is given.
 * With no allocated track it puts placeholder drawings in place of the plan and profile.
 * write_page streams the parts between fixed markup into a sink, writing the data so that no "<"
 * appears in it; render_page gathers the same bytes into a string, and parts_json packs the parts
 * for a live update.
 */
#include <cstdlib>
#include <map>
#include <optional>
#include <unordered_set>
#include <string_view>

#include "model/byte_sink.h"

#include "documents/windows1252.h"
#include "format/row_layout.h"
#include "view/assets.h"
#include "view/drawing.h"
#include "view/items.h"
#include "view/running.h"
#include "view/text.h"
#include "view/view.h"

namespace compactor::view {
namespace {

// The kinds in the order the summary lists them.
constexpr const char* kCountedKinds[] = {
    "station", "signal", "tunnel", "board", "indicator", "slowdown-warning", "slowdown-start",
    "slowdown-end", "slowdown-approach", "reduction-point", "diagnostic", "warning",
};

// What the summary calls each kind it counts.
const char* counted_words(std::string_view kind) {
  // Linear search; a kind missing from this table gives an empty word, though every entry of
  // kCountedKinds has one here.
  static constexpr std::pair<const char*, const char*> kWords[] = {
      {"station", "stations"},
      {"signal", "signals"},
      {"tunnel", "tunnels"},
      {"board", "direction boards"},
      {"indicator", "speed indicators"},
      {"slowdown-warning", "slowdown warnings"},
      {"slowdown-start", "slowdown starts"},
      {"slowdown-end", "slowdown ends"},
      {"slowdown-approach", "slowdown approach marks"},
      {"reduction-point", "speed reduction points"},
      {"diagnostic", "faults"},
      {"warning", "warnings"},
  };
  for (const auto& [k, w] : kWords) {
    if (kind == k) return w;
  }
  return "";
}

// The two names are joined with "_" first and only then converted with as_utf8.
std::string title_of(const Names& n) { return as_utf8(n.scenario + "_" + n.train); }

// Escapes both the name and the value, so callers pass plain text, not markup.
void row(std::string& out, const std::string& name, const std::string& value) {
  out += "<tr><th>";
  append_escaped(out, name);
  out += "</th><td>";
  append_escaped(out, value);
  out += "</td></tr>";
}

std::string summary_html(const ViewInput& in, const Items& items,
                         const std::map<std::string, int>& counts) {
  const Scenario& s = *in.scenario;
  std::string out;
  out += "<h1>";
  append_escaped(out, title_of(in.names));
  out += "</h1><table class=\"facts\">";
  row(out, "scenario", as_utf8(in.names.scenario));
  row(out, "train", as_utf8(in.names.train));
  // The line length is table entry 84; the kilometre row reads the progressives at both ends of
  // it.
  const int32_t length = s.table[84].long2;
  row(out, "line length", std::to_string(length) + " m");
  row(out, "kilometres", kilometre_text(s, 0) + " to " + kilometre_text(s, length));
  row(out, "drawn from", in.from_sources ? "the sources" : "the compiled files");
  // The position is added only for a non-zero code, e.g. code 5 at 1200 gives "5 at 1200 m"; code
  // 0 gives just "0".
  row(out, "error code", std::to_string(s.error_code) +
                             (s.error_code != 0 ? " at " + std::to_string(s.error_position) + " m" : ""));
  row(out, "diagnostics", std::to_string(in.diagnostics.size()));
  // The warnings row shows only when there are warnings; the count columns below drop "warning"
  // under the same rule.
  if (!in.warnings.empty()) row(out, "warnings", std::to_string(in.warnings.size()));
  if (in.fatal) row(out, "stopped", "no compiled file written: " + as_utf8(*in.fatal));
  const int32_t st = s.table[85].long4;
  // Cell 1's paramB, or 0 when the track holds fewer than two cells.
  const int32_t og = s.track.size() > 1 ? s.track[1].paramB : 0;
  // Nothing an author sets: told in a tooltip.
  out += "<tr><th><abbr title=\"Two check codes that compiling stamps from the scenario and train names, "
         "one in the table (entry 85) and one in the track (cell 1); nothing in the sources sets them.\">"
         "competition codes</abbr></th><td>" +
         std::to_string(st) + " (table), " + std::to_string(og) + " (track)</td></tr>";
  out += "</table><table class=\"counts\"><tr>";
  // This loop and the next skip exactly the same kinds, so each header cell sits above its own
  // count.
  for (const char* k : kCountedKinds) {
    if (std::string(k) == "warning" && in.warnings.empty()) continue;
    out += "<th>";
    out += counted_words(k);
    out += "</th>";
  }
  out += "</tr><tr>";
  for (const char* k : kCountedKinds) {
    if (std::string(k) == "warning" && in.warnings.empty()) continue;
    // A kind absent from the map shows 0; render_parts seeds every counted kind anyway.
    auto it = counts.find(k);
    out += "<td data-count=\"";
    out += k;
    out += "\">" + std::to_string(it == counts.end() ? 0 : it->second) + "</td>";
  }
  out += "</tr></table>";
  (void)items;
  return out;
}

std::string tables_html(const ViewInput& in) {
  const Scenario& s = *in.scenario;
  std::string out;
  out += "<h2>Stations</h2><table class=\"stations\"><thead><tr><th>entry</th><th>name</th>"
         "<th>position (m)</th><th>kilometre</th><th>type</th><th>platform start</th>"
         "<th>platform end</th><th>time</th>";
  if (in.from_sources) out += "<th>row</th>";
  out += "</tr></thead><tbody>";
  // Each row carries data-kind, data-cell and data-metres, as drawn items do, so the script can
  // find the station's place.
  for (const Station& st : stations(s, in.origins)) {
    out += "<tr data-kind=\"station\" data-cell=\"" + std::to_string(st.cell) + "\" data-metres=\"" +
           std::to_string(st.position) + "\"><td>" + std::to_string(st.entry) + "</td><td>";
    append_escaped(out, st.name);
    out += "</td><td>" + std::to_string(st.position) + "</td><td>" + kilometre_text(s, st.position) +
           "</td><td>" + std::to_string(st.type) + "</td><td>" + std::to_string(st.platform_start) +
           "</td><td>" + std::to_string(st.platform_end) + "</td><td>" + clock_text(st.time) + "</td>";
    if (in.from_sources) {
      out += "<td>";
      append_escaped(out, st.source);
      out += "</td>";
    }
    out += "</tr>";
  }
  out += "</tbody></table>";

  out += "<h2>Diagnostics</h2>";
  // "No fault." only when there are neither diagnostics nor warnings; either kind alone opens the
  // list.
  if (in.diagnostics.empty() && in.warnings.empty()) {
    out += "<p class=\"none\">No fault.</p>";
  } else {
    out += "<ol class=\"diagnostics\">";
    for (const Diagnostic& d : in.diagnostics) {
      out += "<li>";
      if (d.position) {
        out += "<a href=\"#profile\" data-goto=\"diagnostic\" data-cell=\"";
        const int32_t p = *d.position;
        // Metres to a 50 m cell, rounding down for negative positions too: 120 gives 2, -1 gives
        // -1, -50 gives -1, -51 gives -2.
        out += std::to_string(p >= 0 ? p / 50 : -((-p + 49) / 50));
        out += "\" data-metres=\"" + std::to_string(p) + "\">";
      }
      std::string text;
      // The file:line prefix only when the diagnostic names a line above 0.
      if (d.line > 0) text += file_name_utf8(d.file) + ":" + std::to_string(d.line) + ": ";
      text += "error " + std::to_string(d.code) + ": " + as_utf8(d.message);
      if (d.position) text += " (at " + std::to_string(*d.position) + " m, " + kilometre_text(s, *d.position) + ")";
      append_escaped(out, text);
      if (d.position) out += "</a>";
      if (!d.source_line.empty()) {
        out += "<pre>";
        append_escaped(out, as_utf8(d.source_line));
        out += "</pre>";
      }
      out += "</li>";
    }
    for (const ViewWarning& w : in.warnings) {
      out += "<li class=\"warning\"><a href=\"#profile\" data-goto=\"warning\" data-cell=\"" +
             std::to_string(w.cell) + "\" data-metres=\"" + std::to_string(w.metres ? *w.metres : w.cell * 50) + "\">";
      std::string text;
      if (w.place.known()) text += file_name_utf8(w.place.file) + ":" + std::to_string(w.place.line) + ": ";
      text += "warning " + w.code + ": " + w.message;
      append_escaped(out, text);
      out += "</a></li>";
    }
    out += "</ol>";
  }
  return out;
}

// A source's lines, found by number.
class SourceLines {
 public:
  // starts_ holds the offset of each line's first byte. A text ending in a line end gets one more,
  // empty, line. text_ is a view, so the source's text must outlive this object. With no source,
  // starts_ stays empty and every line comes back empty.
  SourceLines(const std::optional<SourceText>& source) {
    if (!source) return;
    name_ = file_name_utf8(source->name);
    text_ = source->text;
    starts_.push_back(0);
    for (size_t i = 0; i < text_.size(); ++i) {
      if (text_[i] == '\n') starts_.push_back(i + 1);
    }
  }
  const std::string& name() const { return name_; }
  // Line n (1-based) without its end, or empty.
  std::string_view line(int n) const {
    if (n < 1 || static_cast<size_t>(n) > starts_.size()) return {};
    const size_t a = starts_[static_cast<size_t>(n - 1)];
    size_t b = static_cast<size_t>(n) < starts_.size() ? starts_[static_cast<size_t>(n)] : text_.size();
    while (b > a && (text_[b - 1] == '\n' || text_[b - 1] == '\r')) --b;
    return std::string_view(text_).substr(a, b - a);
  }

 private:
  std::string name_;
  std::string_view text_;
  std::vector<size_t> starts_;
};

// The values of the rows that placed the items, for the details: "shapes"
// names each row's values once, as the language's description words them
// ([key, what it gives, [words, unit]...]); "rows"
// holds, by file, one text of the plain rows that placed items, a row a line
// ("LINE,SHAPE,VALUE,..."; a row's values hold no comma and no line end),
// each row once however many items it placed. One text per file keeps the
// data small and quick to write.
void add_row_values(nlohmann::json& d, const ViewInput& in, const Items& items) {
  // Without source texts the data gets neither "shapes" nor "rows".
  if (in.sources == nullptr) return;
  const auto shapes = format::row_shapes();
  nlohmann::json names = nlohmann::json::array();
  for (const format::RowShape& shape : shapes) {
    nlohmann::json n = nlohmann::json::array({std::string(shape.key), std::string(shape.summary)});
    for (const format::Column& c : shape.columns) {
      // In words, with the unit, from the language's description.
      if (c.value != nullptr) {
        n.push_back({std::string(c.value->words), std::string(c.value->unit)});
      } else {
        n.push_back({std::string(c.name), ""});
      }
    }
    names.push_back(std::move(n));
  }
  d["shapes"] = std::move(names);
  // Index 0 is the line description and 1 the service; texts[f] collects the rows of files[f].
  const SourceLines files[] = {SourceLines(in.sources->line), SourceLines(in.sources->service)};
  std::string texts[2];
  // The views point into the items' own source strings, which outlive this loop; each FILE:LINE is
  // written once however many items share it.
  std::unordered_set<std::string_view> seen;
  for (const Item& it : items) {
    const size_t colon = it.source.rfind(':');
    if (colon == std::string::npos || it.kind == "diagnostic" || it.kind == "warning") continue;
    if (!seen.insert(it.source).second) continue;
    const std::string_view file = std::string_view(it.source).substr(0, colon);
    // A line number that does not parse gives 0, which line() answers with an empty view.
    const int line = std::atoi(it.source.c_str() + colon + 1);
    for (size_t f = 0; f < 2; ++f) {
      if (files[f].name() != file) continue;
      const std::optional<format::Row> row = format::parse_row(files[f].line(line));
      // Once the file matches, a row that fails to parse or has no shape writes nothing, and no
      // other file is tried.
      if (!row || row->shape == nullptr) break;
      std::string& t = texts[f];
      if (!t.empty()) t += '\n';
      t += std::to_string(line);
      t += ',';
      // The row's shape as an index into "shapes", e.g. the third shape gives 2.
      t += std::to_string(row->shape - shapes.data());
      for (const format::Field& v : row->values) {
        t += ',';
        // Commas and line ends inside a value become spaces, keeping one row per line and one
        // value per field.
        for (char c : as_utf8(v.text)) t += (c == ',' || c == '\n' || c == '\r') ? ' ' : c;
      }
      break;
    }
  }
  nlohmann::json rows = nlohmann::json::object();
  for (size_t f = 0; f < 2; ++f) {
    // A file that placed no parsed row gets no key.
    if (!texts[f].empty()) rows[files[f].name()] = std::move(texts[f]);
  }
  d["rows"] = std::move(rows);
}

// The JSON the script reads; "details" and "block" follow the items' order, which is the order
// both drawings hold them in.
nlohmann::json data_json(const ViewInput& in, const Items& items,
                         const std::map<std::string, int>& counts) {
  const Scenario& s = *in.scenario;
  nlohmann::json d;
  d["title"] = title_of(in.names);
  d["scenario"] = as_utf8(in.names.scenario);
  d["train"] = as_utf8(in.names.train);
  d["from_sources"] = in.from_sources;
  d["length"] = s.table[84].long2;
  d["last_cell"] = s.last_cell;
  d["error_code"] = s.error_code;
  d["error_position"] = s.error_position;
  d["counts"] = counts;
  // The details of the n-th item of either drawing.
  nlohmann::json details = nlohmann::json::array();
  // Entry n is the details line of item n.
  for (const Item& it : items) details.push_back(it.details);
  d["details"] = std::move(details);
  // The points of the block pass: [cell, slowdown cell, capped].
  nlohmann::json block = nlohmann::json::array();
  for (const Item& it : items) {
    // Only points the block pass called for (block_slowdown of 0 or more) are listed, with capped
    // written as 1 or 0.
    if (it.block_slowdown >= 0) block.push_back({it.cell, it.block_slowdown, it.block_capped ? 1 : 0});
  }
  d["block"] = std::move(block);
  add_row_values(d, in, items);
  nlohmann::json km = nlohmann::json::array();
  for (const KilometrePiece& k : kilometre_pieces(s)) km.push_back({k.from, k.offset});
  d["km"] = std::move(km);
  nlohmann::json diags = nlohmann::json::array();
  for (const Diagnostic& g : in.diagnostics) {
    nlohmann::json j;
    j["code"] = g.code;
    // "position", "file" and "line" appear only when known; a line of 0 or less leaves out both
    // file and line.
    if (g.position) j["position"] = *g.position;
    if (g.line > 0) {
      j["file"] = file_name_utf8(g.file);
      j["line"] = g.line;
    }
    j["message"] = as_utf8(g.message);
    diags.push_back(std::move(j));
  }
  d["diagnostics"] = std::move(diags);
  if (in.fatal) d["fatal"] = as_utf8(*in.fatal);
  return d;
}

}  // namespace

ViewParts render_parts(const ViewInput& in, const RunBoth& run_both) {
  ViewParts p;
  p.title = title_of(in.names);
  // Without an allocated track there are no items, so every count stays 0.
  Items items = in.scenario->track_allocated ? collect_items(in) : Items{};
  // Stations get their earliest times and margins before any drawing or data reads the items.
  if (in.running_time) annotate_timed_stations(items, *in.running_time);
  std::map<std::string, int> counts;
  // Seeding zeros puts every counted kind in the counts even when the model holds none of it.
  for (const char* k : kCountedKinds) counts[k] = 0;
  for (const Item& it : items) ++counts[it.kind];
  p.summary = summary_html(in, items, counts);
  if (!in.scenario->track_allocated) {
    p.plan = "<svg id=\"plan\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 600 60\" data-u=\"1\">"
             "<text x=\"10\" y=\"30\">Nothing compiled: the line description never sized the track.</text></svg>";
    p.profile = "<svg id=\"profile\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 600 60\" data-m0=\"0\" "
                "data-m1=\"50\" data-left=\"0\" data-right=\"600\"><text x=\"10\" y=\"30\">No track.</text></svg>";
    // The tables are built against a default Scenario and no origins, not the uncompiled one; the
    // diagnostics and warnings of `in` are still listed. The data is still built from `in`.
    Scenario empty;
    ViewInput shown = in;
    shown.scenario = &empty;
    shown.origins = nullptr;
    p.tables = tables_html(shown);
    p.data = data_json(in, items, counts);
    return p;
  }
  // The plan (the path's simplification, most of the work) beside the rest.
  // Each task writes only its own members of p.
  const auto plan = [&] { p.plan = plan_svg(*in.scenario, items); };
  const auto rest = [&] {
    p.profile = profile_svg(*in.scenario, items, in.running_time);
    p.tables = tables_html(in);
    if (in.running_time) p.tables += legs_table_html(*in.running_time);
    p.data = data_json(in, items, counts);
  };
  // run_both has to return only after both tasks finish, since p is returned straight after.
  if (run_both) {
    run_both(plan, rest);
  } else {
    plan();
    rest();
  }
  return p;
}

nlohmann::json parts_json(const ViewParts& parts) {
  nlohmann::json j;
  j["title"] = parts.title;
  j["summary"] = parts.summary;
  // plan and profile are Text, turned into strings for the JSON.
  j["plan"] = std::string(parts.plan);
  j["profile"] = std::string(parts.profile);
  j["tables"] = parts.tables;
  j["data"] = parts.data;
  return j;
}

std::string standalone_svg(std::string_view svg) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += svg;
  out += "\n";
  return out;
}

void write_page(const ViewParts& parts, ByteSink& sink, const std::string& live_events) {
  // out buffers the head up to the summary; after that each part goes straight to the sink, with
  // no copy of the whole page.
  std::string out;
  auto put = [&](std::string_view text) { sink.write(text.data(), text.size()); };
  out += "<!DOCTYPE html>\n<html lang=\"en\"";
  // The live URL is escaped into an attribute, and the attribute is left out when there is no URL.
  if (!live_events.empty()) {
    out += " data-live=\"";
    append_escaped(out, live_events);
    out += "\"";
  }
  // The policy lets nothing load from outside except data: images; connect-src 'self' leaves room
  // for the live events from the page's own server.
  out += "><head><meta charset=\"utf-8\"><link rel=\"icon\" href=\"data:,\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:; connect-src 'self'\">"
         "<title>";
  append_escaped(out, parts.title);
  out += "</title><style>";
  out += kViewCss;
  out += "</style></head><body>\n<header id=\"summary\">";
  put(out);
  put(parts.summary);
  put("</header>\n<main><section id=\"plan-box\" class=\"box\"><div class=\"bar\"><span>Plan</span>"
      "<button type=\"button\" id=\"fit-plan\">Fit the whole line</button></div>");
  put(parts.plan);
  put("</section>\n<section id=\"profile-box\" class=\"box\"><div class=\"bar\"><span>Profile</span>"
      "<button type=\"button\" id=\"fit-profile\">Fit the whole line</button></div>");
  put(parts.profile);
  put("</section>\n<aside id=\"details\" aria-live=\"polite\"><p class=\"hint\">Point at an item, or focus it "
      "with the keyboard, to see its details.</p></aside>\n<section id=\"tables\">");
  put(parts.tables);
  put("</section></main>\n<script type=\"application/json\" id=\"view-data\">");
  // No "<" in the data at all: it can only stand inside strings, where
  // \u003c means the same, and so nothing in it can end the script element.
  const std::string json = parts.data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  size_t from = 0;
  for (size_t at = json.find('<'); at != std::string::npos; at = json.find('<', from)) {
    put(std::string_view(json).substr(from, at - from));
    put("\\u003c");
    from = at + 1;
  }
  put(std::string_view(json).substr(from));
  put("</script>\n<script>");
  put(kViewJs);
  put("</script></body></html>\n");
}

// Reserves the parts' sizes plus 1 MiB for the style sheet, the script, the markup and the data.
std::string render_page(const ViewParts& parts, const std::string& live_events) {
  StringSink sink;
  sink.bytes.reserve(parts.plan.size() + parts.profile.size() + parts.summary.size() + parts.tables.size() +
                     (1 << 20));
  write_page(parts, sink, live_events);
  return std::move(sink.bytes);
}

}  // namespace compactor::view
