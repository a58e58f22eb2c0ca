#include "view/drawing.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <map>

#include "view/running.h"
#include "view/simplify.h"
#include "view/text.h"

namespace compactor::view {
namespace {

constexpr int32_t kChunk = 5000;  // metres of path per drawn piece

// Where each kind is drawn in the profile: the lane row (y) of its glyph.
struct KindStyle {
  const char* kind;
  double row;  // y of the glyph in the profile
};
constexpr KindStyle kKinds[] = {
    {"diagnostic", 32},         {"warning", 32},          {"signal", 66},
    {"indicator", 88},          {"board", 110},           {"station", 0},
    {"tunnel", 0},              {"slowdown-warning", 176}, {"slowdown-approach", 176},
    {"slowdown-start", 176},    {"slowdown-end", 176},    {"reduction-point", 0},
};

double kind_row(const std::string& kind) {
  for (const KindStyle& k : kKinds) {
    if (kind == k.kind) return k.row;
  }
  return 0;
}

// Point items are circles (one element each, cheap for a browser to lay out
// by the ten thousand), told apart by colour and size. Radii in screen units.
struct Mark {
  const char* kind;
  const char* radius;
};
constexpr Mark kMarks[] = {
    {"signal", "3.5"},          {"indicator", "3.5"},      {"board", "4"},
    {"slowdown-warning", "4"},  {"slowdown-approach", "2"}, {"slowdown-start", "4"},
    {"slowdown-end", "4"},      {"reduction-point", "3.5"}, {"diagnostic", "5"},
    {"warning", "5"},
};

const char* radius(const std::string& kind) {
  for (const Mark& m : kMarks) {
    if (kind == m.kind) return m.radius;
  }
  return "3";
}

const char* kStyle =
    "text{font:11px sans-serif;fill:#222;pointer-events:none}"
    ".item{cursor:pointer}"
    ".item:focus{outline:none}"
    ".item:focus,.item.hi{stroke:#000;stroke-width:2px}"
    "[data-kind=signal],[data-mark=signal]{fill:#d32f2f}"
    "[data-kind=indicator],[data-mark=indicator]{fill:#ef6c00}"
    "[data-kind=board],[data-mark=board]{fill:#6a1b9a}"
    "[data-kind=station],[data-mark=station]{fill:#1565c0}"
    "[data-kind=tunnel],[data-mark=tunnel]{fill:#616161}"
    "[data-kind=slowdown-warning],[data-mark=slowdown-warning]{fill:#f9a825}"
    "[data-kind=slowdown-approach],[data-mark=slowdown-approach]{fill:#fbc02d}"
    "[data-kind=slowdown-start],[data-kind=slowdown-end],[data-mark=slowdown-start],[data-mark=slowdown-end]{fill:#8d6e63}"
    "[data-kind=reduction-point],[data-mark=reduction-point]{fill:#c2185b}"
    "[data-kind=diagnostic],[data-mark=diagnostic]{fill:none;stroke:#b71c1c;stroke-width:2.5px}"
    "[data-kind=warning],[data-mark=warning]{fill:none;stroke:#ff8f00;stroke-width:2.5px}"
    ".start,[data-mark=start]{fill:#2e7d32}"
    // A label with no room at this zoom.
    "text.h{display:none}"
    ".tick{fill:#444}"
    // Both drawings' style sheets apply to the whole page they stand in:
    // lines stay unfilled whatever the kind's colour.
    ".ln,.item.ln{fill:none;vector-effect:non-scaling-stroke}";

// Boxes taken by labels already shown, by columns of 64 units: a label is
// shown only where it takes none of them (as view/view.js places them on
// every zoom; this places them for the drawing as written, which is what a
// standalone SVG shows).
class Room {
 public:
  bool free(double x0, double y0, double x1, double y1) const {
    for (int64_t c = column(x0); c <= column(x1); ++c) {
      auto it = cols_.find(c);
      if (it == cols_.end()) continue;
      for (const Box& b : it->second) {
        if (x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1) return false;
      }
    }
    return true;
  }
  void take(double x0, double y0, double x1, double y1) {
    for (int64_t c = column(x0); c <= column(x1); ++c) cols_[c].push_back({x0, y0, x1, y1});
  }

 private:
  struct Box {
    double x0, y0, x1, y1;
  };
  static int64_t column(double x) { return static_cast<int64_t>(std::floor(x / 64)); }
  std::map<int64_t, std::vector<Box>> cols_;
};

// The width of a text of 10 px (or `px`), a little more than a sans-serif
// font draws it: 0.66 em a character, 1.1 em one beyond ASCII (per mille).
double text_width(std::string_view text, double px = 10) {
  double em = 0;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) em += 0.66;
    else if ((b & 0xC0) == 0xC0) em += 1.1;  // the first byte of a UTF-8 sequence
  }
  return em * px;
}

void append_item_attributes(Text& out, const Item& it, const char* more_classes = "") {
  out += " class=\"item";
  if (*more_classes) {
    out += ' ';
    out += more_classes;
  }
  out += "\" data-kind=\"";
  out += it.kind;
  out += "\" data-cell=\"";
  out += std::to_string(it.cell);
  out += "\" data-metres=\"";
  out += std::to_string(it.metres);
  out += "\"";
  if (!it.source.empty()) {
    out += " data-source=\"";
    append_escaped(out, it.source);
    out += "\"";
  }
  if (!it.earliest.empty()) {
    out += " data-earliest=\"" + it.earliest + "\" data-margin=\"" + it.margin + "\"";
  }
}

// ---- plan ----

struct PlanPoint {
  double x;
  double y;
};

// The plan's coordinates of a computed point (x east, y north): north up,
// or turned a quarter so that north points right or left.
PlanPoint turned(double x, double y, PlanTurn turn) {
  switch (turn) {
    case PlanTurn::kNorthRight: return {y, x};
    case PlanTurn::kNorthLeft: return {-y, -x};
    case PlanTurn::kNorthUp: break;
  }
  return {x, -y};
}

class Plan {
 public:
  explicit Plan(const Scenario& s) : s_(s), last_(last_drawn_point(s)) {
    if (last_ < 1) return;
    // A line that runs mostly north-south is turned to lie along the box's
    // long side, its end to the right of its start.
    const double* x = s.path.x.data();
    const double* y = s.path.y.data();
    for (int32_t i = 0; i <= last_; ++i) {
      minx_ = std::min(minx_, x[i]);
      maxx_ = std::max(maxx_, x[i]);
      miny_ = std::min(miny_, y[i]);
      maxy_ = std::max(maxy_, y[i]);
    }
    if (maxy_ - miny_ > 1.2 * (maxx_ - minx_)) {
      turn_ = s.path.y[static_cast<size_t>(last_)] >= s.path.y[0] ? PlanTurn::kNorthRight : PlanTurn::kNorthLeft;
    }
  }

  bool drawn() const { return last_ >= 1; }
  int32_t last() const { return last_; }
  PlanTurn turn() const { return turn_; }

  // The bounds of the computed points (and of the origin) as drawn: a
  // quarter turn maps the corners of a box to the corners of a box.
  void bounds(double& minx, double& maxx, double& miny, double& maxy) const {
    const PlanPoint a = turned(minx_, miny_, turn_), b = turned(maxx_, maxy_, turn_);
    minx = std::min(a.x, b.x);
    maxx = std::max(a.x, b.x);
    miny = std::min(a.y, b.y);
    maxy = std::max(a.y, b.y);
  }

  PlanPoint at(int64_t metre) const {
    const int32_t i = static_cast<int32_t>(std::clamp<int64_t>(metre, 0, last_));
    return turned(s_.path.x[static_cast<size_t>(i)], s_.path.y[static_cast<size_t>(i)], turn_);
  }

 private:
  const Scenario& s_;
  int32_t last_;
  PlanTurn turn_ = PlanTurn::kNorthUp;
  double minx_ = 0, maxx_ = 0, miny_ = 0, maxy_ = 0;  // metres east and north
};

// A circle's centre on the plan, to the decimetre.
void append_cxy(Text& out, const PlanPoint& p) {
  out += " cx=\"";
  append_hundredths(out, to_hundredths(p.x / 10) * 10);
  out += "\" cy=\"";
  append_hundredths(out, to_hundredths(p.y / 10) * 10);
  out += "\"";
}

// A label's place on the plan, to the decimetre.
void append_xy(Text& out, const PlanPoint& p) {
  out += " x=\"";
  append_hundredths(out, to_hundredths(p.x / 10) * 10);
  out += "\" y=\"";
  append_hundredths(out, to_hundredths(p.y / 10) * 10);
  out += "\"";
}

// A label of the plan: placed beside its point by the script, which shows
// it where it has room, by its priority p (0 first).
void append_plan_label(Text& out, const PlanPoint& at, int priority, std::string_view text, bool shown) {
  out += shown ? "<text class=\"pl\" data-p=\"" : "<text class=\"pl h\" data-p=\"";
  out += std::to_string(priority) + "\"";
  append_xy(out, at);
  out += " dx=\".7em\" dy=\".35em\">";
  append_escaped(out, text);
  out += "</text>";
}

// The width of the column the plan keeps free at its left for the legend,
// the north arrow and the scale, in screen units.
constexpr double kPlanKeyWidth = 190;
constexpr double kPlanWidth = 1200;
constexpr double kPlanHeight = 460;

}  // namespace

void append_path_data(Text& out, const Scenario& s, int32_t first, int32_t last, PlanTurn turn) {
  const int32_t end = last_drawn_point(s);
  first = std::clamp(first, 0, std::max(end, 0));
  last = std::clamp(last, 0, std::max(end, 0));
  if (end < 1 || last <= first) return;
  const double* x = s.path.x.data();
  const double* y = s.path.y.data();
  const std::vector<int32_t> kept = simplify_path(x, y, first, last, kPathTolerance);
  // Absolute coordinates rounded to hundredths, written as the differences of
  // the rounded values: short, and no rounding error adds up along the path.
  // (A quarter turn moves no point off the computed one.)
  PlanPoint p0 = turned(x[kept[0]], y[kept[0]], turn);
  int64_t px = to_hundredths(p0.x), py = to_hundredths(p0.y);
  out += 'M';
  append_hundredths(out, px);
  out += ' ';
  append_hundredths(out, py);
  out += 'l';
  for (size_t k = 1; k < kept.size(); ++k) {
    const PlanPoint q = turned(x[kept[k]], y[kept[k]], turn);
    const int64_t qx = to_hundredths(q.x), qy = to_hundredths(q.y);
    if (k > 1) out += ' ';
    append_hundredths(out, qx - px);
    out += ' ';
    append_hundredths(out, qy - py);
    px = qx;
    py = qy;
  }
}

Text plan_svg(const Scenario& s, const Items& items) {
  const Plan plan(s);
  Text out;
  // Room for it all at once (pages never written cost nothing).
  out.reserve((1 << 16) + items.size() * 200 + static_cast<size_t>(std::max(plan.last(), 0)) / 2);
  if (!plan.drawn()) {
    out += "<svg id=\"plan\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 600 60\" data-u=\"1\">";
    out += "<text x=\"10\" y=\"30\">No path: the scenario was compiled without it.</text></svg>";
    return out;
  }
  const PlanTurn turn = plan.turn();
  const int32_t line_length = s.table[84].long2;
  // Where the line ends on the path: what follows is drawn as track past it.
  const int32_t end = line_length > 0 && line_length < plan.last() ? line_length : plan.last();
  // Bounds of the computed points, as drawn.
  double minx = 0, maxx = 0, miny = 0, maxy = 0;
  plan.bounds(minx, maxx, miny, maxy);
  double w = maxx - minx, h = maxy - miny;
  const double span = std::max({w, h, 100.0});
  const double pad = span * 0.04;
  // Not thinner than a tenth of its length, so that a straight line shows.
  if (w < span / 10) {
    minx -= (span / 10 - w) / 2;
    w = span / 10;
  }
  if (h < span / 10) {
    miny -= (span / 10 - h) / 2;
    h = span / 10;
  }
  // The whole line fits the box beside the legend's column: world units per
  // screen unit for a box of 1200 by 460, glyphs and labels keep their
  // screen size (the script updates it on zoom).
  const double cw = w + 2 * pad, ch = h + 2 * pad;
  const double u = std::max(cw / (kPlanWidth - kPlanKeyWidth), ch / kPlanHeight);
  const double vw = kPlanWidth * u, vh = kPlanHeight * u;
  const double vx = minx - pad - kPlanKeyWidth * u - ((kPlanWidth - kPlanKeyWidth) * u - cw) / 2;
  const double vy = miny - pad - (vh - ch) / 2;
  const std::string r_point = real_text(3 * u);
  const std::string r_fault = real_text(6 * u);

  out += "<svg id=\"plan\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"";
  append_real(out, vx);
  out += ' ';
  append_real(out, vy);
  out += ' ';
  append_real(out, vw);
  out += ' ';
  append_real(out, vh);
  const int north = turn == PlanTurn::kNorthRight ? 90 : turn == PlanTurn::kNorthLeft ? -90 : 0;
  out += "\" preserveAspectRatio=\"xMidYMid meet\" data-u=\"" + real_text(u) + "\" data-north=\"" +
         std::to_string(north) + "\" style=\"--u:" + real_text(u) + "\">";
  out += "<style>";
  out += kStyle;
  out += "#plan text{font-size:calc(11px * var(--u))}"
         "#plan .overlay text{font-size:10px}"
         "#plan .overlay .bg{fill:#fcfcfc;opacity:.85}"
         "#plan .overlay .arrow{fill:#37474f}"
         "#plan .overlay .scale{stroke:#37474f;stroke-width:2px}"
         "#plan .track{stroke:#37474f;stroke-width:2px}"
         "#plan .track.past{stroke:#b0bec5;stroke-dasharray:6 4}"
         "#plan .tun{stroke:#9e9e9e;stroke-width:6px;stroke-dasharray:4 2}"
         "#plan .plat{stroke:#1565c0;stroke-width:7px}"
         "#plan .slow{stroke:#f9a825;stroke-width:4px;opacity:.7}"
         "#plan #plan-stretch,#plan .stretch-key{stroke:#00bcd4;stroke-width:9px;opacity:.45}"
         "#plan circle{r:calc(3px * var(--u))}"
         "#plan circle[data-kind=diagnostic],#plan circle[data-kind=warning],#plan circle.start{r:calc(6px * var(--u))}"
         "#plan circle.tick{r:calc(1.5px * var(--u))}"
         "#plan .overlay circle{r:4px}"
         "#plan circle.item:focus,#plan circle.item.hi{stroke-width:calc(2px * var(--u))}"
         "#plan [data-kind=diagnostic],#plan [data-kind=warning]{stroke-width:calc(2.5px * var(--u))}";
  out += "</style>";

  // The path, in pieces of 5 km; the track past the line's end apart.
  out += "<g class=\"paths\">";
  auto pieces = [&](int32_t from, int32_t to, const char* cls) {
    for (int32_t a = from; a < to; a += kChunk) {
      const int32_t b = std::min(to, a + kChunk);
      out += "<path class=\"ln track";
      out += cls;
      out += "\" data-from=\"" + std::to_string(a) + "\" data-to=\"" + std::to_string(b) + "\" d=\"";
      append_path_data(out, s, a, b, turn);
      out += "\"/>";
    }
  };
  pieces(0, end, "");
  pieces(end, plan.last(), " past");
  out += "</g>";

  // Slowdown stretches.
  out += "<g class=\"slows\">";
  for (const Slowdown& sd : slowdowns(s)) {
    out += "<path class=\"ln slow\" d=\"";
    append_path_data(out, s, sd.start_cell * 50, sd.end_cell * 50, turn);
    out += "\"/>";
  }
  out += "</g>";
  out += "<path id=\"plan-stretch\" class=\"ln\" d=\"\"/>";

  std::vector<LegendKey> keys;
  {
    LegendKey k;
    k.key = "track";
    k.words = "track";
    k.line = true;
    k.mark_class = "track";
    keys.push_back(k);
    if (end < plan.last()) {
      k.key = "past-end";
      k.words = "past the line's end";
      k.mark_class = "track past";
      keys.push_back(k);
    }
    k.key = "profile-stretch";
    k.words = "shown in the profile";
    k.mark_class = "stretch-key";
    keys.push_back(k);
    k.key = "start";
    k.words = "start";
    k.line = false;
    k.mark_class = "";
    keys.push_back(k);
  }
  for (LegendKey k : item_keys(items)) {
    if (k.bar) {  // drawn along the track on the plan
      k.bar = false;
      k.line = true;
      k.mark_class = k.key == "station" ? "plat" : "tun";
    }
    keys.push_back(std::move(k));
  }
  double bottom = 0;
  Text legend;
  append_legend(legend, 8, 8, kPlanKeyWidth - 16, keys, &bottom);

  // The labels, placed for the box as written: right of their point, by
  // priority (the start and the line's end, stations, boards, tunnels, then
  // the kilometres, every n-th so that they stand 40 units apart at least),
  // clear of the legend's column.
  struct PlanLabel {
    PlanPoint at;
    int priority;
    std::string text;
    int64_t km = -1;
    bool shown = false;
  };
  std::vector<PlanLabel> labels;
  labels.push_back({plan.at(0), 0, "start"});
  if (end < plan.last()) labels.push_back({plan.at(end), 0, "line's end"});
  for (const Item& it : items) {
    if (it.label.empty()) continue;
    if (it.kind == "station") labels.push_back({plan.at(it.metres), 1, it.label});
    if (it.kind == "board") labels.push_back({plan.at(it.metres), 2, it.label});
    if (it.kind == "tunnel") labels.push_back({plan.at((it.metres + it.end_metres) / 2), 3, it.label});
  }
  const size_t first_km = labels.size();
  const std::vector<KilometrePost> posts = kilometre_posts(s, plan.last());
  for (const KilometrePost& k : posts) labels.push_back({plan.at(k.metres), 5, std::to_string(k.km), k.km});
  {
    int64_t every = 1;
    for (int step = 0; 1000 / u * static_cast<double>(every) < 40 && step < 30; ++step) {
      static constexpr int64_t kDigits[] = {1, 2, 5};
      int64_t p10 = 1;
      for (int i = 0; i < (step + 1) / 3; ++i) p10 *= 10;
      every = kDigits[(step + 1) % 3] * p10;
    }
    Room room;
    room.take(0, 0, kPlanKeyWidth, bottom + 86);
    std::vector<size_t> order(labels.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return labels[a].priority < labels[b].priority; });
    for (size_t i : order) {
      PlanLabel& l = labels[i];
      if (l.km >= 0 && l.km % every != 0) continue;
      const double sx = (l.at.x - vx) / u, sy = (l.at.y - vy) / u;
      const double x0 = sx + 0.7 * 11 - 1, x1 = sx + 0.7 * 11 + text_width(l.text, 11) + 1;
      const double y0 = sy + 0.35 * 11 - 11, y1 = sy + 0.35 * 11 + 3;
      if (x0 < 0 || x1 > kPlanWidth || y0 < 0 || y1 > kPlanHeight || !room.free(x0, y0, x1, y1)) continue;
      room.take(x0, y0, x1, y1);
      l.shown = true;
    }
  }

  // Kilometre ticks: where the progressives' reading is a whole kilometre.
  out += "<g class=\"kms\">";
  for (size_t i = first_km; i < labels.size(); ++i) {
    const PlanLabel& l = labels[i];
    out += "<circle class=\"tick\" r=\"" + real_text(1.5 * u) + "\"";
    append_cxy(out, l.at);
    out += l.shown ? "/><text class=\"kl\" data-k=\"" : "/><text class=\"kl h\" data-k=\"";
    out += std::to_string(l.km) + "\"";
    append_xy(out, l.at);
    out += " dx=\".6em\" dy=\".35em\">" + l.text + "</text>";
  }
  out += "</g>";

  // Stretch items: tunnels over their cells, platforms.
  out += "<g class=\"stretches\">";
  for (const Item& it : items) {
    if (it.kind != "tunnel" && it.kind != "station") continue;
    out += "<path";
    append_item_attributes(out, it, it.kind == "tunnel" ? "ln tun" : "ln plat");
    out += " d=\"";
    if (it.kind == "tunnel") {
      append_path_data(out, s, it.metres, it.end_metres, turn);
    } else {
      // The station's platform, from the table entry (kept in the details).
      append_path_data(out, s, it.platform_start, it.platform_end, turn);
    }
    out += "\"/>";
  }
  out += "</g>";

  // Point items.
  out += "<g class=\"points\">";
  for (const Item& it : items) {
    if (it.kind == "tunnel" || it.kind == "station") continue;
    out += "<circle";
    append_item_attributes(out, it);
    out += " r=\"";
    out += radius(it.kind) == std::string("5") ? r_fault : r_point;
    out += "\"";
    append_cxy(out, plan.at(it.metres));
    out += "/>";
  }
  out += "</g>";

  // Labels: the start and the line's end, station names, board texts,
  // tunnels (at their middle).
  out += "<g class=\"labels\">";
  for (size_t i = 0; i < first_km; ++i) {
    append_plan_label(out, labels[i].at, labels[i].priority, labels[i].text, labels[i].shown);
  }
  out += "</g>";
  {
    const PlanPoint start = plan.at(0);
    out += "<circle class=\"start\" r=\"" + real_text(6 * u) + "\"";
    append_cxy(out, start);
    out += "/>";
  }

  // The legend, the north arrow and the scale, in screen units at the box's
  // top left (the script keeps them there on zoom).
  out += "<g class=\"overlay\" transform=\"translate(";
  append_real(out, vx);
  out += ' ';
  append_real(out, vy);
  out += ") scale(";
  append_real(out, u);
  out += ")\">";
  out += "<rect class=\"bg\" x=\"2\" y=\"2\" width=\"" + real_text(kPlanKeyWidth - 4) + "\" height=\"" +
         real_text(bottom + 84) + "\"/>";
  out += legend;
  // North: an arrow turned as the plan is.
  out += "<g class=\"north\" transform=\"translate(24 " + real_text(bottom + 22) + ") rotate(" +
         std::to_string(north) + ")\"><path class=\"arrow\" d=\"M0 -14L6 8L0 3L-6 8Z\"/></g>";
  out += "<text class=\"nl\" x=\"40\" y=\"" + real_text(bottom + 26) + "\">north</text>";
  // The scale: 1, 2 or 5 times a power of ten metres, some 100 units long.
  {
    int64_t len = 1;
    for (;;) {
      int64_t p = 1;
      while (p * 10 <= len) p *= 10;
      const int64_t next = len / p == 1 ? 2 * p : len / p == 2 ? 5 * p : 10 * p;
      if (static_cast<double>(next) / u > 120 || next > 100000000) break;
      len = next;
    }
    AxisTick tick;
    tick.metres = len;
    tick.label = len >= 1000 ? std::to_string(len / 1000) + " km" : std::to_string(len) + " m";
    const double px = static_cast<double>(tick.metres) / u;
    out += "<path class=\"scale\" d=\"M8 " + real_text(bottom + 48) + "h" + real_text(px) + "\"/>";
    out += "<text class=\"sl\" x=\"" + real_text(px + 14) + "\" y=\"" + real_text(bottom + 52) + "\">";
    append_escaped(out, tick.label);
    out += "</text>";
  }
  // The stretch of the line in the box (the script tells it on zoom).
  out += "<text class=\"caption\" x=\"8\" y=\"" + real_text(bottom + 74) + "\">shown: 0 to " +
         std::to_string(plan.last()) + " m</text>";
  out += "</g>";
  out += "</svg>";
  return out;
}

// ---- profile ----

namespace {

constexpr double kPlotRight = kProfileWidth - kProfileRight;

struct Lane {
  const char* name;
  double top;
  double bottom;
};

// The lanes, top to bottom: each its name, the room above it and its
// height. A lane more is one row here (and its drawing below).
struct LaneSpec {
  const char* name;
  double gap;
  double height;
};
constexpr LaneSpec kLaneSpecs[] = {
    {"faults", 20, 24}, {"items", 6, 132},    {"speed", 8, 110},
    {"height", 12, 90}, {"curvature", 12, 46}, {"adhesion", 12, 40},
};
constexpr size_t kLaneCount = std::size(kLaneSpecs);

constexpr Lane lane_at(size_t n) {
  double top = 0;
  for (size_t i = 0; i < n; ++i) top += kLaneSpecs[i].gap + kLaneSpecs[i].height;
  top += kLaneSpecs[n].gap;
  return {kLaneSpecs[n].name, top, top + kLaneSpecs[n].height};
}
constexpr Lane kFaults = lane_at(0);
constexpr Lane kItems = lane_at(1);
constexpr Lane kSpeed = lane_at(2);
constexpr Lane kHeight = lane_at(3);
constexpr Lane kCurve = lane_at(4);
constexpr Lane kAdhesion = lane_at(5);
constexpr double kAxis = lane_at(kLaneCount - 1).bottom + 12;
constexpr double kCaption = kAxis + 32;
constexpr double kLegendTop = kAxis + 42;
constexpr double kLegendRow = 16;

// The rows of the items lane, from its top. Label rows lie 13 units apart
// at least, so that no two labels of 10 px text touch.
constexpr double kTunnelBar = kItems.top + 3, kTunnelLabels = kItems.top + 21;
constexpr double kSignalRow = kItems.top + 32;
constexpr double kIndicatorLabels = kItems.top + 48, kIndicatorRow = kItems.top + 56;
constexpr double kBoardRow = kItems.top + 70, kBoardLabels = kItems.top + 85;
constexpr double kPlatformBar = kItems.top + 92, kStationLabels = kItems.top + 113, kTimeLabels = kItems.top + 126;

double profile_row(const std::string& kind) {
  if (kind == "diagnostic" || kind == "warning") return (kFaults.top + kFaults.bottom) / 2;
  if (kind == "signal") return kSignalRow;
  if (kind == "indicator") return kIndicatorRow;
  if (kind == "board") return kBoardRow;
  return kind_row(kind);
}

class Axis {
 public:
  Axis(double m0, double m1) : m0_(m0), k_((kPlotRight - kProfileLeft) / std::max(1.0, m1 - m0)) {}
  double x(double m) const { return kProfileLeft + (m - m0_) * k_; }
  double k() const { return k_; }
  double m0() const { return m0_; }

 private:
  double m0_;
  double k_;
};

void append_num(Text& out, double v) { append_real(out, v); }
// Places along the profile's axis, to a tenth of a unit.
void append_tenths(Text& out, double v) { append_hundredths(out, to_hundredths(v / 10) * 10); }

// A step line over runs of cells, up to `end` metres: y of each run's value,
// in metres along x.
void append_steps(Text& out, const std::vector<Run>& runs, int32_t unit, int64_t end,
                  const std::function<double(int32_t)>& y) {
  bool first = true;
  for (const Run& r : runs) {
    const int64_t a = static_cast<int64_t>(r.first) * unit;
    if (a >= end) break;
    const double yy = y(r.value);
    out += first ? "M" : "L";
    out += std::to_string(a);
    out += ' ';
    append_num(out, yy);
    out += "H";
    out += std::to_string(std::min<int64_t>((static_cast<int64_t>(r.last) + 1) * unit, end));
    first = false;
  }
}

// What the legend says of each kind of item, in the order it lists them.
struct KindWords {
  const char* kind;
  const char* words;
};
constexpr KindWords kKindWords[] = {
    {"station", "station (platform)"},   {"tunnel", "tunnel"},
    {"signal", "signal"},                {"indicator", "speed indicator"},
    {"board", "direction board"},        {"slowdown-warning", "slowdown warning"},
    {"slowdown-approach", "slowdown approach"}, {"slowdown-start", "slowdown start"},
    {"slowdown-end", "slowdown end"},    {"reduction-point", "speed reduction point"},
    {"diagnostic", "fault"},             {"warning", "warning"},
};

}  // namespace

std::vector<AxisTick> axis_ticks(double m0, double m1) {
  std::vector<AxisTick> ticks;
  const double width = m1 - m0;
  if (!(width > 0)) return ticks;
  // The smallest step of 1, 2 or 5 times a power of ten that leaves at most
  // ten steps across: between 4 and 11 ticks then fall in the range.
  int64_t step = 1;
  while (width / static_cast<double>(step) > 10) {
    int64_t p = 1;
    while (p * 10 <= step) p *= 10;
    const int64_t digit = step / p;
    step = digit == 1 ? 2 * p : digit == 2 ? 5 * p : 10 * p;
  }
  const int64_t first = static_cast<int64_t>(std::ceil(m0 / static_cast<double>(step))) * step;
  for (int64_t m = first; static_cast<double>(m) <= m1; m += step) {
    AxisTick t;
    t.metres = m;
    if (step >= 1000) {
      t.label = std::to_string(m / 1000) + " km";
    } else {
      t.label = std::to_string(m) + " m";
    }
    ticks.push_back(std::move(t));
  }
  return ticks;
}

void append_legend(Text& out, double left, double top, double width, const std::vector<LegendKey>& keys,
                   double* bottom) {
  out += "<g class=\"legend\">";
  double x = left, y = top;
  for (const LegendKey& k : keys) {
    // 10 px text: no wider than 6.2 units a character.
    const double w = 18 + 6.2 * static_cast<double>(k.words.size()) + 14;
    if (x > left && x + w > left + width) {
      x = left;
      y += kLegendRow;
    }
    out += "<g class=\"key\" data-key=\"";
    out += k.key;
    out += "\">";
    const std::string cx = real_text(x + 6), cy = real_text(y + 6);
    if (k.line) {
      out += "<path class=\"ln " + k.mark_class + "\" d=\"M" + real_text(x) + " " + cy + "h14\"/>";
    } else if (k.bar) {
      out += "<rect class=\"" + k.mark_class + "\" data-mark=\"" + k.key + "\" x=\"" + real_text(x) + "\" y=\"" +
             real_text(y + 2) + "\" width=\"14\" height=\"8\"/>";
    } else {
      out += "<circle data-mark=\"" + k.key + "\" cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"4\"/>";
    }
    out += "<text x=\"" + real_text(x + 18) + "\" y=\"" + real_text(y + 10) + "\">";
    append_escaped(out, k.words);
    out += "</text></g>";
    x += w;
  }
  out += "</g>";
  if (bottom) *bottom = y + kLegendRow;
}

std::vector<LegendKey> item_keys(const Items& items) {
  std::vector<LegendKey> keys;
  std::vector<std::string> present;
  for (const Item& it : items) {
    if (present.empty() || present.back() != it.kind) {
      if (std::find(present.begin(), present.end(), it.kind) == present.end()) present.push_back(it.kind);
    }
  }
  for (const KindWords& k : kKindWords) {
    if (std::find(present.begin(), present.end(), k.kind) == present.end()) continue;
    LegendKey key;
    key.key = k.kind;
    key.words = k.words;
    key.bar = std::string(k.kind) == "station" || std::string(k.kind) == "tunnel";
    key.mark_class = std::string("k-") + k.kind;
    keys.push_back(std::move(key));
  }
  return keys;
}

Text profile_svg(const Scenario& s, const Items& items, const runtime::Result* run) {
  const int32_t track_metres = static_cast<int32_t>(s.track.size()) * 50;
  const int32_t full = std::max<int32_t>(track_metres, 50);
  const int32_t line_length = s.table[84].long2;
  // Where the line ends: values past it are not the line's and are not drawn.
  const int32_t end = line_length > 0 && line_length < full ? line_length : full;
  const Axis axis(0, full);

  // The legend first: its rows set the drawing's height.
  std::vector<LegendKey> keys = item_keys(items);
  auto line_key = [&](const char* key, const char* words, const char* mark) {
    LegendKey k;
    k.key = key;
    k.words = words;
    k.line = true;
    k.mark_class = mark;
    keys.push_back(std::move(k));
  };
  line_key("speed-limit", "speed limit that applies", "sp");
  line_key("slowdown", "slowdown stretch", "sl");
  line_key("height", "relative height", "ht");
  line_key("curvature", "curvature (s left, d right)", "cv");
  line_key("adhesion", "adhesion", "ad");
  if (run) {
    line_key("fastest-run", "fastest run (speed)", "fastest-run");
    line_key("time-run", "fastest run (time from the start)", "time-run");
  }
  if (end < full) {
    LegendKey k;
    k.key = "past-end";
    k.words = "past the line's end";
    k.bar = true;
    k.mark_class = "past";
    keys.push_back(std::move(k));
  }
  Text legend;
  double legend_bottom = kLegendTop;
  append_legend(legend, kProfileLeft, kLegendTop, kPlotRight - kProfileLeft, keys, &legend_bottom);
  const double height = legend_bottom + 4;

  Text out;
  out.reserve((1 << 16) + items.size() * 200 + s.track.size() * 16);
  out += "<svg id=\"profile\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ";
  append_num(out, kProfileWidth);
  out += ' ';
  append_num(out, height);
  out += "\" data-m0=\"0\" data-m1=\"" + std::to_string(full) + "\" data-end=\"" + std::to_string(end) +
         "\" data-left=\"" + real_text(kProfileLeft) + "\" data-right=\"" + real_text(kPlotRight) +
         "\" data-axis=\"" + real_text(kAxis) + "\">";
  out += "<style>";
  out += kStyle;
  out += "#profile .lane{fill:#f7f7f7}"
         "#profile .lname{fill:#555;font-size:10px}"
         "#profile .sp{stroke:#2e7d32;stroke-width:1.5px}"
         "#profile .sl{stroke:#8d6e63;stroke-width:3px}"
         "#profile .ht{stroke:#5d4037;stroke-width:1.5px}"
         "#profile .cv{stroke:#0277bd;stroke-width:1.5px}"
         "#profile .ad{stroke:#7b1fa2;stroke-width:1.5px}"
         "#profile .past{fill:#cfd8dc;opacity:.55}"
         "#profile .end{stroke:#000;stroke-dasharray:3 3}"
         "#profile .tick{stroke:#999}"
         "#profile .labels text,#profile .legend text,#profile .axis text{font-size:10px}"
         "#profile .axis line{stroke:#444}"
         "#profile .k-tunnel{fill:#9e9e9e}"
         "#profile .k-station{fill:#90caf9;stroke:#1565c0}";
  out += "</style>";
  out += "<clipPath id=\"plot\"><rect x=\"" + real_text(kProfileLeft) + "\" y=\"0\" width=\"" +
         real_text(kPlotRight - kProfileLeft) + "\" height=\"" + real_text(height) + "\"/></clipPath>";

  // Lane backgrounds and names.
  for (size_t n = 0; n < kLaneCount; ++n) {
    const Lane l = lane_at(n);
    out += "<rect class=\"lane\" x=\"" + real_text(kProfileLeft) + "\" y=\"" + real_text(l.top) +
           "\" width=\"" + real_text(kPlotRight - kProfileLeft) + "\" height=\"" + real_text(l.bottom - l.top) +
           "\"/>";
    out += "<text class=\"lname\" x=\"4\" y=\"" + real_text((l.top + l.bottom) / 2 + 3) + "\">" + l.name +
           "</text>";
  }

  // The lanes' lines, in metres along x, scaled by the group's transform.
  out += "<g clip-path=\"url(#plot)\"><g class=\"zx\" transform=\"matrix(";
  append_num(out, axis.k());
  out += " 0 0 1 ";
  append_num(out, kProfileLeft);
  out += " 0)\">";

  // The speed limit that applies: the limit of the speed rows, lowered to a
  // slowdown's speed over its stretch (start cell up to its end cell).
  int vmax = 180;
  for (const TrackCell& c : s.track) vmax = std::max(vmax, c.speedStep * 5);
  auto speed_y = [&](double v) { return kSpeed.bottom - 4 - v * (kSpeed.bottom - kSpeed.top - 12) / vmax; };
  const std::vector<Slowdown> slows = slowdowns(s);
  std::vector<int> applies(s.track.size());
  for (size_t i = 0; i < s.track.size(); ++i) applies[i] = s.track[i].speedStep * 5;
  for (const Slowdown& sd : slows) {
    for (int32_t c = sd.start_cell; c < std::max(sd.end_cell, sd.start_cell + 1); ++c) {
      if (c >= 0 && static_cast<size_t>(c) < applies.size()) applies[static_cast<size_t>(c)] =
          std::min(applies[static_cast<size_t>(c)], sd.speed);
    }
  }
  std::vector<Run> speed;
  for (size_t i = 0; i < applies.size(); ++i) {
    if (!speed.empty() && speed.back().value == applies[i]) {
      speed.back().last = static_cast<int32_t>(i);
    } else {
      speed.push_back({static_cast<int32_t>(i), static_cast<int32_t>(i), applies[i]});
    }
  }
  auto applies_at = [&](int32_t cell) {
    return cell >= 0 && static_cast<size_t>(cell) < applies.size() ? applies[static_cast<size_t>(cell)] : 0;
  };
  out += "<path class=\"ln sp\" d=\"";
  append_steps(out, speed, 50, end, [&](int32_t v) { return speed_y(std::clamp(v, 0, vmax)); });
  out += "\"/>";
  out += "<path class=\"ln sl\" d=\"";
  for (const Slowdown& sd : slows) {
    const int64_t a = static_cast<int64_t>(sd.start_cell) * 50;
    if (a >= end) continue;
    out += "M" + std::to_string(a) + " ";
    append_num(out, speed_y(std::clamp(sd.speed, 0, vmax)));
    out += "H" + std::to_string(std::min<int64_t>(static_cast<int64_t>(std::max(sd.end_cell, sd.start_cell + 1)) * 50, end));
  }
  out += "\"/>";

  // Relative height from the gradients (per mille over each 50 m cell).
  const std::vector<Run> grad = cell_runs(s, [](const TrackCell& c) { return c.gradientCode - 100; });
  {
    double h = 0, hmin = 0, hmax = 0;
    for (const Run& r : grad) {
      const int64_t a = static_cast<int64_t>(r.first) * 50;
      if (a >= end) break;
      const int64_t b = std::min<int64_t>((static_cast<int64_t>(r.last) + 1) * 50, end);
      h += r.value * 0.001 * static_cast<double>(b - a);
      hmin = std::min(hmin, h);
      hmax = std::max(hmax, h);
    }
    const double range = std::max(1.0, hmax - hmin);
    auto hy = [&](double v) { return kHeight.bottom - 14 - (v - hmin) * (kHeight.bottom - kHeight.top - 20) / range; };
    out += "<path class=\"ln ht\" d=\"M0 ";
    append_num(out, hy(0));
    h = 0;
    for (const Run& r : grad) {
      const int64_t a = static_cast<int64_t>(r.first) * 50;
      if (a >= end) break;
      const int64_t b = std::min<int64_t>((static_cast<int64_t>(r.last) + 1) * 50, end);
      h += r.value * 0.001 * static_cast<double>(b - a);
      out += "L" + std::to_string(b) + " ";
      append_num(out, hy(h));
    }
    out += "\"/>";
  }

  // Curvature from the path: class up for right-hand curves, down for left.
  const std::vector<Run> curves = curvature_runs(s);
  const double cmid = (kCurve.top + kCurve.bottom) / 2;
  out += "<path class=\"ln cv\" d=\"";
  {
    bool first = true;
    for (const Run& r : curves) {
      if (r.first - 1 >= end) break;
      out += first ? "M" : "L";
      out += std::to_string(r.first - 1);
      out += ' ';
      append_num(out, cmid - r.value * 3.5);
      out += "H" + std::to_string(std::min(r.last, end));
      first = false;
    }
  }
  out += "\"/>";

  // Adhesion.
  const std::vector<Run> adh = cell_runs(s, [](const TrackCell& c) { return static_cast<int>(c.adhesion); });
  int amax = 1;
  for (const Run& r : adh) amax = std::max(amax, r.value);
  out += "<path class=\"ln ad\" d=\"";
  append_steps(out, adh, 50, end, [&](int32_t v) {
    return kAdhesion.bottom - 4 - v * (kAdhesion.bottom - kAdhesion.top - 10) / static_cast<double>(amax);
  });
  out += "\"/>";

  // The line's end.
  out += "<path class=\"ln end\" d=\"M" + std::to_string(end) + " " + real_text(kFaults.top) + "V" +
         real_text(kAxis) + "\"/>";
  if (run) append_run_curves(out, *run, kSpeed.top, kSpeed.bottom, vmax);
  out += "</g></g>";

  // Everything placed by its metres; the script moves it on zoom.
  out += "<g clip-path=\"url(#plot)\" class=\"placed\">";

  // The track past the line's end, shaded over every lane.
  if (end < full) {
    out += "<rect class=\"past\" data-m=\"" + std::to_string(end) + "\" data-a=\"" + std::to_string(end) +
           "\" data-b=\"" + std::to_string(full) + "\" x=\"";
    append_num(out, axis.x(end));
    out += "\" y=\"" + real_text(kFaults.top) + "\" width=\"";
    append_num(out, std::max(1.0, axis.x(full) - axis.x(end)));
    out += "\" height=\"" + real_text(lane_at(kLaneCount - 1).bottom - kFaults.top) + "\"/>";
  }

  // Tunnels and platforms as bars.
  for (const Item& it : items) {
    const bool tunnel = it.kind == "tunnel";
    if (!tunnel && it.kind != "station") continue;
    // Drawn over the track only: a first platform may begin before metre 0.
    const double a = std::clamp<double>(tunnel ? it.metres : it.platform_start, 0, track_metres);
    const double b = std::clamp<double>(tunnel ? it.end_metres : it.platform_end, a, track_metres);
    out += "<rect";
    append_item_attributes(out, it, tunnel ? "k-tunnel" : "k-station");
    out += " data-a=\"";
    append_num(out, a);
    out += "\" data-b=\"";
    append_num(out, b);
    out += "\" x=\"";
    append_num(out, axis.x(a));
    out += "\" y=\"" + real_text(tunnel ? kTunnelBar : kPlatformBar) + "\" width=\"";
    append_num(out, std::max(1.0, axis.x(b) - axis.x(a)));
    out += "\" height=\"" + std::string(tunnel ? "7" : "9") + "\"/>";
  }

  // Point items. The slowdown's marks and the reduction points stand on the
  // speed line: the warning and the approach at the limit that applies
  // there, the start and the end at the slowdown's speed.
  const double rmid = speed_y(180);
  for (const Item& it : items) {
    if (it.kind == "tunnel" || it.kind == "station") continue;
    double y = profile_row(it.kind);
    const bool on_track = it.cell >= 0 && static_cast<size_t>(it.cell) < s.track.size();
    if (it.kind == "reduction-point" && on_track) {
      const TrackCell& c = s.track[static_cast<size_t>(it.cell)];
      y = c.kind == kReductionPoint ? speed_y(std::clamp<int>(c.paramA, 0, vmax)) : rmid;
    } else if ((it.kind == "slowdown-start" || it.kind == "slowdown-end") && on_track) {
      const TrackCell& c = s.track[static_cast<size_t>(it.cell)];
      y = speed_y(std::clamp<int>(c.paramA, 0, vmax));
    } else if (it.kind == "slowdown-warning" || it.kind == "slowdown-approach") {
      y = speed_y(std::clamp(applies_at(it.cell), 0, vmax));
    }
    out += "<circle";
    append_item_attributes(out, it);
    out += " r=\"";
    out += radius(it.kind);
    out += "\" cx=\"";
    append_tenths(out, axis.x(it.metres));
    out += "\" cy=\"";
    append_num(out, y);
    out += "\"/>";
  }

  // Labels, row by row, shown where they have room, the more important rows
  // first (view/view.js does the same on every zoom): a label near the
  // plot's right edge moves left, one without room is hidden (class h, and
  // no x until the script places it).
  struct LabelRow {
    const char* name;
    double y;  // the row's height; NaN: each label has its own
  };
  constexpr double kOwnY = std::numeric_limits<double>::quiet_NaN();
  // In the order of importance.
  const LabelRow rows[] = {
      {"end", kFaults.top - 5}, {"station", kStationLabels}, {"board", kBoardLabels},
      {"tunnel", kTunnelLabels}, {"slowdown", kOwnY},        {"indicator", kIndicatorLabels},
      {"time", kTimeLabels},     {"earliest", kSpeed.top + 9}, {"speed", kOwnY},
      {"gradient", kHeight.bottom - 2}, {"curvature", kCurve.bottom - 2}, {"adhesion", kAdhesion.top + 9},
  };
  struct Label {
    size_t row;
    double m;
    double y;
    std::string text;
    double x = 0;
    bool shown = false;
    bool late = false;  // an earliest arrival after the scheduled time
  };
  std::vector<Label> labels;
  auto label = [&](size_t row, double m, double y, std::string text) {
    labels.push_back({row, m, std::isnan(rows[row].y) ? y : rows[row].y, std::move(text)});
  };
  if (end < full) label(0, end + 1.0, kOwnY, "past the line's end");
  for (const Item& it : items) {
    if (it.kind == "station") label(1, it.metres, kOwnY, it.label);
    if (it.kind == "board") label(2, it.metres, kOwnY, it.label);
    if (it.kind == "tunnel") label(3, it.metres, kOwnY, it.label);
  }
  for (const Slowdown& sd : slows) {
    if (static_cast<int64_t>(sd.start_cell) * 50 >= end) continue;
    label(4, sd.start_cell * 50.0, speed_y(std::clamp(sd.speed, 0, vmax)) + 12, "slowdown " + std::to_string(sd.speed));
  }
  for (const Item& it : items) {
    if (it.kind == "indicator") label(5, it.metres, kOwnY, it.label);
    // A station without a time (not a stop) shows none.
    if (it.kind == "station" && it.time != "00:00:00") label(6, it.metres, kOwnY, it.time);
  }
  // The earliest arrival and the margin of each timed station, on the speed
  // lane under the fastest run.
  if (run) {
    for (const Item& it : items) {
      if (it.kind != "station" || it.earliest.empty()) continue;
      label(7, it.metres, kOwnY, it.earliest + (it.margin_text.empty() ? "" : " " + it.margin_text));
      labels.back().late = it.late;
    }
  }
  for (const Run& r : speed) {
    if (static_cast<int64_t>(r.first) * 50 >= end) break;
    label(8, r.first * 50.0, speed_y(std::clamp(r.value, 0, vmax)) - 3, std::to_string(r.value));
  }
  for (const Run& r : grad) {
    if (static_cast<int64_t>(r.first) * 50 >= end) break;
    label(9, r.first * 50.0, kOwnY, std::to_string(r.value) + "\u2030");
  }
  for (const Run& r : curves) {
    if (r.first - 1 >= end) break;
    if (r.value != 0) label(10, r.first - 1.0, kOwnY, std::string(r.value < 0 ? "s" : "d") + std::to_string(std::abs(r.value)));
  }
  for (const Run& r : adh) {
    if (static_cast<int64_t>(r.first) * 50 >= end) break;
    label(11, r.first * 50.0, kOwnY, std::to_string(r.value));
  }
  {
    std::vector<size_t> order(labels.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return labels[a].row != labels[b].row ? labels[a].row < labels[b].row : labels[a].m < labels[b].m;
    });
    Room room;
    for (size_t i : order) {
      Label& l = labels[i];
      const double w = text_width(l.text);
      double x = axis.x(l.m);
      if (x < kProfileLeft - 0.5 || x > kPlotRight) continue;
      if (x + w > kPlotRight) x = kPlotRight - w;
      if (x < kProfileLeft || !room.free(x - 1, l.y - 10, x + w + 1, l.y + 3)) continue;
      room.take(x - 1, l.y - 10, x + w + 1, l.y + 3);
      l.x = x;
      l.shown = true;
    }
  }
  for (size_t r = 0; r < std::size(rows); ++r) {
    out += "<g class=\"labels\" data-row=\"";
    out += rows[r].name;
    out += "\"";
    if (!std::isnan(rows[r].y)) {
      out += " data-y=\"" + real_text(rows[r].y) + "\" transform=\"translate(0 " + real_text(rows[r].y) + ")\"";
    }
    out += ">";
    for (const Label& l : labels) {
      if (l.row != r) continue;
      out += "<text data-m=\"";
      append_num(out, l.m);
      if (l.shown) {
        out += "\" x=\"";
        append_tenths(out, l.x);
        if (l.late) out += "\" class=\"late";
      } else {
        out += l.late ? "\" class=\"h late" : "\" class=\"h";
      }
      out += "\"";
      if (std::isnan(rows[r].y)) {
        out += " y=\"";
        append_num(out, l.y);
        out += "\"";
      }
      out += ">";
      append_escaped(out, l.text);
      out += "</text>";
    }
    out += "</g>";
  }
  out += "</g>";

  // The axis of the whole line (the script draws it again for each zoom)
  // and the caption that names the stretch shown.
  out += "<g class=\"axis\">";
  for (const AxisTick& t : axis_ticks(0, full)) {
    const std::string x = real_text(std::clamp(axis.x(static_cast<double>(t.metres)), kProfileLeft, kPlotRight));
    out += "<line x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + real_text(kAxis - 4) + "\" y2=\"" +
           real_text(kAxis + 2) + "\"/>";
    // Kept within the plot: the first and the last label end at its edges.
    const double w = 6.2 * static_cast<double>(t.label.size());
    const double cx = std::clamp(axis.x(static_cast<double>(t.metres)), kProfileLeft + w / 2, kPlotRight - w / 2);
    out += "<text data-m=\"" + std::to_string(t.metres) + "\" x=\"" + real_text(cx) + "\" y=\"" +
           real_text(kAxis + 14) + "\" text-anchor=\"middle\">";
    append_escaped(out, t.label);
    out += "</text>";
  }
  out += "</g>";
  out += "<text class=\"lname caption\" x=\"" + real_text(kProfileLeft) + "\" y=\"" + real_text(kCaption) +
         "\">shown: 0 to " + std::to_string(full) + " m (" + kilometre_text(s, 0) + " to " +
         kilometre_text(s, full) + "); the line ends at " + std::to_string(end) + " m</text>";
  out += legend;
  out += "</svg>";
  return out;
}

}  // namespace compactor::view
