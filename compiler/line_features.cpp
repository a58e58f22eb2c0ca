// The line description's feature rows: gradients, curves and the path,
// tunnels, speed indicators and direction boards; and their completion.
#include <algorithm>
#include <limits>

#include "compiler/compilation.h"
#include "compiler/rounding.h"
#include "compiler/text_match.h"

namespace compactor {
namespace {

// Once extend_path has written past this point with the limit test on, the compile fails with
// fault 103.
constexpr int64_t kPathPointLimit = 1000000;
constexpr size_t kLongestText = 65535;  // a table text's byte count is 16 bits

// Rounds half to even, then throws ReadFailure if the result is outside int16; for example, vad
// 100 with vas 2 gives 100 / 5 + 40 = 60.
int16_t rounded_i16(double v) {
  const int64_t r = round_half_even(v);
  if (r < std::numeric_limits<int16_t>::min() || r > std::numeric_limits<int16_t>::max()) {
    throw ReadFailure("the indicator value " + std::to_string(r) + " does not fit 16 bits");
  }
  return static_cast<int16_t>(r);
}

// Curvature by the first class digit the key holds.
std::optional<double> curvature(const std::string& key) {
  static constexpr struct { char digit; double k; } kClasses[] = {
      {'1', 0.0001}, {'2', 0.0002}, {'3', 0.0004}, {'4', 0.001}, {'5', 0.002}, {'6', 0.003}};
  for (const auto& c : kClasses) {
    if (key.find(c.digit) != std::string::npos) return c.k;
  }
  return std::nullopt;
}

}  // namespace

// Each feature key is tested in turn, and a handler that returns anything but kGoOn ends the row
// at once. A row that falls through reaches after_row with the line's key words.
Compilation::Flow Compilation::line_row(const std::string& key, const std::string& lower) {
  if (key_is(RowId::kGradient, key)) {
    took("the gradient row", RowId::kGradient);
    if (Flow f = gradient(); f != Flow::kGoOn) return f;
  }
  if (key_is(RowId::kCurve, key)) {
    took("the curve row", RowId::kCurve);
    if (Flow f = curve(key, lower); f != Flow::kGoOn) return f;
  }
  if (key_is(RowId::kTunnel, key)) {
    took("the tunnel row", RowId::kTunnel);
    if (Flow f = memo_montagna(); f != Flow::kGoOn) return f;
  }
  if (key_is(RowId::kSpeedIndicator, key)) {
    took("the speed-indicator row", RowId::kSpeedIndicator);
    if (Flow f = memo_indicatori_v_max(); f != Flow::kGoOn) return f;
  }
  if (key_is(RowId::kDirectionBoard, key)) {
    took("the direction-board row", RowId::kDirectionBoard);
    if (Flow f = direction_board(); f != Flow::kGoOn) return f;
  }
  after_row(key, line_key_words());
  return Flow::kGoOn;
}

// The kilometre a direction board's text names ("Km 323+402" gives 323402).
static std::optional<int64_t> board_kilometre(const std::string& text) {
  const std::string lower = lower_ascii(text);
  const size_t at = lower.find("km");
  if (at == std::string::npos) return std::nullopt;
  size_t i = at + 2;
  while (i < lower.size() && lower[i] == ' ') ++i;
  // Reads at most nine digits, so each part stays below 10^9 and a * 1000 + b cannot overflow.
  auto digits = [&](int64_t& v) {
    const size_t from = i;
    v = 0;
    while (i < lower.size() && lower[i] >= '0' && lower[i] <= '9' && i - from < 9) v = v * 10 + (lower[i++] - '0');
    return i > from;
  };
  int64_t a = 0, b = 0;
  if (!digits(a) || i >= lower.size() || lower[i] != '+') return std::nullopt;
  ++i;
  if (!digits(b)) return std::nullopt;
  return a * 1000 + b;
}

// A gradient row's value holds from its own position up to the next row's. The cells from
// gradient_fill_ up to n - 1 get the previous row's gradient. For example, with a previous
// gradient of 5 and this row at 1000 m, n is 20 and cells up to 19 get code 105.
Compilation::Flow Compilation::gradient() {
  const int32_t p = reader_->read_i32();
  const int32_t g = reader_->read_i32();
  // Both fields are read before the position check, so the reader has moved past the row even when
  // the loop ends.
  if (!position_ok(p, 100)) return Flow::kEndLoop;
  const int64_t n = round_half_even(p / 50.0);
  if (warnings_) {
    off_grid(1, p);
    fill_order("gradient", p, previous_gradient_p_, n, gradient_fill_);
    truncated(2, "gradient code (gradient + 100, 8 bits)", int64_t{g} + 100, low8(int64_t{g} + 100), g);
    // The previous position is kept only while warnings are on, since only the ordering warning
    // reads it.
    previous_gradient_p_ = p;
  }
  if (n > 0) {
    do {
      cell(gradient_fill_).gradientCode = low8(int64_t{previous_gradient_} + 100);
      ++gradient_fill_;
    } while (gradient_fill_ < n);
  }
  previous_gradient_ = g;
  return Flow::kGoOn;
}

Compilation::Flow Compilation::curve(const std::string& key, const std::string& lower) {
  // Both fields are read even when keep_path is 0, so the reader stays aligned with the row.
  const int32_t start = reader_->read_i32();
  const int32_t length = reader_->read_i32();
  if (s_.keep_path == 0) return Flow::kGoOn;
  if (!position_ok(start, 100)) return Flow::kEndLoop;
  std::optional<double> k = curvature(key);
  if (!k) {
    fault(103, std::nullopt, "no class digit 1 to 6 in \"" + key + "\"");
    return Flow::kReturn;
  }
  // Any 's' in the lowercase key makes the curve turn the other way.
  if (contains(lower, "s")) k = -*k;
  // Start + 1 < next means points past the start are already drawn, so the curve is drawn only
  // from next onward, or not at all.
  if (warnings_ && (int64_t{start} + 1 < s_.path.next ||
                    (previous_curve_p_ && start < *previous_curve_p_))) {
    const int64_t next = s_.path.next;
    const int64_t end = int64_t{start} + length;
    warn(WarningName::kUnordered, 1,
         "this curve starts at " + std::to_string(start) + " m, behind the path, which is drawn up to " +
             std::to_string(next - 1) + " m; " +
             (end >= next ? "only its part from " + std::to_string(next) + " m on is drawn"
                          : std::string("none of it is drawn")));
  }
  if (warnings_) previous_curve_p_ = start;
  // The path runs straight up to the start point and then turns by k over the length; for example,
  // start 1000 and length 200 in class 3 turn points 1001 to 1200 by 0.0004.
  if (!extend_path(start, 0.0, true)) return Flow::kReturn;
  if (!extend_path(int64_t{start} + length, *k, true)) return Flow::kReturn;
  return Flow::kGoOn;
}

// Extends the path from its next point up to point `until` (inclusive),
// turning by k at every metre. With the limit test, passing point 1000000 is
// error 103; a point beyond the path's end fails the reading.
bool Compilation::extend_path(int64_t until, double k, bool limit_test) {
  // Reads x[next - 2] and x[next - 1], so it needs path.next to be at least 2.
  Path& path = s_.path;
  double* x = path.x.data();
  double* y = path.y.data();
  int64_t c = path.next;
  if (c > until) return true;
  // The last two points ride in registers: read back from the arrays, each
  // point would wait for the store of the one before it.
  double x2 = x[c - 2], x1 = x[c - 1];
  double y2 = y[c - 2], y1 = y[c - 1];
  while (c <= until) {
    // The end is checked before writing point c, and path.next is set to c before the throw, so
    // the state shows how far the path got.
    if (c > path.end) {
      path.next = static_cast<int32_t>(c);
      throw ReadFailure("the path would pass its last point " + std::to_string(path.end));
    }
    const double dx = x1 - x2;
    const double dy = y1 - y2;
    x2 = x1;
    y2 = y1;
    if (k == 0.0) {
      x1 = x1 + dx;
      y1 = y1 + dy;
    } else {
      // Each new step is the previous step (dx, dy) turned by k: the new dx is dx + k·dy and the
      // new dy is dy − k·dx.
      x1 = x1 + (dx + k * dy);
      y1 = y1 + (dy - k * dx);
    }
    x[c] = x1;
    y[c] = y1;
    ++c;
    // complete_line passes false here, so its closing straight stretch is never stopped by the
    // limit.
    if (limit_test && c > kPathPointLimit) {
      path.next = static_cast<int32_t>(c);
      fault(103, std::nullopt, "the path passes 1000000 points");
      return false;
    }
  }
  path.next = static_cast<int32_t>(c);
  return true;
}

// A type above 10 asks for markers and loses 10, so 12 becomes type 2 with markers. A tunnel
// starting within 150 m of the previous row's end becomes type 3. It covers the cells from
// round(start / 50) to round(end / 50 − 1), cut to the track; for example, 1000 to 2000 m covers
// cells 20 to 39.
Compilation::Flow Compilation::memo_montagna() {
  const int32_t inizio = reader_->read_i32();
  const int32_t fine = reader_->read_i32();
  int32_t tipo = reader_->read_i32();
  const int32_t tipo_written = tipo;
  if (!position_ok(inizio, 100)) return Flow::kEndLoop;
  // The count is tested before it is raised, so tunnels fill slots 1 to kMaxTunnels, and an extra
  // tunnel throws before changing anything.
  if (s_.tunnel_count >= kMaxTunnels) throw ReadFailure("more than 80 tunnels");

  const bool markers = tipo > 10;
  if (markers) tipo -= 10;
  const int32_t count = ++s_.tunnel_count;
  s_.tunnel_starts[static_cast<size_t>(count)] = inizio;
  s_.tunnel_ends[static_cast<size_t>(count)] = fine;
  placed_tunnel(count);
  // The comparison is with the row read just before, not the nearest tunnel, so unordered rows are
  // still compared in reading order.
  const bool close = count > 1 && int64_t{inizio} - s_.tunnel_ends[static_cast<size_t>(count - 1)] <= 150;
  if (close) tipo = 3;

  const int64_t first = round_half_even(inizio / 50.0);
  const int64_t last = round_half_even(fine / 50.0 - 1.0);
  const int64_t from = std::max<int64_t>(first, 0);
  const int64_t to = std::min<int64_t>(last, s_.last_cell);
  if (warnings_) {
    off_grid(1, inizio);
    off_grid(2, fine);
    if (previous_tunnel_p_ && inizio < *previous_tunnel_p_) {
      warn(WarningName::kUnordered, 1,
           "this tunnel starts at " + std::to_string(inizio) +
               " m, before the previous tunnel; the compiler still compares it with the previous "
               "row's end" + (close ? ", so it becomes type 3" : std::string()));
    }
    previous_tunnel_p_ = inizio;
    truncated(3, close ? "tunnel type" : "tunnel type (type - 10 with markers)", tipo, low8(tipo),
              tipo_written);
    if (last > s_.last_cell || first < 0) {
      warn(WarningName::kClipped, last > s_.last_cell ? 2 : 1,
           "the tunnel covers cells " + std::to_string(first) + " to " + std::to_string(last) +
               "; the compiler cuts it to the track's cells " + std::to_string(from) + " to " +
               std::to_string(to));
    }
  }
  for (int64_t i = from; i <= to; ++i) {
    TrackCell& c = cell(i);
    c.tunnel = low8(tipo);
    // Markers go on every fourth cell counted from first (first + 3, first + 7, ...), and only on
    // plain cells, so points already placed there are kept.
    if (markers && (i - first + 1) % 4 == 0 && c.kind == kPlain) {
      c.kind = kTunnelMarker;
      placed_cell(i);
    }
  }
  return Flow::kGoOn;
}

Compilation::Flow Compilation::memo_indicatori_v_max() {
  int32_t v[9];
  for (int32_t& value : v) value = reader_->read_i32();
  const int32_t posizione = v[0], vas = v[1], vbs = v[2], vcs = v[3], strisces = v[4];
  const int32_t vad = v[5], vbd = v[6], vcd = v[7], strisced = v[8];
  if (!position_ok(posizione, 100)) return Flow::kEndLoop;
  // An indicator takes the cell after its position: 17230 m gives 345.6 + 1, which rounds to 346.
  const int64_t i = round_half_even(posizione / 50.0 + 1.0);
  TrackCell& c = cell(i);
  // An occupied cell is fault 21, and the row stops before anything is written.
  if (!is_free(c)) {
    fault(21, posizione, {}, 1, holder_note(i), free_cell_help(i, 1, "the indicator"));
    return Flow::kReturn;
  }
  if (warnings_) {
    off_grid(1, posizione);
    truncated(5, "stripe counts (10 x strisces + strisced, 16 bits)",
              10 * int64_t{strisces} + strisced,
              low16(10 * int64_t{low16(strisces)} + low16(strisced)));
  }
  c.kind = kSpeedIndicator;
  placed_cell(i);
  if (warnings_) {
    // Only the highest of the six speeds is kept, and only while warnings are on.
    indicators_.push_back({posizione, std::max({vas, vbs, vcs, vad, vbd, vcd}), current_place()});
  }
  // Each parameter is the right-hand speed over 5 plus 20 times the left-hand one; for example,
  // vas 1 and vad 100 give 20 + 20 = 40.
  c.paramA = rounded_i16(vad / 5.0 + 20.0 * vas);
  c.paramB = rounded_i16(vbd / 5.0 + 20.0 * vbs);
  c.paramC = rounded_i16(vcd / 5.0 + 20.0 * vcs);
  // The stripe counts pack as tens and units: strisces 2 and strisced 3 give 23.
  c.paramD = low16(10 * int64_t{low16(strisces)} + low16(strisced));
  return Flow::kGoOn;
}

Compilation::Flow Compilation::direction_board() {
  const int32_t p = reader_->read_i32();
  std::string text = reader_->read_text();
  if (!position_ok(p, 100)) return Flow::kEndLoop;
  // A board uses the same cell rule as the speed indicator, and an occupied cell is fault 6.
  const int64_t i = round_half_even(p / 50.0 + 1.0);
  TrackCell& c = cell(i);
  if (!is_free(c)) {
    fault(6, p, {}, 1, holder_note(i), free_cell_help(i, 1, "the board"));
    return Flow::kReturn;
  }
  if (warnings_) {
    off_grid(1, p);
    if (wants(WarningName::kBoardKm)) board_km(p, text);
  }
  // Both limits throw before the cell or the table changes.
  if (board_count_ >= kFirstBoardSlot) throw ReadFailure("more than 80 direction boards");
  if (text.size() > kLongestText) throw ReadFailure("a board text longer than 65535 bytes");
  c.kind = kDirectionBoard;
  placed_cell(i);
  // Board slots are taken from board_slot_ downward, and the cell's paramA points at the slot that
  // holds the text.
  placed_entry(board_slot_);
  c.paramA = low16(board_slot_);
  s_.table[static_cast<size_t>(board_slot_)].text = std::move(text);
  --board_slot_;
  ++board_count_;
  return Flow::kGoOn;
}

// Entries 81 to 83 are the progressives, ordered latest start first. So the first entry that is
// set and starts at or before p is the one in force. Its kilometre at p is long2 + (p − long1);
// for example, long1 10000, long2 300000 and p 12000 give 302000.
void Compilation::board_km(int32_t p, const std::string& text) {
  const std::optional<int64_t> written = board_kilometre(text);
  if (!written) return;
  // The progressive in force: the one with the greatest start at or before p.
  for (int e = 81; e <= 83; ++e) {
    const TableEntry& t = s_.table[static_cast<size_t>(e)];
    if ((t.long1 == 0 && t.long2 == 0) || t.long1 > p) continue;
    const int64_t km = int64_t{t.long2} + (int64_t{p} - t.long1);
    if (km != *written) {
      // Pads the metres to three digits: 302005 shows as "302+005".
      auto show = [](int64_t v) {
        std::string m = std::to_string(v % 1000);
        return std::to_string(v / 1000) + "+" + std::string(3 - std::min<size_t>(3, m.size()), '0') + m;
      };
      warn(WarningName::kBoardKm, 2,
           "the board reads Km " + show(*written) + ", but the progressives give Km " + show(km) +
               " at " + std::to_string(p) + " m (" + std::to_string(*written - km) +
               " m apart); the text is stored as written");
    }
    return;
  }
}

// Every remaining cell up to last_cell − 3 gets the last gradient read, and the path runs straight
// to path_end − 2 without the point limit. Here too, passing path.end throws ReadFailure.
void Compilation::complete_line() {
  do {
    cell(gradient_fill_).gradientCode = low8(int64_t{previous_gradient_} + 100);
    ++gradient_fill_;
  } while (gradient_fill_ < s_.last_cell - 2);
  if (s_.keep_path != 0) extend_path(int64_t{s_.path_end} - 2, 0.0, false);
}

}  // namespace compactor
