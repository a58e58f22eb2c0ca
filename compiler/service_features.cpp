// The service description's rows: train data, speed limits, adhesion, clock,
// sand, signals, slowdowns and speed reduction points; and the completion of
// the speed and adhesion fills. Stations are in stations.cpp.
#include "compiler/compilation.h"
#include "compiler/rounding.h"
#include "compiler/text_match.h"

namespace compactor {
namespace {

// The largest speed whose step fits 8 bits: 255 steps of 5 km/h.
constexpr int32_t kLargestSpeed = 255 * 5;

// Rounds the speed to the nearest 5 km/h step and checks the step fits 8 bits. For example, 1277
// km/h gives 255.4, which rounds to step 255 and fits, while 1278 gives 255.6, rounding to 256,
// which does not. A small negative speed such as -2 rounds to step 0 and still fits.
bool fits_speed_step(int32_t speed) {
  const int64_t step = round_half_even(speed / 5.0);
  return step >= 0 && step <= 255;
}

// Does the same rounding as fits_speed_step, but returns the step or throws. For example, 62 km/h
// gives 12.4, so step 12 is stored and the track holds 60 km/h.
uint8_t speed_step(int32_t speed) {
  const int64_t step = round_half_even(speed / 5.0);
  if (step < 0 || step > 255) {
    throw ReadFailure("the speed " + std::to_string(speed) + " km/h does not fit a speed step");
  }
  return static_cast<uint8_t>(step);
}

}  // namespace

// Each key_is test stands alone, with no else, so a key taken by several rows runs every matching
// handler in this order, each reading its own values from the reader. A handler that returns
// anything but kGoOn stops the rest, and after_row is then skipped.
Compilation::Flow Compilation::service_row(const std::string& key, const std::string& /*lower*/) {
  if (key_is(RowId::kBrakedMass, key)) {
    took("the braked-mass row", RowId::kBrakedMass);
    seen_braked_mass_ = true;
    // The braked mass lands in long1 of entry 84 and the coach count in long3 of the same entry.
    s_.table[84].long1 = reader_->read_i32();
  }
  if (key_is(RowId::kCoaches, key)) {
    took("the coaches row", RowId::kCoaches);
    seen_coaches_ = true;
    s_.table[84].long3 = reader_->read_i32();
  }
  if (key_is(RowId::kSpeedLimit, key)) {
    took("the speed-limit row", RowId::kSpeedLimit);
    if (Flow f = speed_limit(); f != Flow::kGoOn) return f;
  }
  if (key_is(RowId::kAdhesion, key)) {
    took("the adhesion row", RowId::kAdhesion);
    if (Flow f = adhesion(); f != Flow::kGoOn) return f;
  }
  if (key_is(RowId::kClock, key)) {
    took("the clock row", RowId::kClock);
    seen_clock_ = true;
    // The clock's three values fill int3 to int5 of entry 86. The sand row below uses int1 of that
    // entry.
    TableEntry& train = s_.table[86];
    train.int3 = reader_->read_i16();
    train.int4 = reader_->read_i16();
    train.int5 = reader_->read_i16();
  }
  if (key_is(RowId::kSand, key)) {
    took("the sand row", RowId::kSand);
    s_.table[86].int1 = reader_->read_i16();
  }
  if (key_is(RowId::kSignal, key)) {
    took("the signal row", RowId::kSignal);
    if (Flow f = memo_segnale(); f != Flow::kGoOn) return f;
  }
  if (key_is(RowId::kSlowdown, key)) {
    took("the slowdown row", RowId::kSlowdown);
    if (Flow f = memo_rallentamento(); f != Flow::kGoOn) return f;
  }
  if (key_is(RowId::kSpeedReductionPoint, key)) {
    took("the speed-reduction-point row", RowId::kSpeedReductionPoint);
    if (Flow f = speed_reduction_point(); f != Flow::kGoOn) return f;
  }
  if (key_is(RowId::kStation, key)) {
    took("the station row", RowId::kStation);
    seen_station_ = true;
    if (Flow f = station(); f != Flow::kGoOn) return f;
  }
  // Runs only when no handler ended the row early. The service words feed its "did you mean".
  after_row(key, service_key_words());
  return Flow::kGoOn;
}

// A fill fault: the speed stored is that of the row before, whose value the
// caret points at; the note names what made the fill store it.
void Compilation::speed_fill_fault(bool at_end) {
  // Sets up the failure's place, help and note ahead of speed_step's throw, so the caret points at
  // the earlier row's speed value. It does nothing while that speed fits, or when no speed row has
  // set a value place yet.
  if (fits_speed_step(previous_speed_) || !speed_value_place_) return;
  failure_place_ = *speed_value_place_;
  failure_notes_.clear();
  failure_help_ = {"the largest speed a speed step holds is " + std::to_string(kLargestSpeed) + " km/h (" +
                   std::to_string(kLargestSpeed / 5) + " steps of 5 km/h)"};
  if (at_end) {
    Note n;
    n.message = "the fill stored it when it completed the speeds at the end of the file";
    failure_notes_.push_back(std::move(n));
  } else {
    failure_notes_.push_back(note_here(key_place_, "the fill stored it when this row arrived"));
  }
}

Compilation::Flow Compilation::speed_limit() {
  // Both values are read before the position check.
  const int32_t p = reader_->read_i32();
  const int32_t v = reader_->read_i32();
  if (!position_ok(p, 100)) return Flow::kEndLoop;
  // This is the cell the fill must reach, with halves rounding to even. For example, 1275 m gives
  // 25.5, so cell 26, and 1225 m gives 24.5, so cell 24.
  const int64_t n = round_half_even(p / 50.0);
  // The first speed row's cell and place are kept for missing_rows, which warns when it is not
  // cell 0.
  if (!first_speed_cell_) {
    first_speed_cell_ = n;
    first_speed_p_ = p;
    first_speed_place_ = field_place(1);
  }
  if (warnings_) {
    off_grid(1, p);
    fill_order("speed-limit", p, previous_speed_p_, n, speed_fill_);
    previous_speed_p_ = p;
    limit_vs_indicator(p, v);
    // A speed too large for a step gets no step warning here, because the fill fault reports it
    // when the fill reaches it.
    if (v % 5 != 0 && wants(WarningName::kSpeedStep) && fits_speed_step(v)) {
      warn(WarningName::kSpeedStep, 2,
           "the speed " + std::to_string(v) + " km/h is not a multiple of 5; the track holds " +
               std::to_string(int64_t{speed_step(v)} * 5) + " km/h");
    }
  }
  // Cells from speed_fill_ up to n-1 get the previous row's speed, never this row's. That one
  // waits for the next row or complete_service. For example, rows "0 m, 60" and "200 m, 80" fill
  // cells 0 to 3 with step 12 when the second row arrives. The do-while writes one cell even when
  // the fill is already at or past n.
  if (n > 0) {
    speed_fill_fault(false);
    // One speed for the whole run of cells, converted (and refused) once.
    std::optional<uint8_t> step;
    do {
      // At the last cell the run stops. If it stops before writing anything, speed_step is never
      // called, so no throw happens.
      if (speed_fill_ == s_.last_cell) break;
      if (!step) step = speed_step(previous_speed_);
      cell(speed_fill_).speedStep = *step;
      ++speed_fill_;
    } while (speed_fill_ < n);
  }
  previous_speed_ = v;
  speed_value_place_ = field_place(2);
  return Flow::kGoOn;
}

void Compilation::limit_vs_indicator(int32_t p, int32_t v) {
  if (!wants(WarningName::kLimitVsIndicator)) return;
  // The indicator in force: the last one at or before the limit's position.
  const Indicator* in_force = nullptr;
  for (const Indicator& i : indicators_) {
    // The indicator with the largest position at or before p is the one in force. With equal
    // positions, the later one in indicators_ wins, because of the >=.
    if (i.position <= p && (in_force == nullptr || i.position >= in_force->position)) in_force = &i;
  }
  // A top speed of 0 or less means the indicator gives no check.
  if (in_force == nullptr || in_force->top_speed <= 0 || v <= in_force->top_speed) return;
  warn(WarningName::kLimitVsIndicator, 2,
       "the speed limit " + std::to_string(v) + " km/h at " + std::to_string(p) +
           " m is higher than the line's speed indicator there shows (" + std::to_string(in_force->top_speed) +
           " km/h)",
       {note_at_origin(in_force->place, "the speed indicator in force at " + std::to_string(p) + " m, at " +
                                            std::to_string(in_force->position) + " m")});
}

Compilation::Flow Compilation::adhesion() {
  const int32_t p = reader_->read_i32();
  const int32_t a = reader_->read_i32();
  if (!position_ok(p, 100)) return Flow::kEndLoop;
  const int64_t n = round_half_even(p / 50.0);
  if (warnings_) {
    off_grid(1, p);
    fill_order("adhesion", p, previous_adhesion_p_, n, adhesion_fill_);
    previous_adhesion_p_ = p;
    truncated(2, "adhesion (8 bits)", a, low8(a));
  }
  // Follows the same fill pattern as the speed limit, but stores the low 8 bits of the previous
  // adhesion value and has no last-cell stop.
  if (n > 0) {
    do {
      cell(adhesion_fill_).adhesion = low8(previous_adhesion_);
      ++adhesion_fill_;
    } while (adhesion_fill_ < n);
  }
  previous_adhesion_ = a;
  return Flow::kGoOn;
}

Compilation::Flow Compilation::memo_segnale() {
  int32_t v[11];
  for (int32_t& value : v) value = reader_->read_i32();
  const int32_t posizione = v[0], sx = v[1], s1 = v[2], s2 = v[3], s3 = v[4], rapp = v[5];
  const int32_t dx = v[6], d1 = v[7], d2 = v[8], d3 = v[9];
  int32_t tempo = v[10];
  if (!position_ok(posizione, 100)) return Flow::kEndLoop;
  // The signal goes one cell past its position's cell. For example, 1000 m gives cell 21.
  const int64_t i = round_half_even(posizione / 50.0 + 1.0);
  TrackCell& c = cell(i);
  if (!is_free(c)) {
    fault(16, posizione, {}, 1, holder_note(i), free_cell_help(i, 1, "the signal"));
    return Flow::kReturn;
  }
  // Each input is cut to its low 16 bits before packing, and the packed sum is cut again.
  auto w = [](int32_t value) { return int64_t{low16(value)}; };
  c.kind = kSignal;
  placed_cell(i);
  c.paramD = low16(10 * w(rapp) + 3 * w(sx) + w(dx));
  c.paramA = low16(10 * w(s1) + w(d1));
  c.paramB = low16(10 * w(s2) + w(d2));
  c.paramC = low16(10 * w(s3) + w(d3));
  // A time from 1 to 100 is raised to 101. The time is stored only when sx is 2.
  if (tempo >= 1 && tempo <= 100) tempo = 101;
  c.signalTime = sx == 2 ? low8(tempo) : 0;
  const int64_t code = 10 * (3 * int64_t{low8(sx)} + low8(dx));
  if (warnings_) {
    off_grid(1, posizione);
    if (previous_signal_p_ && posizione < *previous_signal_p_ && wants(WarningName::kUnordered)) {
      warn(WarningName::kUnordered, 1,
           "this signal at " + std::to_string(posizione) + " m lies before the previous one, at " +
               std::to_string(*previous_signal_p_) +
               " m; the compiler places it as given, and the approach codes of the signals "
               "around it overwrite each other in row order");
    }
    previous_signal_p_ = posizione;
    // Passing v[10] makes the message show the time as written when it differs from the raised
    // one.
    truncated(6, "signal parameter D (10 x rapp + 3 x sx + dx, 16 bits)",
              10 * int64_t{rapp} + 3 * int64_t{sx} + dx, c.paramD);
    truncated(3, "signal parameter A (10 x s1 + d1, 16 bits)", 10 * int64_t{s1} + d1, c.paramA);
    truncated(4, "signal parameter B (10 x s2 + d2, 16 bits)", 10 * int64_t{s2} + d2, c.paramB);
    truncated(5, "signal parameter C (10 x s3 + d3, 16 bits)", 10 * int64_t{s3} + d3, c.paramC);
    if (sx == 2) truncated(11, "signal time (8 bits)", tempo, c.signalTime, v[10]);
    // Only k = 4, the largest code written, is checked for truncation.
    const int64_t given = 10 * (3 * int64_t{sx} + dx) + 4;
    truncated(2, "approach code (10 x (3 x sx + dx) + k, 8 bits), for k = 4", given, low8(code + 4));
  }
  // Writes the approach codes backward every two cells, skipping any below 0. For example, i = 21,
  // sx = 1 and dx = 0 give code 30, so cells 19, 17, 15 and 13 get 31 to 34. A later signal's
  // codes overwrite these.
  for (int k = 1; k <= 4; ++k) {
    if (i - 2 * k < 0) continue;
    cell(i - 2 * k).approach = low8(code + k);
  }
  return Flow::kGoOn;
}

Compilation::Flow Compilation::memo_rallentamento() {
  int32_t v[6];
  for (int32_t& value : v) value = reader_->read_i32();
  const int32_t x = v[0], speed = v[1], l = v[2], f_tt = v[3], d_v = v[5];
  int32_t f_ta = v[4];
  if (!position_ok(x, 100)) return Flow::kEndLoop;
  // The warning cell lies 1200 m before the slowdown and exists only past 1500 m. Without it, f_ta
  // is zeroed and no approach cells are made.
  const int64_t w = int64_t{x} - 1200;
  const bool warned = x > 1500;
  // For example, x = 2000 and l = 500 give a = 17, s = 41 and e = 51.
  const int64_t a = round_half_even(w / 50.0 + 1.0);
  if (warned) {
    if (!is_free(cell(a))) {
      fault(17, x, {}, 1, holder_note(a));
      return Flow::kReturn;
    }
  } else {
    f_ta = 0;
  }
  // The warning, start and end cells are all checked free before any of them is written.
  const int64_t s = round_half_even(x / 50.0 + 1.0);
  if (!is_free(cell(s))) {
    fault(18, x, {}, 1, holder_note(s));
    return Flow::kReturn;
  }
  const int64_t e = round_half_even(static_cast<double>(int64_t{x} + l) / 50.0 + 1.0);
  if (!is_free(cell(e))) {
    fault(19, x, {}, 1, holder_note(e));
    return Flow::kReturn;
  }
  if (warnings_) {
    off_grid(1, x);
    truncated(2, "slowdown speed (16 bits)", speed, low16(speed));
    truncated(4, "slowdown value f_tt (16 bits)", f_tt, low16(f_tt));
    truncated(6, "slowdown value d_v (16 bits)", d_v, low16(d_v));
  }
  cell(e).kind = kSlowdownEnd;
  placed_cell(e);
  if (d_v != 0) cell(e).paramB = low16(d_v);
  cell(s).kind = kSlowdownStart;
  placed_cell(s);
  if (d_v != 0) cell(s).paramB = low16(d_v);
  if (warned) {
    TrackCell& warning = cell(a);
    warning.kind = kSlowdownWarning;
    placed_cell(a);
    if (d_v != 0) warning.paramB = low16(d_v);
    warning.paramA = low16(speed);
  }
  for (int64_t c : {s, e}) {
    cell(c).paramA = low16(speed);
    cell(c).paramC = low16(f_tt);
  }
  // h is one cell before the warning cell a, so the four approach cells run from h down to h-3 and
  // carry 1 to 4. In the example above, these are cells 16 to 13.
  const int64_t h = round_half_even(w / 50.0);
  if (f_ta != 0) {
    for (int64_t j = 0; j <= 3; ++j) {
      if (!is_free(cell(h - j))) {
        fault(20, x, {}, 1, holder_note(h - j));
        return Flow::kReturn;
      }
    }
    for (int64_t j = 0; j <= 3; ++j) {
      TrackCell& c = cell(h - j);
      c.kind = kSlowdownApproach;
      placed_cell(h - j);
      c.paramA = low16(j + 1);
      if (d_v != 0) c.paramB = low16(j + 1);
    }
  }
  return Flow::kGoOn;
}

Compilation::Flow Compilation::speed_reduction_point() {
  const int32_t p = reader_->read_i32();
  const int32_t r = reader_->read_i32();
  if (!position_ok(p, 100)) return Flow::kEndLoop;
  // Unlike a signal, the point uses its own position's cell, with no +1.
  const int64_t i = round_half_even(p / 50.0);
  TrackCell& c = cell(i);
  if (!is_free(c)) {
    fault(7, p, {}, 1, holder_note(i), free_cell_help(i, 0, "the point"));
    return Flow::kReturn;
  }
  if (warnings_) {
    off_grid(1, p);
    // A value of 0 or less stores no parameter, so there is nothing to truncate.
    if (r > 0) truncated(2, "speed reduction value (16 bits)", r, low16(r));
  }
  placed_cell(i);
  // Only a positive value gives the kind that carries a parameter.
  if (r > 0) {
    c.kind = kReductionPoint;
    c.paramA = low16(r);
  } else {
    c.kind = kReductionPointNoValue;
  }
  return Flow::kGoOn;
}

void Compilation::complete_service() {
  // Unlike in speed_limit, speed_step runs here unconditionally. The fault setup must therefore
  // come first.
  speed_fill_fault(true);
  const uint8_t step = speed_step(previous_speed_);
  // Both fills run up to last_cell - 3. For example, a last cell of 100 fills through cell 97.
  // Each do-while writes one cell even when its fill has already passed that bound.
  do {
    cell(speed_fill_).speedStep = step;
    ++speed_fill_;
  } while (speed_fill_ < s_.last_cell - 2);
  do {
    cell(adhesion_fill_).adhesion = low8(previous_adhesion_);
    ++adhesion_fill_;
  } while (adhesion_fill_ < s_.last_cell - 2);
}

}  // namespace compactor
