#include "decompile/decompile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>

#include "check/block_pass_steps.h"
#include "compiler/language.h"
#include "compiler/progressive_order.h"
#include "compiler/rounding.h"
#include "format/format.h"

namespace compactor::decompile {
namespace {

// ---------------------------------------------------------------- rows

using language::RowId;

std::string n(int64_t v) { return std::to_string(v); }

// A row laid out as fmt lays it out: "key, v1, v2, ..." and, where the key
// ends in a text, the text last.
std::string row(std::string_view key, std::initializer_list<int64_t> values,
                const std::string* text = nullptr) {
  std::string line(key);
  for (int64_t v : values) line += ", " + n(v);
  if (text) line += ", " + *text;
  return format::format_line(line);
}

// The same for a row of the language, under its own key.
std::string row(RowId id, std::initializer_list<int64_t> values, const std::string* text = nullptr) {
  return row(language::row(id).key, values, text);
}

// The signal repetition's key with 9 codes: its second spelling.
std::string_view nine_codes_key() {
  for (const language::Spelling& s : language::spellings()) {
    if (s.id == RowId::kSignalRepetition) return s.key;
  }
  return language::row(RowId::kSignalRepetition).key;
}

// The section header the sources put a row under.
std::string header(RowId id) { return std::string(language::row(id).section); }

// A comment line: the compiler drops a key field holding "-". Comments hold
// no comma (a comma would end the field) and none of the rows' key words.
std::string comment(const std::string& text) { return "-- " + text; }

// ---------------------------------------------------------------- fills

// One row of a fill (gradients, speed limits, adhesion): it stands at the
// start of `cell` and gives `code` from there on.
struct FillRow {
  int64_t cell = 0;
  int code = 0;
  bool tail = false;  // one of the rows at one position that fill the last cells one by one
};

// The rows whose fills give `codes` (cells 0 to last), the value before the
// first row being `initial`. A fill writes cells up to the one before its
// row's cell and the completion runs on to last - 3, so the last three
// cells stay 0 unless rows at the last allowed position (last - 2) push the
// fill on, each writing one more cell.
std::vector<FillRow> fill_rows(const std::vector<int>& codes, int initial) {
  std::vector<FillRow> rows;
  const int64_t last = static_cast<int64_t>(codes.size()) - 1;
  const int64_t tail = last - 2;
  if (tail < 1) return rows;
  int64_t reach = tail - 1;
  for (int64_t i = last; i >= tail; --i) {
    if (codes[static_cast<size_t>(i)] != 0) {
      reach = i;
      break;
    }
  }
  int current = initial;
  for (int64_t i = 0; i <= std::min(reach, tail - 1); ++i) {
    const int v = codes[static_cast<size_t>(i)];
    if (v != current) {
      rows.push_back({i, v, false});
      current = v;
    }
  }
  for (int64_t j = tail; j <= reach; ++j) rows.push_back({tail, codes[static_cast<size_t>(j)], true});
  return rows;
}

// ---------------------------------------------------------------- path

constexpr double kCurvature[6] = {0.0001, 0.0002, 0.0004, 0.001, 0.002, 0.003};

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct CurveRow {
  int64_t start = 0, length = 0;
  int cls = 0;  // 1 to 6
  bool left = false;
};

// Each computed point is the last one plus the last step, turned by one of
// the twelve curvatures or not at all; the compiler's own arithmetic tells
// which. Runs of one curvature are one curve row: start = the point before
// the run, length = the run's points.
std::vector<CurveRow> curves(const Path& path) {
  std::vector<CurveRow> rows;
  const double* x = path.x.data();
  const double* y = path.y.data();
  int current = 0;  // signed class of the point before: 0 straight
  int64_t run_from = 0;
  auto close_run = [&](int64_t until) {
    if (current == 0) return;
    rows.push_back({run_from - 1, until - run_from + 1, current < 0 ? -current : current, current < 0});
  };
  const int64_t next = std::min<int64_t>(path.next, static_cast<int64_t>(path.x.size()));
  for (int64_t c = 2; c < next; ++c) {
    const double x2 = x[c - 2], x1 = x[c - 1], y2 = y[c - 2], y1 = y[c - 1];
    const double dx = x1 - x2;
    const double dy = y1 - y2;
    int cls = 0;
    // The curvature of the point before first: curves run for hundreds of points.
    const double kc = current < 0 ? -kCurvature[-current - 1] : current > 0 ? kCurvature[current - 1] : 0.0;
    if (current != 0 && same_bits(x1 + (dx + kc * dy), x[c]) && same_bits(y1 + (dy - kc * dx), y[c])) {
      cls = current;
    } else if (!(same_bits(x1 + dx, x[c]) && same_bits(y1 + dy, y[c]))) {
      for (int j = 0; j < 6 && cls == 0; ++j) {
        for (int sign : {1, -1}) {
          const double k = sign * kCurvature[j];
          if (same_bits(x1 + (dx + k * dy), x[c]) && same_bits(y1 + (dy - k * dx), y[c])) {
            cls = sign * (j + 1);
            break;
          }
        }
      }
    }
    if (cls != current) {
      close_run(c - 1);
      current = cls;
      run_from = c;
    }
  }
  close_run(next - 1);
  return rows;
}

// ---------------------------------------------------------------- block pass

// Which speed reduction points the block pass placed itself. A point that the
// final track holds with the pass's own value (180, nothing else) may be the
// pass's or the author's (an author's point above 180 that the pass capped
// reads the same); every other point is the author's. The pass is run again
// over the final track; the first time it asks whether the cell of such a
// point is free, the answer is a choice: yes (the pass places the point
// there) or no (the author's point stands there). A run fails where the pass
// would place a point in a cell the final track holds none in. The place of
// one point decides where the pass looks next, along a slow slowdown and in
// the windows of the slowdowns after it, so a wrong choice may show only much
// further on, and three points of the author side by side leave the pass no
// room at all. The choices are searched depth first in the order the pass
// makes them, yes first: on a failure the latest choice not yet turned is
// turned and the pass runs again. The first run that goes through tells the
// pass's points; points the pass never asks about are the author's.
class PassReplay {
 public:
  explicit PassReplay(const TrackCells& t) : t_(t), last_(static_cast<int>(t.size()) - 1), open_(t.size()) {
    for (size_t c = 0; c < t.size(); ++c) {
      const TrackCell& cell = t[c];
      open_[c] = cell.kind == kReductionPoint && cell.paramA == 180 && cell.paramB == 0 && cell.paramC == 0 &&
                 cell.paramD == 0 && cell.signalTime == 0;
    }
  }

  // True for the cells whose point the pass placed. Should no run go
  // through within the work allowed, the run that got furthest.
  std::vector<bool> run() const {
    std::vector<Choice> choices;
    Outcome best;
    const int64_t runs_allowed = std::max<int64_t>(64, kCellsAllowed / (int64_t{last_} + 2));
    for (int64_t runs = 0; runs < runs_allowed; ++runs) {
      Outcome o = Run(*this, choices).go();
      if (o.through) return o.marked;
      if (runs == 0 || o.reach > best.reach) best = o;
      choices.resize(o.choices);  // those after the failure were not made
      while (!choices.empty() && choices.back().turned) choices.pop_back();
      if (choices.empty()) break;
      choices.back() = {true, true};
    }
    return best.marked;
  }

 private:
  // The work of all runs together, in cells passed over: a fraction of a
  // second; a track needing more gets the run that got furthest.
  static constexpr int64_t kCellsAllowed = 40'000'000;

  struct Choice {
    bool author = false;  // no: the author's point stands in the cell
    bool turned = false;  // the other answer is the one tried now
  };
  // How far a run got: the cell the pass was treating and how many cells it
  // had asked about there.
  using Reach = std::pair<int, int>;
  struct Outcome {
    bool through = false;
    Reach reach{0, 0};
    size_t choices = 0;  // the choices made before it went through or failed
    std::vector<bool> marked;
  };

  // The pass once over the track, following the compiler's pass step by step;
  // where the compiler caps a point or records a fault no cell's kind
  // changes, so neither is done here. Choices beyond those given are yes.
  class Run {
   public:
    Run(const PassReplay& r, std::vector<Choice>& choices)
        : r_(r), choices_(choices), taken_(r.t_.size()), author_(r.t_.size()) {}

    Outcome go() {
      block_steps::walk(*this);
      Outcome o;
      o.through = !failed_;
      o.reach = reach_;
      o.choices = made_;
      o.marked = std::move(taken_);
      return o;
    }

    // The view of the track the pass's steps ask (check/block_pass_steps.h):
    // the final track's cells; where the compiler caps a point or records a
    // fault no cell's kind changes, so neither does anything here.
    int last() const { return r_.last_; }
    bool inside(int64_t c) const { return c >= 0 && c <= r_.last_; }
    uint8_t kind(int64_t c) const { return inside(c) ? r_.t_[static_cast<size_t>(c)].kind : static_cast<uint8_t>(kPlain); }
    int16_t speed(int64_t c) const { return r_.t_[static_cast<size_t>(c)].paramA; }
    bool has_kind(int64_t c, uint8_t k) const { return inside(c) && r_.t_[static_cast<size_t>(c)].kind == k; }
    void treating(int i) {
      treating_ = i;
      asked_ = 0;
    }
    bool stopped() const { return failed_; }
    // Asked by the pass, which places a point wherever the answer is yes.
    bool free(int64_t c) {
      if (failed_ || !inside(c)) return false;
      ++asked_;
      const size_t at = static_cast<size_t>(c);
      if (r_.open_[at]) {
        if (taken_[at] || author_[at]) return false;
        if (made_ == choices_.size()) choices_.push_back({});
        author_[at] = choices_[made_++].author;
        return !author_[at];
      }
      if (is_free(r_.t_[at])) {  // the pass would place a point the final track does not hold
        failed_ = true;
        reach_ = {treating_, asked_};
      }
      return false;
    }
    void mark(int64_t c) { taken_[static_cast<size_t>(c)] = true; }
    void cap(int64_t) {}
    void record(int32_t, int64_t, int, int = -1) {}

   private:
    const PassReplay& r_;
    std::vector<Choice>& choices_;
    size_t made_ = 0;
    std::vector<bool> taken_;   // the pass placed its point here
    std::vector<bool> author_;  // asked, and the author's point stands here
    bool failed_ = false;
    Reach reach_{0, 0};
    int treating_ = 0;
    int asked_ = 0;
  };

  const TrackCells& t_;
  int last_;
  std::vector<bool> open_;  // a point with the pass's value: the pass's or the author's
};

// ---------------------------------------------------------------- signals

struct SignalRow {
  int64_t cell = 0;
  bool hidden = false;  // under a station point, which keeps its other values
  int station = 0;      // the station whose point takes its cell (hidden)
  int64_t q = 0;        // 3 x sx + dx
  int64_t rapp = 0;
};

int64_t floor_mod(int64_t a, int64_t m) { return ((a % m) + m) % m; }

// The values of 3 x sx + dx that give approach code `a` as the k-th code
// of a signal whose paramD is d (10 x rapp + that): 10q + k = a (mod 256), so
// q = ((a - k) / 2) x 77 (mod 128), 77 being 1/5 mod 128, and q = d (mod 10).
std::vector<int64_t> q_for_code(int64_t a, int k, int16_t d) {
  std::vector<int64_t> qs;
  if (floor_mod(a - k, 2) != 0) return qs;
  const int64_t r = floor_mod(floor_mod(a - k, 256) / 2 * 77, 128);
  for (int64_t q = r; q < 640; q += 128) {
    if (floor_mod(q, 10) == floor_mod(d, 10)) qs.push_back(q);
  }
  return qs;
}

// ---------------------------------------------------------------- the scenario

class Decompiler {
 public:
  Decompiler(const TrackCells& track, const Table& table, const Path* path)
      : t_(track), table_(table), path_(path) {
    if (t_.size() > 1) {  // the stamps
      t_[1].paramA = 0;
      t_[1].paramB = 0;
    }
    last_ = static_cast<int64_t>(t_.size()) - 1;
  }

  DecompiledSources run() {
    DecompiledSources out;
    find_stations_and_boards();
    find_station_points();
    if (has_track()) find_slowdowns();
    find_hidden_signals();
    line(out.line);
    service(out.service);
    return out;
  }

 private:
  const TrackCell& cell(int64_t c) const { return t_[static_cast<size_t>(c)]; }
  bool has_track() const { return last_ >= 0; }

  // ------------------------------------------------------------ stations, boards

  void find_stations_and_boards() {
    // Stations fill entries 1 up; a station entry always holds a number
    // (its platform end, or a type from 25 on). Board texts fill 80 down.
    stations_ = 0;
    for (int e = 1; e < kFirstBoardSlot; ++e) {
      const TableEntry& r = table_[static_cast<size_t>(e)];
      const bool numbers = r.kind || r.long1 || r.long2 || r.long3 || r.flag || r.int1 || r.int2 || r.int3 ||
                           r.int4 || r.int5 || r.byte1 || r.byte2 || r.byte3 || r.byte4 || r.long4;
      if (!numbers) break;
      stations_ = e;
    }
    lowest_board_ = kFirstBoardSlot + 1;
    for (int64_t c = 0; c <= last_; ++c) {
      if (cell(c).kind != kDirectionBoard) continue;
      const int slot = cell(c).paramA;
      if (slot > stations_ && slot <= kFirstBoardSlot) {
        board_cell_[slot] = c;
        lowest_board_ = std::min(lowest_board_, slot);
      }
    }
    for (int e = stations_ + 1; e <= kFirstBoardSlot; ++e) {
      if (!table_[static_cast<size_t>(e)].text.empty()) {
        lowest_board_ = std::min(lowest_board_, e);
        break;
      }
    }
  }

  // A station point keeps the values B, C, D and the signal time of what
  // stood in its cell before (it takes the cell whatever held it). Each
  // station point cell, by station.
  void find_station_points() {
    for (int e = 1; e <= stations_; ++e) {
      const std::optional<int64_t> q = station_point(e);
      if (q && cell(*q).kind == kStationPoint && cell(*q).paramA == e) point_station_[*q] = e;
    }
  }

  bool leftovers(int64_t q, int16_t b, int16_t c) const {
    const TrackCell& k = cell(q);
    return k.paramB == b && k.paramC == c && k.paramD == 0 && k.signalTime == 0;
  }
  int station_at(int64_t q) const {
    const auto it = point_station_.find(q);
    return it == point_station_.end() ? 0 : it->second;
  }

  // What is left under station points once the slowdowns have taken theirs:
  // a signal written before the station gives any B, C, D and signal time
  // back; a clean point may have held a direction board.
  void find_hidden_signals() {
    for (const auto& [q, e] : point_station_) {
      if (used_points_.count(q)) continue;
      const TrackCell& c = cell(q);
      if (c.paramB == 0 && c.paramC == 0 && c.paramD == 0 && c.signalTime == 0) {
        clean_points_.push_back(q);
        continue;
      }
      if (c.signalTime == 0 && !approach_evidence(q)) {
        hidden_indicators_.insert(q);  // no approach codes of its own: an indicator gives B, C and D back
        continue;
      }
      SignalRow s;
      s.cell = q;
      s.hidden = true;
      s.station = e;
      signals_.push_back(s);
    }
  }

  // True when a cell 2, 4, 6 or 8 before `q` holds an approach code that no
  // station and no signal in sight gives: a signal stood in `q`.
  bool approach_evidence(int64_t q) const {
    for (int k = 1; k <= 4; ++k) {
      const int64_t c = q - 2 * k;
      if (c < 0 || cell(c).approach == 0) continue;
      // Another writer gives the code: a signal in sight with the units of
      // its paramD as 3 x sx + dx, or a station.
      const int a = cell(c).approach;
      bool covered = false;
      for (int j = 1; j <= 4 && !covered; ++j) {
        const int64_t g = c + 2 * j;
        covered = g <= last_ && cell(g).kind == kSignal && a == low8(10 * floor_mod(cell(g).paramD, 10) + j);
      }
      for (int e = 1; e <= stations_ && !covered; ++e) {
        const std::vector<int64_t> cells = station_approach_cells(e);
        for (size_t k = 0; k < cells.size() && !covered; ++k) covered = cells[k] == c && a == 81 + static_cast<int>(k);
      }
      if (!covered) return true;
    }
    return false;
  }

  // The cells of a station's approach codes 81, 82, 83, 84, in that order
  // (those the station writes).
  std::vector<int64_t> station_approach_cells(int e) const {
    std::vector<int64_t> cells;
    const TableEntry& r = table_[static_cast<size_t>(e)];
    if (r.kind >= 25 || r.kind == 5 || r.kind == 6) return cells;
    const double end_cells = static_cast<double>(r.long2) / 50.0;
    for (int k = 1; k <= 4; ++k) {
      if (!(end_cells - k - 1.0 > 1.0)) break;
      const int64_t c = round_half_even(end_cells - k - 1.0);
      if (c < 0 || c > last_) break;
      cells.push_back(c);
    }
    return cells;
  }

  std::optional<int64_t> station_point(int e) const {
    const TableEntry& r = table_[static_cast<size_t>(e)];
    if (r.kind >= 25) return std::nullopt;
    const double end_cells = static_cast<double>(r.long2) / 50.0;
    if (!(end_cells - 1.0 > 1.0)) return std::nullopt;
    const int64_t q = round_half_even(end_cells - 1.0);
    if (q > last_) return std::nullopt;
    return q;
  }

  // ------------------------------------------------------------ line description

  void line(std::vector<std::string>& out) {
    out.push_back(comment("line description written back from its compiled files"));
    out.push_back(header(RowId::kLineLength));
    const TableEntry& data = table_[84];
    out.push_back(row(RowId::kLineLength, {data.long2}));
    progressives(out);
    const TableEntry& scenery = table_[85];
    out.push_back(row(RowId::kBackgroundOne, {scenery.long1}));
    out.push_back(row(RowId::kBackgroundTwo, {scenery.long3}));
    out.push_back(row(RowId::kBackgroundThree, {scenery.long2}));
    const TableEntry& train = table_[86];
    out.push_back(row(train.long3 == 9 ? nine_codes_key() : language::row(RowId::kSignalRepetition).key,
                      {train.long1, train.long2}));

    out.push_back(header(RowId::kCurve));
    if (path_ == nullptr) {
      out.push_back(comment("compiled without a path: no curves to read back"));
    } else {
      out.push_back(comment("curves read back from the path"));
      for (const CurveRow& c : curves(*path_)) {
        out.push_back(row(language::curve_key(c.left, c.cls), {c.start, c.length}));
      }
    }

    out.push_back(header(RowId::kGradient));
    out.push_back(comment("gradients where they change"));
    if (has_track()) {
      std::vector<int> codes(t_.size());
      for (size_t c = 0; c < t_.size(); ++c) codes[c] = t_[c].gradientCode;
      fill_section(out, fill_rows(codes, 100), RowId::kGradient, [](int code) { return int64_t{code} - 100; });
    }

    out.push_back(header(RowId::kTunnel));
    out.push_back(comment("tunnels: the type plus 10 where markers stand in every fourth cell"));
    if (has_track()) tunnels(out);

    out.push_back(header(RowId::kSpeedIndicator));
    out.push_back(comment("each speed is 20 x the left value + the right one / 5: both sides equal where they can be"));
    for (int64_t c = 0; c <= last_; ++c) {
      if (cell(c).kind == kSpeedIndicator) indicator(out, c, false);
      if (hidden_indicators_.count(c)) indicator(out, c, true);
    }

    out.push_back(header(RowId::kDirectionBoard));
    out.push_back(comment("direction boards in the order of their texts in the table"));
    boards(out);
    for (std::string_view h : language::closing_headers(language::Source::kLine)) out.push_back(std::string(h));
  }

  template <class Value>
  void fill_section(std::vector<std::string>& out, const std::vector<FillRow>& rows, RowId id,
                    Value value) {
    bool said = false;
    for (const FillRow& r : rows) {
      if (r.tail && !said) {
        out.push_back(comment("rows at one position: each pushes the fill one cell further into the last cells"));
        said = true;
      }
      out.push_back(row(id, {r.cell * 50, value(r.code)}));
    }
  }

  // The compiler orders the three progressives by their starts; of the six
  // ways to hand the table's three to the rows "uno", "due" and "tre", the
  // first that orders back to the table is written.
  void progressives(std::vector<std::string>& out) {
    std::array<Progressive, 3> want;
    for (int i = 0; i < 3; ++i) {
      const TableEntry& e = table_[static_cast<size_t>(81 + i)];
      want[static_cast<size_t>(i)] = {e.long1, e.long3 == 1 ? int64_t{low32(int64_t{e.long2} - 100)} : e.long2,
                                      e.long3};
    }
    // uno, due, tre as indexes into `want`.
    static constexpr int kTries[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    const int* pick = kTries[0];
    for (const auto& t : kTries) {
      const Progressive& U = want[static_cast<size_t>(t[0])];
      const Progressive& D = want[static_cast<size_t>(t[1])];
      const Progressive& T = want[static_cast<size_t>(t[2])];
      if (order_progressives(T, D, U) == want) {
        pick = t;
        break;
      }
    }
    constexpr RowId kProgressives[3] = {RowId::kProgressiveOne, RowId::kProgressiveTwo, RowId::kProgressiveThree};
    for (int i = 0; i < 3; ++i) {
      const Progressive& p = want[static_cast<size_t>(pick[i])];
      out.push_back(row(kProgressives[i], {p.start, p.km, p.flag}));
    }
  }

  struct TunnelRow {
    int64_t first = 0, last = -1;
    int64_t tipo = 0;
    std::string why;
  };

  // The tunnels: each run of cells of one type is one row, or several where
  // the markers change their spacing (tunnels that overlapped or touched);
  // a row with markers has them in every fourth cell from its first.
  void tunnels(std::vector<std::string>& out) {
    struct Segment {
      int64_t from, last;
      int value;
      bool markers;
    };
    std::vector<Segment> segments;
    std::vector<bool> explained(t_.size());
    const auto kind = [&](int64_t c) { return cell(c).kind; };
    // The furthest cell a row with markers from `from` can reach from `pos`
    // on, or pos - 1 when no marker of it stands there. Past `last` (the
    // run of its type) it reaches on to its markers in the tunnels that
    // follow without a gap up to `beyond`: their rows come later and give
    // those cells their type, the markers stay (a tunnel that overlapped
    // the next).
    const auto reach = [&](int64_t from, int64_t pos, int64_t last, int64_t beyond) {
      int64_t e = pos - 1, with_marker = pos - 1;
      for (int64_t c = pos; c <= beyond; ++c) {
        const bool place = (c - from + 1) % 4 == 0;
        if (kind(c) == kTunnelMarker && !place) break;
        if (place && kind(c) == kPlain) break;
        if (c <= last || kind(c) == kTunnelMarker) e = c;
        if (kind(c) == kTunnelMarker) with_marker = c;
      }
      return with_marker >= pos ? e : pos - 1;
    };
    for (int64_t c = 0; c <= last_;) {
      const int v = cell(c).tunnel;
      if (v == 0) {
        ++c;
        continue;
      }
      int64_t last = c;
      while (last + 1 <= last_ && cell(last + 1).tunnel == v) ++last;
      int64_t beyond = last;
      while (beyond + 1 <= last_ && cell(beyond + 1).tunnel != 0) ++beyond;
      for (int64_t pos = c; pos <= last;) {
        // A tunnel that starts before the line has its first cell before cell 0.
        int64_t best_from = pos, best = pos - 1;
        for (int64_t from = pos; from >= (pos == 0 ? -3 : pos); --from) {
          const int64_t e = reach(from, pos, last, beyond);
          if (e > best) best = e, best_from = from;
        }
        if (best >= pos) {
          segments.push_back({best_from, best, v, true});
          for (int64_t m = best_from + 3; m <= best; m += 4) {
            if (m >= 0) explained[static_cast<size_t>(m)] = true;
          }
          pos = best + 1;
          continue;
        }
        int64_t marker = pos;
        while (marker <= last && kind(marker) != kTunnelMarker) ++marker;
        if (marker > last) {
          segments.push_back({pos, last, v, false});
          pos = last + 1;
        } else if (marker - 3 > pos) {
          segments.push_back({pos, marker - 4, v, false});
          pos = marker - 3;
        } else {
          segments.push_back({pos, marker, v, false});
          pos = marker + 1;
        }
      }
      c = last + 1;
    }

    std::vector<TunnelRow> rows;
    int64_t previous_end = 0;  // metres: the end of the row before, which the compiler compares with
    const auto emit = [&](TunnelRow t) {
      previous_end = (t.last + 1) * 50;
      rows.push_back(std::move(t));
    };
    // A tunnel that starts within 150 m of the previous row's end becomes
    // type 3; an empty tunnel (no cell) in between prevents it. It ends at
    // 0 m, or for a tunnel from 150 m down 200 m before that one's start.
    const auto keep_type = [&](int64_t first) {
      if (!rows.empty() && first * 50 - previous_end <= 150) {
        emit({0, std::min<int64_t>(-1, first - 5), 0,
              "an empty tunnel: the next one must not start within 150 m of the one before"});
      }
    };
    const auto emit_segment = [&](const Segment& g) {
      if (g.value != 3) keep_type(g.from);
      TunnelRow t{g.from, g.last, 0, ""};
      if (g.markers) {
        t.tipo = g.value + 10;
      } else if (g.value > 10) {
        t.tipo = g.value - 256;
        t.why = "a type above 10 would mean markers: this one is written less 256";
      } else {
        t.tipo = g.value;
      }
      emit(t);
    };
    // Markers that no tunnel of their type explains: a tunnel of type 0
    // ending in the marker's cell, before the others overwrite its type
    // (the first tunnel too, even one from the line's start).
    size_t next = 0;
    for (int64_t c = 0; c <= last_; ++c) {
      if (cell(c).kind != kTunnelMarker || explained[static_cast<size_t>(c)]) continue;
      keep_type(c - 3);
      emit({c - 3, c, 266, "a marker alone: type 0 with markers is 266 (of 256 the type keeps 8 bits: 0)"});
    }
    for (; next < segments.size(); ++next) emit_segment(segments[next]);
    for (const TunnelRow& t : rows) {
      if (!t.why.empty()) out.push_back(comment(t.why));
      out.push_back(row(RowId::kTunnel, {t.first * 50, (t.last + 1) * 50, t.tipo}));
    }
  }

  void indicator(std::vector<std::string>& out, int64_t c, bool hidden) {
    TrackCell k = cell(c);
    if (hidden) {
      k.paramA = 0;  // the station's number now; any speed will do
      out.push_back(comment("a station point later takes this indicator's cell and keeps its other values"));
    }
    struct Pair {
      int64_t left, right;
    };
    bool uneven = false;
    auto split = [&](int16_t code) {
      const int64_t v0 = round_half_even(code / 20.2);
      for (int64_t v = v0 - 1; v <= v0 + 1; ++v) {
        if (round_half_even(static_cast<double>(v) / 5.0 + 20.0 * static_cast<double>(v)) == code) return Pair{v, v};
      }
      uneven = true;
      const int64_t left = code >= 0 ? code / 20 : -((-code + 19) / 20);
      return Pair{left, (code - 20 * left) * 5};
    };
    const Pair a = split(k.paramA), b = split(k.paramB), cc = split(k.paramC);
    int64_t ls, rs;
    if (k.paramD >= 0 && k.paramD % 11 == 0 && k.paramD / 11 <= 9) {
      ls = rs = k.paramD / 11;
    } else {
      ls = k.paramD / 10;
      rs = k.paramD % 10;
    }
    if (uneven) out.push_back(comment("the two sides differ here: no single speed gives these values"));
    out.push_back(row(RowId::kSpeedIndicator, {(c - 1) * 50, a.left, b.left, cc.left, ls, a.right, b.right, cc.right, rs}));
  }

  void boards(std::vector<std::string>& out) {
    size_t next_clean = 0;
    for (int slot = kFirstBoardSlot; slot >= lowest_board_; --slot) {
      const std::string& text = table_[static_cast<size_t>(slot)].text;
      int64_t at;
      if (auto it = board_cell_.find(slot); it != board_cell_.end()) {
        at = it->second;
      } else if (next_clean < clean_points_.size()) {
        at = clean_points_[next_clean++];
        out.push_back(comment("this board stood where a station point now stands"));
      } else {
        out.push_back(comment("no cell holds this board any more: written on the last plain cell"));
        at = last_ - 2;
        while (at > 2 && cell(at).kind != kPlain) --at;
      }
      out.push_back(row(RowId::kDirectionBoard, {(at - 1) * 50}, &text));
    }
  }

  // ------------------------------------------------------------ service description

  void service(std::vector<std::string>& out) {
    out.push_back(comment("service description written back from its compiled files"));
    out.push_back(header(RowId::kCoaches));
    out.push_back(row(RowId::kCoaches, {table_[84].long3}));
    out.push_back(row(RowId::kBrakedMass, {table_[84].long1}));
    out.push_back(row(RowId::kSand, {table_[86].int1}));
    out.push_back(format::format_line(std::string(language::row(RowId::kClock).key) + ", " + n(table_[86].int3) + " " + n(table_[86].int4) + " " +
                                      n(table_[86].int5)));

    out.push_back(header(RowId::kAdhesion));
    out.push_back(comment("adhesion where it changes"));
    if (has_track()) {
      std::vector<int> codes(t_.size());
      for (size_t c = 0; c < t_.size(); ++c) codes[c] = t_[c].adhesion;
      fill_section(out, fill_rows(codes, 0), RowId::kAdhesion, [](int code) { return int64_t{code}; });
    }

    out.push_back(header(RowId::kSpeedLimit));
    out.push_back(comment("limits in km/h where they change"));
    if (has_track()) {
      std::vector<int> codes(t_.size());
      for (size_t c = 0; c < t_.size(); ++c) codes[c] = t_[c].speedStep;
      fill_section(out, fill_rows(codes, 0), RowId::kSpeedLimit, [](int code) { return int64_t{code} * 5; });
    }

    for (int64_t c = 0; c <= last_; ++c) {
      if (cell(c).kind == kSignal) signals_.push_back({c});
    }
    std::sort(signals_.begin(), signals_.end(), [](const SignalRow& a, const SignalRow& b) { return a.cell < b.cell; });
    // 3 x sx + dx of each signal, from paramD (10 x rapp + that) and the
    // approach codes 10 x that + k in the cells 2k before it that still hold
    // them: first from the cells no other row writes, then from the cells
    // whose code no other row gives (a station's, or another signal's as far
    // as it is known), else the units of paramD.
    std::map<int64_t, std::vector<std::pair<int, int>>> writers;  // cell -> (writer, k); stations are -e
    for (int e = 1; e <= stations_; ++e) {
      int k = 1;
      for (int64_t c : station_approach_cells(e)) writers[c].push_back({-e, k++});
    }
    for (size_t j = 0; j < signals_.size(); ++j) {
      for (int k = 1; k <= 4; ++k) writers[signals_[j].cell - 2 * k].push_back({static_cast<int>(j), k});
    }
    std::vector<bool> known(signals_.size());
    for (SignalRow& s : signals_) s.q = floor_mod(cell(s.cell).paramD, 10);
    for (int round = 0; round < 2; ++round) {
      for (size_t j = 0; j < signals_.size(); ++j) {
        if (known[j]) continue;
        SignalRow& s = signals_[j];
        std::map<int64_t, int> votes;
        for (int k = 1; k <= 4; ++k) {
          const int64_t c = s.cell - 2 * k;
          if (c < 0) continue;
          const int a = cell(c).approach;
          const std::vector<std::pair<int, int>>& list = writers[c];
          bool others_give = false;
          for (const auto& [w, kk] : list) {
            if (w == static_cast<int>(j)) continue;
            if (round == 0) others_give = true;
            else if (w < 0) others_give = others_give || a == 80 + kk;
            else others_give = others_give || a == low8(10 * signals_[static_cast<size_t>(w)].q + kk);
          }
          if (others_give) continue;
          for (int64_t q : q_for_code(a, k, cell(s.cell).paramD)) ++votes[q];
        }
        if (votes.empty()) continue;
        int best_votes = votes.count(s.q) ? votes[s.q] : 0;
        for (const auto& [q, v] : votes) {
          if (v > best_votes) s.q = q, best_votes = v;
        }
        known[j] = true;
      }
    }
    for (SignalRow& s : signals_) {
      s.rapp = (int64_t{cell(s.cell).paramD} - s.q) / 10;
    }
    // Where several rows give a cell's code, the last of them in the plain
    // order writes it last; should that ask for a circle, the first of them.
    bool circle = false;
    std::vector<int> order = writer_order(true, circle);
    if (circle) {
      bool again = false;
      std::vector<int> other = writer_order(false, again);
      if (!again) order = std::move(other);
    }

    out.push_back(header(RowId::kStation));
    out.push_back(comment("stations with every value: the platform gives the length"));
    const int ns = stations_;
    size_t at = 0;
    int64_t previous_signal = -1;
    for (; ns > 0 && at < order.size(); ++at) {
      const int w = order[at];
      if (w < ns) {
        for (const SlowdownRow& r : slowdowns_) {
          if (r.before_station != w + 1) continue;
          out.push_back(comment(r.why));
          out.push_back(r.text);
        }
        station(out, w + 1);
        if (w + 1 == ns) {
          ++at;
          break;
        }
        continue;
      }
      const SignalRow& s = signals_[static_cast<size_t>(w - ns)];
      out.push_back(comment(s.hidden ? "a station point below takes this signal's cell and keeps its other values"
                                     : "before the next station: its approach codes give way to the station's"));
      signal(out, s);
    }

    out.push_back(header(RowId::kSlowdown));
    out.push_back(comment("slowdowns and the reduction points of the author (the block pass adds its own)"));
    if (has_track()) slowdowns(out);

    out.push_back(header(RowId::kSignal));
    out.push_back(comment("signals: each pair of values split as tens and units"));
    for (; at < order.size(); ++at) {
      const SignalRow& s = signals_[static_cast<size_t>(order[at] - ns)];
      if (s.cell < previous_signal) {
        out.push_back(comment("out of position order: the approach codes of the later row win"));
      }
      previous_signal = s.cell;
      signal(out, s);
    }
    for (std::string_view h : language::closing_headers(language::Source::kService)) out.push_back(std::string(h));
  }

  // The stations in their order and the signals, ordered so that every cell's
  // approach code is written last by a row that gives it: the stations first
  // and the signals in ascending positions, each row moved only as far ahead
  // as that needs. Writers 0 to stations - 1 are the stations, then the signals.
  std::vector<int> writer_order(bool last_gives, bool& circle) {
    const int ns = stations_;
    const int total = ns + static_cast<int>(signals_.size());
    std::vector<std::vector<int>> before(static_cast<size_t>(total));
    for (int e = 2; e <= ns; ++e) before[static_cast<size_t>(e - 1)].push_back(e - 2);
    // Every approach code written to each cell, by whom.
    std::map<int64_t, std::vector<std::pair<int, int>>> writes;  // cell -> (writer, code)
    for (int e = 1; e <= ns; ++e) {
      int k = 1;
      for (int64_t c : station_approach_cells(e)) writes[c].push_back({e - 1, 80 + k++});
    }
    for (size_t j = 0; j < signals_.size(); ++j) {
      const SignalRow& s = signals_[j];
      for (int k = 1; k <= 4; ++k) {
        const int64_t c = s.cell - 2 * k;
        if (c >= 0) writes[c].push_back({ns + static_cast<int>(j), low8(10 * s.q + k)});
      }
      if (s.hidden) before[static_cast<size_t>(s.station - 1)].push_back(ns + static_cast<int>(j));
    }
    for (const auto& [c, list] : writes) {
      const int want = cell(c).approach;
      int winner = -1;
      for (const auto& [w, code] : list) {
        if (code == want && (winner < 0 || (last_gives ? w > winner : w < winner))) winner = w;
      }
      if (winner < 0) continue;
      for (const auto& [w, code] : list) {
        if (code != want) before[static_cast<size_t>(winner)].push_back(w);
      }
    }
    std::vector<int> order;
    std::vector<uint8_t> state(static_cast<size_t>(total));
    std::vector<std::pair<int, size_t>> stack;
    for (int start = 0; start < total; ++start) {
      if (state[static_cast<size_t>(start)] != 0) continue;
      stack.push_back({start, 0});
      state[static_cast<size_t>(start)] = 1;
      while (!stack.empty()) {
        auto& [w, i] = stack.back();
        std::vector<int>& preds = before[static_cast<size_t>(w)];
        if (i == 0) std::sort(preds.begin(), preds.end());
        if (i < preds.size()) {
          const int p = preds[i++];
          if (state[static_cast<size_t>(p)] == 1) circle = true;
          if (state[static_cast<size_t>(p)] == 0) {
            state[static_cast<size_t>(p)] = 1;
            stack.push_back({p, 0});
          }
          continue;
        }
        state[static_cast<size_t>(w)] = 2;
        order.push_back(w);
        stack.pop_back();
      }
    }
    return order;
  }

  void station(std::vector<std::string>& out, int e) {
    const TableEntry& r = table_[static_cast<size_t>(e)];
    const int64_t p = r.long3;
    int64_t length, v6 = r.byte3;
    if (r.kind == 5 || r.kind == 6 || r.kind == 7 || r.kind == 8) {
      length = p - r.long1;
      v6 = 0;
    } else {
      length = 2 * (p - r.long1);
      if (e == 1) v6 = int64_t{r.long2} - (p + length / 2) == 50 ? 1 : 0;
    }
    const int64_t t = r.long4;
    const int64_t h = t / 3600, m = t % 3600 / 60, s = t % 60;
    out.push_back(row(RowId::kStation,
                      {p, r.kind, length, r.flag, r.byte4, v6, r.int1, r.int2, r.byte1, r.int3, r.int4, r.int5,
                       r.byte2, h, m, s},
                      &r.text));
  }

  void signal(std::vector<std::string>& out, const SignalRow& s) {
    const TrackCell& c = cell(s.cell);
    int64_t sx, dx, tempo = 0;
    if (c.signalTime != 0) {
      sx = 2;
      dx = s.q - 6;
      tempo = c.signalTime;
      if (tempo <= 100) tempo += 256;
      if (tempo == 101) out.push_back(comment("tempo 101 also stands for any tempo from 1 to 100"));
    } else {
      sx = s.q / 3;
      dx = s.q - 3 * sx;
    }
    auto split = [](int16_t v) { return std::pair<int64_t, int64_t>{v / 10, v % 10}; };
    // A hidden signal's paramA is the station's; any value will do.
    const auto [s1, d1] = s.hidden ? std::pair<int64_t, int64_t>{0, 0} : split(c.paramA);
    const auto [s2, d2] = split(c.paramB);
    const auto [s3, d3] = split(c.paramC);
    out.push_back(row(RowId::kSignal, {(s.cell - 1) * 50, sx, s1, s2, s3, s.rapp, dx, d1, d2, d3, tempo}));
  }

  // The slowdown rows: each start paired with the next end of the same
  // values. A station point may have taken a start, an end, a warning or an
  // approach cell (keeping values B and C); such a slowdown is written before
  // the first station that took one of its cells.
  struct SlowdownRow {
    int64_t cell = 0;
    std::string text, why;
    int before_station = 0;  // 0: in its own section
  };

  void find_slowdowns() {
    std::vector<bool> paired(t_.size());
    struct Pair {
      int64_t s, e;
      int16_t v, b, c;
    };
    std::vector<Pair> pairs;
    for (int64_t s = 0; s <= last_; ++s) {
      const TrackCell& start = cell(s);
      if (start.kind != kSlowdownStart) continue;
      int64_t e = s;
      for (int64_t c = s + 1; c <= last_ && e == s; ++c) {
        const TrackCell& k = cell(c);
        if (k.kind == kSlowdownEnd && !paired[static_cast<size_t>(c)] && k.paramA == start.paramA &&
            k.paramB == start.paramB && k.paramC == start.paramC) {
          e = c;
          paired[static_cast<size_t>(c)] = true;
        }
      }
      // No end left: it ended in its start's cell (shorter than a cell) or
      // a station point took it. Only the point keeps values B and C of the
      // start; with neither, a point taking the end reads as a clean point,
      // so the start's own cell gives the same bytes and leaves the points
      // to the rows that need them.
      const bool keeps_values = start.paramB != 0 || start.paramC != 0;
      for (int64_t c = s + 1; keeps_values && c <= last_ && e == s; ++c) {
        if (station_at(c) && !used_points_.count(c) && leftovers(c, start.paramB, start.paramC)) {
          e = c;
          used_points_.insert(c);
        }
      }
      pairs.push_back({s, e, start.paramA, start.paramB, start.paramC});
    }
    for (int64_t e = 0; e <= last_; ++e) {
      const TrackCell& end = cell(e);
      if (end.kind != kSlowdownEnd || paired[static_cast<size_t>(e)]) continue;
      // The start a station point took: the one whose warning still stands,
      // else the nearest that needs no warning (from 1500 m down, or where
      // a station point took the warning's cell too), else the nearest.
      int64_t start = -1;
      for (int round = 0; round < 3 && start < 0; ++round) {
        for (int64_t c = e - 1; c >= 0 && start < 0; --c) {
          if (!station_at(c) || used_points_.count(c) || !leftovers(c, end.paramB, end.paramC)) continue;
          const bool warned = c - 24 >= 0 && cell(c - 24).kind == kSlowdownWarning &&
                              cell(c - 24).paramA == end.paramA && cell(c - 24).paramB == end.paramB;
          const bool unwarned = (c - 1) * 50 <= 1500 ||
                                (station_at(c - 24) && !used_points_.count(c - 24) && leftovers(c - 24, end.paramB, 0));
          if (round == 0 ? warned : round == 1 ? unwarned : true) start = c;
        }
      }
      if (start >= 0) {
        used_points_.insert(start);
        pairs.push_back({start, e, end.paramA, end.paramB, end.paramC});
      }
    }
    // A warning with neither start nor end: a station point took the start
    // 24 cells on, and the end too (a slowdown shorter than a cell ends in
    // its start's cell) or the end's cell gives nothing back. Written ending
    // in its start's cell, which the station point takes all the same.
    for (int64_t a = 0; a + 24 <= last_; ++a) {
      const TrackCell& w = cell(a);
      const int64_t s = a + 24;
      if (w.kind != kSlowdownWarning) continue;
      if (std::any_of(pairs.begin(), pairs.end(), [&](const Pair& p) { return p.s == s; })) continue;
      if (!station_at(s) || used_points_.count(s) || !leftovers(s, w.paramB, cell(s).paramC)) continue;
      used_points_.insert(s);
      pairs.push_back({s, s, w.paramA, w.paramB, cell(s).paramC});
    }
    // Approach cells with neither start, end nor warning: station points
    // took the warning's cell and the start's (and the end, as above). The
    // speed stood in those three cells only: any will do, 0 is written.
    for (int64_t h = 3; h <= last_; ++h) {
      bool run = true;
      for (int64_t j = 0; j <= 3 && run; ++j) {
        const TrackCell& k = cell(h - j);
        run = k.kind == kSlowdownApproach && k.paramA == j + 1 &&
              k.paramB == (cell(h).paramB != 0 ? j + 1 : 0);
      }
      if (!run) continue;
      for (int64_t s : {h + 25, h + 26}) {
        if (s > last_ || (s == h + 26 && s % 2 != 0)) continue;
        if (std::any_of(pairs.begin(), pairs.end(), [&](const Pair& p) { return p.s == s; })) break;
        const int16_t b = cell(s).paramB;
        if ((b != 0) != (cell(h).paramB != 0)) continue;
        if (!station_at(s) || used_points_.count(s) || !leftovers(s, b, cell(s).paramC)) continue;
        if (!station_at(s - 24) || used_points_.count(s - 24) || !leftovers(s - 24, b, 0)) continue;
        used_points_.insert(s);
        pairs.push_back({s, s, 0, b, cell(s).paramC});
        break;
      }
    }
    // Warnings first, then the approach cells: 25 cells before the start, or
    // for a start written 25 m into a cell (x / 50 ending in .5, halves to
    // even) 26 before an even start cell; the plain places are taken first.
    struct Found {
      bool warned = false, approach = false, half = false;
      std::set<int> under;  // the stations that took a cell of this slowdown
    };
    std::vector<Found> found(pairs.size());
    std::set<int64_t> claimed;
    for (size_t i = 0; i < pairs.size(); ++i) {
      const Pair& p = pairs[i];
      Found& f = found[i];
      for (int64_t c : {p.s, p.e}) {
        if (cell(c).kind == kStationPoint) f.under.insert(station_at(c));
      }
      // A start in cell 30 or before stands at 1500 m or less: no warning,
      // and so no approach cells either.
      const int64_t a = p.s - 24;
      if (a >= 0 && p.s >= 31) {
        const TrackCell& w = cell(a);
        if (w.kind == kSlowdownWarning && w.paramA == p.v && w.paramB == p.b) {
          f.warned = true;
        } else if (station_at(a) && !used_points_.count(a) && leftovers(a, p.b, 0)) {
          f.warned = true;
          used_points_.insert(a);
          f.under.insert(station_at(a));
        }
      }
    }
    for (int64_t back : {25, 26}) {
      for (size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        Found& f = found[i];
        const int64_t first = p.s - back;
        if (f.approach || !f.warned || first - 3 < 0 || (back == 26 && p.s % 2 != 0)) continue;
        bool ok = true;
        std::vector<int64_t> taken;
        for (int64_t j = 0; ok && j <= 3; ++j) {
          const int64_t c = first - j;
          const TrackCell& k = cell(c);
          const int16_t b = static_cast<int16_t>(p.b != 0 ? j + 1 : 0);
          if (k.kind == kSlowdownApproach && k.paramA == j + 1 && k.paramB == b && !claimed.count(c)) continue;
          ok = station_at(c) && !used_points_.count(c) && leftovers(c, b, 0);
          if (ok) taken.push_back(c);
        }
        if (!ok) continue;
        f.approach = true;
        f.half = back == 26;
        for (int64_t j = 0; j <= 3; ++j) claimed.insert(first - j);
        for (int64_t c : taken) {
          used_points_.insert(c);
          f.under.insert(station_at(c));
        }
      }
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
      const Pair& p = pairs[i];
      bool warned = found[i].warned, approach = found[i].approach;
      const bool half = found[i].half;
      std::set<int>& under = found[i].under;
      int64_t x = half ? p.s * 50 - 75 : (p.s - 1) * 50;
      SlowdownRow r;
      r.cell = p.s;
      if (half) r.why = "25 m into its cell: so the approach cells begin one cell further back";
      if (warned && x <= 1500) {
        if (p.s == 31) {
          x = 1501;
          r.why = "at 1501 m: from 1500 m down a slowdown has no warning";
        } else {
          warned = approach = false;
        }
      }
      const int64_t l = (p.e - 1) * 50 - x;
      r.text = row(RowId::kSlowdown, {x, p.v, l, p.c, approach ? 1 : 0, p.b});
      under.erase(0);
      if (!under.empty()) {
        r.before_station = *under.begin();
        r.why = "before the station whose point takes one of its cells";
      }
      slowdowns_.push_back(std::move(r));
    }
  }

  void slowdowns(std::vector<std::string>& out) {
    const std::vector<bool> pass = PassReplay(t_).run();
    std::vector<SlowdownRow> items;
    for (const SlowdownRow& r : slowdowns_) {
      if (r.before_station == 0) items.push_back(r);
    }
    for (int64_t c = 0; c <= last_; ++c) {
      const TrackCell& k = cell(c);
      if (k.kind == kReductionPointNoValue || (k.kind == kReductionPoint && !pass[static_cast<size_t>(c)])) {
        items.push_back({c, row(RowId::kSpeedReductionPoint, {c * 50, k.kind == kReductionPoint ? int64_t{k.paramA} : 0}), "", 0});
      }
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const SlowdownRow& a, const SlowdownRow& b) { return a.cell < b.cell; });
    for (const SlowdownRow& i : items) {
      if (!i.why.empty()) out.push_back(comment(i.why));
      out.push_back(i.text);
    }
  }

  TrackCells t_;
  const Table& table_;
  const Path* path_;
  int64_t last_ = -1;
  int stations_ = 0;
  int lowest_board_ = kFirstBoardSlot + 1;
  std::map<int, int64_t> board_cell_;
  std::vector<int64_t> clean_points_;      // station points that kept no other values: a board may have stood there
  std::vector<SignalRow> signals_;
  std::map<int64_t, int> point_station_;   // station point cell -> station
  std::set<int64_t> used_points_;          // station points whose leftovers a slowdown explains
  std::set<int64_t> hidden_indicators_;    // station points whose leftovers an indicator gives
  std::vector<SlowdownRow> slowdowns_;
};

}  // namespace

DecompiledSources decompile(const TrackCells& track, const Table& table, const Path* path) {
  return Decompiler(track, table, path).run();
}

Names names_in(const Table& table) { return {table[85].text, table[86].text}; }

std::string render(const std::vector<std::string>& lines) {
  std::string bytes;
  size_t size = 0;
  for (const std::string& l : lines) size += l.size() + 2;
  bytes.reserve(size);
  for (const std::string& l : lines) {
    bytes += l;
    bytes += "\r\n";
  }
  return bytes;
}

}  // namespace compactor::decompile
