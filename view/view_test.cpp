// The page of a compiled scenario: its items against the model, the rows
// they name, what it draws from compiled files, faults and warnings, texts
// that must not break the page, and the path drawn within its tolerance.
#include "view/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>

#include "compiler/language.h"
#include "compiler/test_sources.h"
#include "documents/row_table.h"
#include "pipeline/compile.h"
#include "sources/line_description.h"
#include "sources/service_description.h"
#include "view/drawing.h"
#include "view/items.h"
#include "view/simplify.h"

namespace compactor::view {
namespace {

using compactor::testing::line_text;
using compactor::testing::service_text;

struct Rendered {
  CompiledScenario compiled;
  Origins origins;
  ViewParts parts;
};

Rendered render(const std::string& line, const std::string& service, bool from_sources = true,
                std::vector<ViewWarning> warnings = {}) {
  Rendered r;
  Sources sources;
  sources.line = SourceText{"line.txt", line};
  sources.service = SourceText{"svc.txt", service};
  // compile_scenario fills r.origins through the pointer, so the origins live in the returned
  // Rendered next to the scenario they describe.
  r.compiled = compile_scenario(1, Names{}, sources, &r.origins);
  ViewInput in;
  in.scenario = &r.compiled.scenario;
  // The local sources outlive only this call, and render_parts runs before it returns. With
  // from_sources false, both pointers are null and the page is drawn as from compiled files, which
  // test 171 shows carries no data-source attributes.
  in.sources = from_sources ? &sources : nullptr;
  in.origins = from_sources ? &r.origins : nullptr;
  in.diagnostics = r.compiled.diagnostics;
  in.warnings = std::move(warnings);
  in.from_sources = from_sources;
  in.fatal = r.compiled.fatal;
  r.parts = render_parts(in);
  return r;
}

// The built-in line and service are turned back into row text, so they go through the same compile
// path as files a user writes.
Rendered built_in(bool from_sources = true) {
  return render(render_rows(line_description_rows()), render_rows(service_description_rows()), from_sources);
}

// The opening tags of the items in an SVG text.
std::vector<std::string> item_tags(std::string_view text) {
  const std::string svg(text);
  std::vector<std::string> tags;
  static const std::regex tag(R"(<[a-z]+ class="item[^>]*>)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tag); it != std::sregex_iterator(); ++it) {
    tags.push_back(it->str());
  }
  return tags;
}

// The leading space keeps a search for "cell" from matching inside "data-cell". A missing
// attribute and an empty value both give "", so callers cannot tell them apart.
std::string attribute(const std::string& tag, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = tag.find(key);
  if (at == std::string::npos) return "";
  const size_t from = at + key.size();
  return tag.substr(from, tag.find('"', from) - from);
}

// Items without a data-kind are counted under the empty string.
std::map<std::string, int> kinds(std::string_view svg) {
  std::map<std::string, int> n;
  for (const std::string& t : item_tags(svg)) ++n[attribute(t, "data-kind")];
  return n;
}

// Maps track cell kinds to the data-kind names the drawings use, with both reduction-point kinds
// under one name. Cells of any other kind are left out, so comparisons built on this map cover
// only these kinds.
std::map<std::string, int> cell_kinds(const Scenario& s) {
  std::map<std::string, int> n;
  for (const TrackCell& c : s.track) {
    switch (c.kind) {
      case kSignal: ++n["signal"]; break;
      case kSlowdownEnd: ++n["slowdown-end"]; break;
      case kSlowdownStart: ++n["slowdown-start"]; break;
      case kSlowdownWarning: ++n["slowdown-warning"]; break;
      case kSlowdownApproach: ++n["slowdown-approach"]; break;
      case kSpeedIndicator: ++n["indicator"]; break;
      case kReductionPoint:
      case kReductionPointNoValue: ++n["reduction-point"]; break;
      case kDirectionBoard: ++n["board"]; break;
      default: break;
    }
  }
  return n;
}

TEST(View, BuiltInItemsAreWhatTheModelHolds) {
  const Rendered r = built_in();
  ASSERT_EQ(r.compiled.scenario.error_code, 0);
  // Both drawings must hold the same items, so each one is checked on its own.
  for (const Text* svg : {&r.parts.profile, &r.parts.plan}) {
    std::map<std::string, int> drawn = kinds(*svg);
    EXPECT_EQ(drawn["station"], 35);
    EXPECT_EQ(drawn["signal"], 120);
    EXPECT_EQ(drawn["tunnel"], 2);
    EXPECT_EQ(drawn["board"], 2);
    EXPECT_EQ(drawn["indicator"], 51);
    EXPECT_EQ(drawn["diagnostic"], 0);
    // operator[] on drawn yields 0 for a kind that is never drawn, so a kind with cells but no
    // items fails here instead of being skipped.
    for (const auto& [kind, n] : cell_kinds(r.compiled.scenario)) EXPECT_EQ(drawn[kind], n) << kind;
    EXPECT_GT(drawn["reduction-point"], 0);
  }
  // The summary counts the same.
  EXPECT_NE(r.parts.summary.find("<td data-count=\"station\">35</td>"), std::string::npos);
  // The JSON data carries the same counts as the HTML summary.
  EXPECT_EQ(r.parts.data["counts"]["signal"], 120);
  // One line of details for each item, in the order of the drawings.
  EXPECT_EQ(r.parts.data["details"].size(), item_tags(r.parts.profile).size());
  // The kilometres of the progressives: the board at 97500 m reads km 208+500.
  EXPECT_EQ(kilometre_text(r.compiled.scenario, 97500), "km 208+500");
}

TEST(View, ItemsNameTheRowThatPlacedThemAndBlockPassPointsTheirSlowdown) {
  // Lines 1 and 2 of the service: "[generale]" and the signal.
  const Rendered r = render(line_text("montagna,   1000,   2000,   11\r\n"),
                            service_text("segnale,   9950,   2, 4, 1,  1, 0,    2,  2,1,1, 0\r\n"
                                         "rallentamento,  10500,    60,  200, 0,  0,  0\r\n"));
  ASSERT_EQ(r.compiled.scenario.error_code, 0);
  // Each flag shows that its branch ran at least once; without them, an empty loop would pass
  // silently.
  bool signal = false, block = false, slowdown = false;
  const std::vector<std::string> tags = item_tags(r.parts.profile);
  for (size_t i = 0; i < tags.size(); ++i) {
    const std::string& t = tags[i];
    const std::string kind = attribute(t, "data-kind");
    if (kind == "signal") {
      signal = true;
      // The signal row at 9950 m is expected on cell 200, drawn at 10000 m.
      EXPECT_EQ(attribute(t, "data-cell"), "200");
      EXPECT_EQ(attribute(t, "data-metres"), "10000");
      EXPECT_EQ(attribute(t, "data-source"), "svc.txt:2");
    } else if (kind == "reduction-point") {
      // Every point here comes from the block pass: no row placed it.
      block = true;
      EXPECT_EQ(attribute(t, "data-source"), "") << t;
      bool listed = false;
      // Each block entry is a triple whose first element is a cell. An item matches an entry when
      // that cell, written as text, equals the item's data-cell.
      for (const nlohmann::json& b : r.parts.data["block"]) {
        if (std::to_string(b[0].get<int>()) == attribute(t, "data-cell")) {
          listed = true;
          EXPECT_EQ(b[1], 211);  // the slowdown's start cell (10500 m, placed by svc.txt:3)
          EXPECT_EQ(b[2], 0);
        }
      }
      EXPECT_TRUE(listed) << t;
    } else if (kind == "tunnel") {
      EXPECT_EQ(attribute(t, "data-source"), "line.txt:4");
    } else if (kind == "slowdown-start") {
      slowdown = true;
      EXPECT_EQ(attribute(t, "data-cell"), "211");
      EXPECT_EQ(attribute(t, "data-source"), "svc.txt:3");
    }
  }
  EXPECT_TRUE(signal);
  EXPECT_TRUE(block);
  EXPECT_TRUE(slowdown);
}

// Built from cells alone, the view cannot tell two adjacent tunnels of one type apart, so they
// merge. From sources, each row is its own item.
TEST(View, FromCompiledFilesTunnelsAreRunsOfCellsAndNoItemNamesARow) {
  // Two tunnel rows back to back, of one type: one run of tunnel cells.
  const std::string line = line_text("montagna,   1000,   2000,   3\r\nmontagna,   2000,   3000,   13\r\n");
  const std::string service = service_text("segnale,   9950,   2, 4, 1,  1, 0,    2,  2,1,1, 0\r\n");
  const Rendered sources = render(line, service, true);
  const Rendered compiled = render(line, service, false);
  EXPECT_EQ(kinds(sources.parts.profile)["tunnel"], 2);
  EXPECT_EQ(kinds(compiled.parts.profile)["tunnel"], 1);
  EXPECT_EQ(compiled.parts.plan.find("data-source"), std::string::npos);
  EXPECT_EQ(compiled.parts.profile.find("data-source"), std::string::npos);
  EXPECT_EQ(kinds(compiled.parts.profile)["signal"], 1);
}

TEST(View, FaultsAndWarningsAreDrawnWhereTheyLie) {
  // A signal beyond the track (15, at 300000 m: the service's loop ends and
  // compiling goes on), then a progressive that is not a multiple of 50 (2,
  // no position).
  const Rendered r = render(
      line_text("", 241000, "progressiva chilometrica uno,    0,    111025,    0\r\n"),
      service_text("segnale,   9950,   2, 4, 1,  1, 0,    2,  2,1,1, 0\r\n"
                   "segnale,   300000,   2, 4, 1,  1, 0,    2,  2,1,1, 0\r\n"),
      true, {ViewWarning{"near-signal", "two signals 50 m apart", SourcePlace{"svc.txt", 3, 0}, 201, std::nullopt}});
  // One diagnostic is the signal at 300000 m, the other the progressive that is not a multiple of
  // 50.
  ASSERT_EQ(r.compiled.diagnostics.size(), 2u);
  std::vector<std::string> faults, warnings;
  for (const std::string& t : item_tags(r.parts.profile)) {
    if (attribute(t, "data-kind") == "diagnostic") faults.push_back(t);
    if (attribute(t, "data-kind") == "warning") warnings.push_back(t);
  }
  // Only the fault with a position is drawn; the one without it appears only in the tables.
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(attribute(faults[0], "data-metres"), "300000");
  EXPECT_EQ(attribute(faults[0], "data-source"), "svc.txt:3");
  ASSERT_EQ(warnings.size(), 1u);
  // The warning is given cell 201 and no metres, and it is drawn on that cell under its own source
  // place.
  EXPECT_EQ(attribute(warnings[0], "data-cell"), "201");
  EXPECT_EQ(attribute(warnings[0], "data-source"), "svc.txt:3");
  // Both faults are listed; the one with a position links to its place.
  EXPECT_NE(r.parts.tables.find("data-goto=\"diagnostic\" data-cell=\"6000\" data-metres=\"300000\""),
            std::string::npos);
  EXPECT_NE(r.parts.tables.find("error 2: "), std::string::npos);
  EXPECT_NE(r.parts.summary.find("<td data-count=\"warning\">1</td>"), std::string::npos);
}

TEST(View, TextsOfTheModelCannotBreakThePage) {
  // A station name and a board text with markup, an ampersand and a
  // Windows-1252 letter (0xE8).
  const Rendered r = render(line_text("cartello_indicatore,   5000,   </script><b>&\xE8\r\n"),
                            service_text("stazione,   20000, 1, 400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, "
                                         "A'\"<svg onload=x>\r\n"));
  ASSERT_EQ(r.compiled.scenario.error_code, 0);
  const std::string page = render_page(r.parts);
  // Markup is escaped, and the Windows-1252 byte 0xE8 comes out as the two UTF-8 bytes C3 A8.
  EXPECT_NE(r.parts.plan.find("&lt;/script&gt;&lt;b&gt;&amp;\xC3\xA8"), std::string::npos);
  // A single quote becomes &#39; and a double quote becomes &quot;, so neither can close an
  // attribute.
  EXPECT_NE(r.parts.profile.find("A&#39;&quot;&lt;svg onload=x&gt;"), std::string::npos);
  EXPECT_EQ(page.find("<svg onload"), std::string::npos);
  // The data holds no "<": nothing in it can end its script element.
  const size_t data = page.find("<script type=\"application/json\" id=\"view-data\">");
  ASSERT_NE(data, std::string::npos);
  // The JSON body runs from the end of the opening script tag to the next "</script>".
  const size_t from = page.find('>', data) + 1;
  const std::string json = page.substr(from, page.find("</script>", from) - from);
  EXPECT_EQ(json.find('<'), std::string::npos);
  // The embedded data parses back with as many detail lines as the parts hold.
  EXPECT_EQ(nlohmann::json::parse(json)["details"].size(), r.parts.data["details"].size());
  // Self-contained: nothing is loaded from anywhere.
  EXPECT_EQ(page.find(" src="), std::string::npos);
  EXPECT_EQ(page.find("url(http"), std::string::npos);
  std::string rest = page;
  // Every "http" on the page must be either http-equiv or the SVG namespace URI.
  for (size_t at = rest.find("http:"); at != std::string::npos; at = rest.find("http", at + 1)) {
    if (rest.compare(at, 10, "http-equiv") == 0) continue;
    EXPECT_EQ(rest.compare(at, 26, "http://www.w3.org/2000/svg"), 0) << rest.substr(at, 40);
  }
  // The parts as JSON are what the page holds.
  const nlohmann::json parts = parts_json(r.parts);
  EXPECT_EQ(parts["plan"], std::string(r.parts.plan));
  EXPECT_EQ(parts["data"], r.parts.data);
}

TEST(View, APageEvenWithoutATrack) {
  Rendered r;
  // Only a service is given, so compiling fails with error 101. The page must still render, with
  // empty drawings and the error listed.
  Sources sources;  // no line description: error 101, nothing sized
  sources.service = SourceText{"svc.txt", service_text("")};
  r.compiled = compile_scenario(1, Names{}, sources, &r.origins);
  ViewInput in;
  in.scenario = &r.compiled.scenario;
  in.sources = &sources;
  in.origins = &r.origins;
  in.diagnostics = r.compiled.diagnostics;
  in.fatal = r.compiled.fatal;
  const ViewParts parts = render_parts(in);
  EXPECT_TRUE(item_tags(parts.plan).empty());
  EXPECT_TRUE(item_tags(parts.profile).empty());
  EXPECT_NE(parts.tables.find("error 101"), std::string::npos);
  EXPECT_NE(parts.summary.find("no compiled file written"), std::string::npos);
  EXPECT_FALSE(render_page(parts).empty());
}

// Reads back "Mx yl dx dy dx dy ..." in hundredths.
std::vector<std::pair<double, double>> vertices(std::string_view d) {
  std::vector<std::pair<double, double>> v;
  std::vector<double> n;
  std::string number;
  for (char c : std::string(d) + " ") {
    if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
      if (c == '-' && !number.empty()) {
        n.push_back(std::stod(number));
        number.clear();
      }
      number += c;
    } else if (!number.empty()) {
      n.push_back(std::stod(number));
      number.clear();
    }
  }
  double x = n.at(0), y = n.at(1);
  v.push_back({x, y});
  for (size_t i = 2; i + 1 < n.size(); i += 2) {
    x += n[i];
    y += n[i + 1];
    v.push_back({x, y});
  }
  return v;
}

TEST(View, AxisTicksAreOneTwoOrFiveTimesAPowerOfTenFourToElevenOfThem) {
  struct Case {
    double m0, m1;
    int64_t first, step;
    const char* first_label;
  };
  // For example, 12345 to 12545 m uses a step of 20, so the first tick is 12360 and there are ten
  // ticks up to 12540. For 30100 to 41900 m, the step is 2000 and the ticks run 32000 to 40000,
  // five in all.
  const Case cases[] = {
      {0, 248000, 0, 50000, "0 km"},        {0, 1000000, 0, 100000, "0 km"},
      {12345, 12545, 12360, 20, "12360 m"}, {100, 1100, 100, 100, "100 m"},
      {0, 50, 0, 5, "0 m"},                 {30100, 41900, 32000, 2000, "32 km"},
  };
  for (const Case& c : cases) {
    const std::vector<AxisTick> ticks = axis_ticks(c.m0, c.m1);
    ASSERT_GE(ticks.size(), 4u) << c.m0 << " to " << c.m1;
    EXPECT_LE(ticks.size(), 11u) << c.m0 << " to " << c.m1;
    EXPECT_EQ(ticks[0].metres, c.first);
    EXPECT_EQ(ticks[0].label, c.first_label);
    // All gaps must be equal, so the step is fixed across the whole axis.
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_EQ(ticks[i].metres - ticks[i - 1].metres, c.step);
    EXPECT_LE(static_cast<double>(ticks.back().metres), c.m1);
  }
}

// The steps of a lane's line "M x y H x L x y H x ...": [from, to) metres at y.
struct Step {
  double from, to, y;
};
std::vector<Step> steps_of(const std::string& d) {
  std::vector<Step> steps;
  // Spaces are put around each command letter so the stream reads letters and numbers as separate
  // tokens. M and L only move the point, while H adds a step from the current x to the new one at
  // the current y.
  std::istringstream in(std::regex_replace(d, std::regex("([MLH])"), " $1 "));
  std::string op;
  double x = 0, y = 0;
  while (in >> op) {
    if (op == "M" || op == "L") {
      in >> x >> y;
    } else if (op == "H") {
      double to = 0;
      in >> to;
      steps.push_back({x, to, y});
      x = to;
    }
  }
  return steps;
}

// Takes the first path whose class is exactly "ln " followed by cls, and returns its d attribute,
// or "" if there is none.
std::string lane_path(std::string_view svg, const std::string& cls) {
  const std::string text(svg);
  std::smatch m;
  if (!std::regex_search(text, m, std::regex("<path class=\"ln " + cls + "\" d=\"([^\"]*)\""))) return "";
  return m[1];
}

TEST(View, TheSpeedLineDipsAtTheSlowdownAndNothingIsPlottedPastTheLinesEnd) {
  const Rendered r = built_in();
  // The end the drawings must respect comes from the scenario's table entry 84.
  const int32_t end = r.compiled.scenario.table[84].long2;
  // The assertion keeps that end short of the full track, so the check below can catch lanes drawn
  // to the track's end.
  ASSERT_LT(end, static_cast<int32_t>(r.compiled.scenario.track.size()) * 50);
  EXPECT_NE(r.parts.profile.find("data-end=\"" + std::to_string(end) + "\""), std::string::npos);
  for (const char* cls : {"sp", "ht", "cv", "ad"}) {
    const std::string d = lane_path(r.parts.profile, cls);
    ASSERT_FALSE(d.empty()) << cls;
    double furthest = 0;
    std::istringstream in(std::regex_replace(d, std::regex("([MLH])"), " $1 "));
    std::string op;
    while (in >> op) {
      // For M and L the x is the first number. For any other command the single number is read as
      // x.
      double x = 0, y = 0;
      if (op == "M" || op == "L") {
        in >> x >> y;
      } else {
        in >> x;
      }
      furthest = std::max(furthest, x);
    }
    EXPECT_LE(furthest, end) << cls;
  }
  // The one slowdown (60 km/h, its row at 213950 m): the line stands at the
  // start mark's height all along it, and higher before it.
  std::string start_cy, start_metres, end_metres;
  for (const std::string& t : item_tags(r.parts.profile)) {
    if (attribute(t, "data-kind") == "slowdown-start") {
      start_cy = attribute(t, "cy");
      start_metres = attribute(t, "data-metres");
    }
    if (attribute(t, "data-kind") == "slowdown-end") end_metres = attribute(t, "data-metres");
  }
  ASSERT_FALSE(start_cy.empty());
  const std::vector<Step> steps = steps_of(lane_path(r.parts.profile, "sp"));
  auto y_at = [&](double m) {
    for (const Step& s : steps) {
      if (s.from <= m && m < s.to) return s.y;
    }
    return -1.0;
  };
  const double a = std::stod(start_metres), b = std::stod(end_metres);
  ASSERT_LT(a, b);
  // The points checked are the start, the middle and the metre just before the end, each looked up
  // in the half-open steps.
  for (double m : {a, (a + b) / 2, b - 1}) EXPECT_DOUBLE_EQ(y_at(m), std::stod(start_cy)) << m;
  // SVG y grows downward, so a smaller y just before the slowdown means the line stands higher
  // there.
  EXPECT_LT(y_at(a - 1), std::stod(start_cy));
}

TEST(View, AWarningOfARowThatPlacedNothingStandsWhereTheRowStood) {
  Origins origins;
  origins.cells.resize(300);
  origins.cells.set(200, "svc.txt", 2, 0);
  auto warning = [](int line, const std::string& text) {
    Warning w;
    w.file = "svc.txt";
    w.line = line;
    w.excerpt.source_line = text;
    return w;
  };
  struct Case {
    Warning warning;
    int32_t cell;
    std::optional<int32_t> metres;
  };
  const Case cases[] = {
      // The row placed cell 200: the warning is on it.
      {warning(2, "segnale,    9950,   2, 4, 0,  0, 0,    0,  0,0,0, 0"), 200, std::nullopt},
      // A plain row that placed nothing (dropped): where it stood.
      {warning(3, "segnale,    2000,   2, 4, 0,  0, 0,    0,  0,0,0, 0"), 40, 2000},
      {warning(4, "pendenza,  6025,   3"), 120, 6025},
      // No row to read a position from: the cell of the row before it.
      {warning(5, "pendenzza,  5000,   3"), 200, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::vector<ViewWarning> placed = place_warnings({c.warning}, &origins);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].cell, c.cell) << c.warning.excerpt.source_line;
    EXPECT_EQ(placed[0].metres, c.metres) << c.warning.excerpt.source_line;
  }
}

TEST(View, ALineThatRunsNorthSouthLiesAlongThePlansLongSide) {
  const Rendered r = built_in();
  const std::string plan(r.parts.plan);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(plan, m, std::regex("viewBox=\"(\\S+) (\\S+) (\\S+) (\\S+)\"")));
  // The viewBox's third and fourth numbers are its width and height. The width must exceed twice
  // the height.
  EXPECT_GT(std::stod(m[3]), 2 * std::stod(m[4]));
  // North to the right (the built-in line runs north from its start).
  EXPECT_NE(plan.find("data-north=\"90\""), std::string::npos);
  // The legend names every kind drawn.
  for (const auto& [kind, n] : kinds(r.parts.plan)) {
    EXPECT_NE(plan.find("data-key=\"" + kind + "\""), std::string::npos) << kind;
    EXPECT_NE(std::string(r.parts.profile).find("data-key=\"" + kind + "\""), std::string::npos) << kind;
  }
}

TEST(View, TheRowOfEachItemIsGivenByItsValuesNames) {
  const Rendered r = render(line_text(""), service_text("segnale,    2000,   2, 4, 0,  0, 0,    0,  0,0,0, 0\r\n"));
  const nlohmann::json& rows = r.parts.data["rows"];
  ASSERT_TRUE(rows.contains("svc.txt"));
  // Line 2: the signal row, its shape, then its values as written.
  const std::string text = rows["svc.txt"];
  // The row text starts with its line number, here 2, then the index of its shape, then its values
  // as written.
  ASSERT_EQ(text.rfind("2,", 0), 0u) << text;
  const size_t shape_end = text.find(',', 2);
  // The shape index is the field between "2," and the next comma.
  const nlohmann::json& shape = r.parts.data["shapes"][std::stoi(text.substr(2, shape_end - 2))];
  EXPECT_EQ(shape[0], "segnale");
  // Each value in words, with its unit, from the language's description.
  EXPECT_EQ(shape[2][0], std::string(language::row(language::RowId::kSignal).values[0].words));
  EXPECT_EQ(shape[2][1], "m");
  EXPECT_EQ(text.substr(shape_end), ",2000,2,4,0,0,0,0,0,0,0,0");
  // The row text has as many fields as the shape has entries, so field k of the text lines up with
  // entry k of the shape.
  EXPECT_EQ(std::count(text.begin(), text.end(), ',') + 1, static_cast<long>(shape.size()));
}

TEST(View, ThePathIsDrawnWithinATenthOfAMetre) {
  const Rendered r = built_in();
  const Scenario& s = r.compiled.scenario;
  // The last point drawn is expected two before the path's end.
  const int32_t last = last_drawn_point(s);
  ASSERT_EQ(last, s.path.end - 2);
  // The whole path up to the last point is checked, then two shorter stretches within it.
  for (const auto& [first, end] : {std::pair<int32_t, int32_t>{0, last}, {24350, 26350}, {97000, 98000}}) {
    Text d;
    append_path_data(d, s, first, end);
    const std::vector<std::pair<double, double>> drawn = vertices(d);
    const std::vector<int32_t> kept = simplify_path(s.path.x.data(), s.path.y.data(), first, end, kPathTolerance);
    // Each vertex drawn is one of the points simplify_path keeps, and the stretch must shrink to
    // under a tenth of its points.
    ASSERT_EQ(drawn.size(), kept.size());
    EXPECT_LT(kept.size(), static_cast<size_t>(end - first) / 10);
    double worst = 0;
    for (size_t k = 1; k < kept.size(); ++k) {
      const double ax = drawn[k - 1].first, ay = drawn[k - 1].second;
      const double bx = drawn[k].first, by = drawn[k].second;
      for (int32_t i = kept[k - 1]; i <= kept[k]; ++i) {
        // The drawing's y is the path's y negated, so the source point is flipped to match before
        // measuring.
        const double px = s.path.x[static_cast<size_t>(i)], py = -s.path.y[static_cast<size_t>(i)];
        const double dx = bx - ax, dy = by - ay, n2 = dx * dx + dy * dy;
        // The projection is clamped to the segment, so this is the distance to the segment and not
        // to its line. A zero-length segment measures from its first vertex.
        const double t = n2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / n2, 0.0, 1.0) : 0.0;
        worst = std::max(worst, std::hypot(ax + t * dx - px, ay + t * dy - py));
      }
    }
    // The vertices are read back from the drawn text, so any rounding in that text counts against
    // the tolerance.
    EXPECT_LE(worst, kDrawnTolerance) << first << " to " << end;
  }
}

}  // namespace
}  // namespace compactor::view

namespace compactor::view {
namespace {

// The built-in page with its running time: the curve with the legs' total,
// and the earliest time and margin on the timed stations' items only.
TEST(ViewRunningTime, CurveAndTimedStationAttributes) {
  Sources sources;
  sources.line = SourceText{"line.txt", render_rows(line_description_rows())};
  sources.service = SourceText{"svc.txt", render_rows(service_description_rows())};
  Origins origins;
  const runtime::TrainModel train;
  // Passing a train model makes compiling also yield a running time, which the drawings use.
  const CompiledScenario c = compile_scenario(1, Names{}, sources, &origins, nullptr, &train);
  ASSERT_TRUE(c.running_time);
  ViewInput in;
  in.scenario = &c.scenario;
  in.origins = &origins;
  in.running_time = &*c.running_time;
  const ViewParts parts = render_parts(in);
  const std::string profile(parts.profile);
  // The immediately invoked lambda lets the match be const while regex_search fills a local one.
  const std::smatch m = [&] {
    std::smatch found;
    std::regex_search(profile, found, std::regex(R"re(<path class="ln fastest-run" data-seconds="([0-9.]+)" d="M)re"));
    return found;
  }();
  ASSERT_FALSE(m.empty());
  // The curve's data-seconds must be within 0.05 of the running time the compiled result holds.
  EXPECT_NEAR(std::stod(m[1].str()), c.running_time->running_s(), 0.05);
  EXPECT_NE(profile.find("<path class=\"ln time-run\""), std::string::npos);
  std::vector<std::string> earliest;
  int timed = 0;
  for (const std::string& tag : item_tags(profile)) {
    if (attribute(tag, "data-kind") != "station") continue;
    if (!attribute(tag, "data-earliest").empty()) {
      ++timed;
      earliest.push_back(attribute(tag, "data-earliest") + " " + attribute(tag, "data-margin"));
    }
  }
  EXPECT_EQ(timed, 3);
  // Each timed station carries its earliest time and its margin.
  EXPECT_EQ(earliest, (std::vector<std::string>{"16:13:00 0.0", "16:50:47 294.7", "17:56:20 820.1"}));
  EXPECT_NE(parts.tables.find("<h2>Running time</h2>"), std::string::npos);

  // Without a run the page is as before: no curve, no attributes.
  in.running_time = nullptr;
  const std::string plain(render_parts(in).profile);
  EXPECT_EQ(plain.find("fastest-run"), std::string::npos);
  EXPECT_EQ(plain.find("data-earliest"), std::string::npos);
}

}  // namespace
}  // namespace compactor::view
