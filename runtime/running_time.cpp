#include "runtime/running_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace compactor::runtime {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kCellM = 50;

// floor(x) for |x| well inside the range of int64_t, without a library call.
inline int64_t floor_int(double x) {
  const int64_t i = static_cast<int64_t>(x);
  return static_cast<double>(i) > x ? i - 1 : i;
}

int32_t cell_of(double x_m) { return static_cast<int32_t>(floor_int(x_m * (1.0 / kCellM))); }

// The turn angle at a metre of the path (rad) from its two steps. Curves are
// gentle (a few thousandths of a radian per metre), so the arctangent of the
// ratio is taken by its series where that is exact to double precision.
// From the cross and dot products of the two steps; the series inline (a
// call costs a curved metre more than its arithmetic), the arctangent not.
inline double turn_angle_of(double cross, double dot) {
  if (dot > 0) {
    const double t = std::fabs(cross) / dot;
    if (t < 0.01) {
      const double t2 = t * t;
      return t * (1.0 - t2 * (1.0 / 3.0 - t2 * (1.0 / 5.0 - t2 / 7.0)));
    }
  }
  return std::fabs(std::atan2(cross, dot));
}

double turn_angle(double ax, double ay, double bx, double by) {
  return turn_angle_of(ax * by - ay * bx, ax * bx + ay * by);
}

}  // namespace

const char* verdict_name(Verdict v) {
  switch (v) {
    case Verdict::kOk: return "ok";
    case Verdict::kTight: return "tight";
    case Verdict::kInfeasible: return "infeasible";
    case Verdict::kStall: return "stall";
  }
  return "ok";
}

const char* braking_kind_name(BrakingKind k) { return k == BrakingKind::kSlowdown ? "slowdown" : "signal"; }

const char* braking_verdict_name(BrakingVerdict v) {
  switch (v) {
    case BrakingVerdict::kOk: return "ok";
    case BrakingVerdict::kShort: return "short";
    case BrakingVerdict::kNoWarning: return "no-warning";
  }
  return "ok";
}

double Line::metre_gradient_permille(int64_t j) const {
  if (j < 0) j = 0;
  double i = gradient_permille[static_cast<size_t>(std::min<int64_t>(j / kCellM, cells - 1))];
  if (j >= 1 && j < turn_end) {
    const PathValues& x = path->x;
    const PathValues& y = path->y;
    const size_t k = static_cast<size_t>(j);
    i += 800.0 * turn_angle(x[k] - x[k - 1], y[k] - y[k - 1], x[k + 1] - x[k], y[k + 1] - y[k]);
  }
  return i;
}

double Line::mrsp_kmh(double x) const {
  if (cells <= 0) return 0.0;
  const int32_t lo = std::clamp(cell_of(x - train_length_m), 0, cells - 1);
  const int32_t hi = std::clamp(cell_of(x), 0, cells - 1);
  double v = kInf;
  for (int32_t c = lo; c <= hi; ++c) v = std::min(v, limit_kmh[static_cast<size_t>(c)]);
  return v;
}

Line make_line(const Scenario& s, const Train& train, std::vector<Slowdown>& slowdowns,
               std::vector<std::string>& findings) {
  Line line;
  line.train_length_m = train.length_m;
  if (!s.track_allocated || s.last_cell < 3 || s.track.size() < static_cast<size_t>(s.last_cell) + 1) {
    findings.push_back("the track is too short for a run");
    return line;
  }
  line.cells = s.last_cell - 2;
  line.end_m = double{kCellM} * line.cells;
  const double v_train = train.max_speed_mps * 3.6;
  line.limit_kmh.resize(static_cast<size_t>(line.cells));
  line.line_limit_kmh.resize(static_cast<size_t>(line.cells));
  line.gradient_permille.resize(static_cast<size_t>(line.cells));
  int32_t unlimited_from = -1;
  auto close_unlimited = [&](int32_t to) {
    if (unlimited_from < 0) return;
    findings.push_back("no speed limit in cells " + std::to_string(unlimited_from) + " to " + std::to_string(to) +
                       " (" + std::to_string(unlimited_from * kCellM) + " to " + std::to_string((to + 1) * kCellM) +
                       " m): the train's own speed applies");
    unlimited_from = -1;
  };
  for (int32_t c = 0; c < line.cells; ++c) {
    const TrackCell& cell = s.track[static_cast<size_t>(c)];
    double v = v_train;
    if (cell.speedStep == 0) {
      if (unlimited_from < 0) unlimited_from = c;
    } else {
      close_unlimited(c - 1);
      v = std::min(v_train, 5.0 * cell.speedStep);
    }
    line.limit_kmh[static_cast<size_t>(c)] = v;
    line.line_limit_kmh[static_cast<size_t>(c)] = v;
    line.gradient_permille[static_cast<size_t>(c)] = static_cast<int>(cell.gradientCode & 0xFF) - 100;
  }
  close_unlimited(line.cells - 1);

  for (int32_t c = 0; c < line.cells; ++c) {
    if (s.track[static_cast<size_t>(c)].kind != kSlowdownStart) continue;
    Slowdown sd;
    sd.start_cell = c;
    sd.end_cell = line.cells - 1;
    bool ended = false;
    for (int32_t e = c + 1; e < line.cells; ++e) {
      if (s.track[static_cast<size_t>(e)].kind == kSlowdownEnd) {
        sd.end_cell = e;
        ended = true;
        break;
      }
    }
    if (!ended) {
      findings.push_back("the slowdown at " + std::to_string(c * kCellM) +
                         " m has no end: its limit holds to the end of the line");
    }
    sd.speed_kmh = s.track[static_cast<size_t>(c)].paramA;
    if (sd.speed_kmh <= 0) {
      findings.push_back("the slowdown at " + std::to_string(c * kCellM) + " m has no speed (" +
                         std::to_string(s.track[static_cast<size_t>(c)].paramA) + "): left out");
      continue;
    }
    const int32_t w = c - 24;
    if (w >= 0 && s.track[static_cast<size_t>(w)].kind == kSlowdownWarning) sd.warning_cell = w;
    for (int32_t k = sd.start_cell; k <= sd.end_cell; ++k) {
      double& v = line.limit_kmh[static_cast<size_t>(k)];
      v = std::min(v, sd.speed_kmh);
    }
    slowdowns.push_back(sd);
  }
  return line;
}

void use_path(Line& line, const Scenario& s) {
  const Path& p = s.path;
  // Metre j >= 1 has a turn when points j - 1, j and j + 1 are computed.
  const int64_t computed = p.allocated ? std::min<int64_t>(p.next, int64_t{p.end} + 1) : 0;
  line.curves = computed > 2 && p.x.size() >= static_cast<size_t>(computed) &&
                p.y.size() >= static_cast<size_t>(computed);
  line.path = line.curves ? &p : nullptr;
  line.turn_end = line.curves ? computed - 1 : 1;
}

LegRun run_leg(const Line& line, const Train& train, double gamma, int32_t x0, int32_t x1, double h,
               double every_m) {
  LegRun run;
  if (x1 <= x0 || line.cells <= 0) return run;
  const int64_t n = std::llround((x1 - x0) / h);
  const double length = line.train_length_m;
  const double weight_permille = train.mass_kg * kGravity_mps2 / 1000.0;

  // The metre gradients under the leg, summed: sum[k] holds metres m0 to
  // m0 + k - 1, so the integral of the gradient from m0 to y is
  // sum[floor(y) - m0] + its fraction of the next metre.
  // The buffers are kept from leg to leg (a fresh one of this size would
  // cost its page faults every time).
  thread_local std::vector<double> sum, metre, grade, cap;
  const int64_t m0 = std::max<int64_t>(0, floor_int(x0 - length) - 1);
  const int64_t m1 = x1 + 1;
  sum.resize(static_cast<size_t>(m1 - m0) + 2);
  metre.resize(static_cast<size_t>(m1 - m0) + 1);
  sum[0] = 0;
  {
    double* metre_at = metre.data();
    double* sum_at = sum.data();
    // Metres t_lo to t_hi - 1 have a turn (metre j >= 1 before turn_end).
    // Along them the step into a metre is the step out of the one before,
    // so each point is read once and each step taken once.
    const int64_t t_lo = std::max<int64_t>(m0, 1), t_hi = std::min(m1 + 1, line.turn_end);
    const double* px = line.path ? line.path->x.data() : nullptr;
    const double* py = line.path ? line.path->y.data() : nullptr;
    double xb = 0, yb = 0, ax = 0, ay = 0;  // the point at the metre, the step into it
    if (t_lo < t_hi) {
      xb = px[t_lo];
      yb = py[t_lo];
      ax = xb - px[t_lo - 1];
      ay = yb - py[t_lo - 1];
    }
    double running = 0;
    int64_t j = m0;
    while (j <= m1) {
      const int64_t c = j / kCellM;
      const int64_t cell_end = std::min(m1 + 1, (c + 1) * kCellM);
      const double g = line.gradient_permille[static_cast<size_t>(std::min<int64_t>(c, line.cells - 1))];
      const int64_t plain_to = std::min(cell_end, std::max(j, t_lo));
      for (; j < plain_to; ++j) {
        const size_t k = static_cast<size_t>(j - m0);
        metre_at[k] = g;
        running += g;
        sum_at[k + 1] = running;
      }
      const int64_t turns_to = std::min(cell_end, t_hi);
      for (; j < turns_to; ++j) {
        const size_t k = static_cast<size_t>(j - m0);
        const size_t p = static_cast<size_t>(j);
        const double xc = px[p + 1], yc = py[p + 1];
        const double bx = xc - xb, by = yc - yb;
        double i = g;
        // Straight metres (a turn below 1e-9 of the steps, from rounding)
        // add nothing worth an arctangent.
        const double cross = ax * by - ay * bx;
        const double dot = ax * bx + ay * by;
        if (!(dot > 0) || std::fabs(cross) > 1e-9 * dot) i += 800.0 * turn_angle_of(cross, dot);
        metre_at[k] = i;
        running += i;
        sum_at[k + 1] = running;
        xb = xc;
        yb = yc;
        ax = bx;
        ay = by;
      }
      for (; j < cell_end; ++j) {
        const size_t k = static_cast<size_t>(j - m0);
        metre_at[k] = g;
        running += g;
        sum_at[k + 1] = running;
      }
    }
  }
  auto integral = [&](double y) {
    if (y <= static_cast<double>(m0)) return (y - static_cast<double>(m0)) * metre[0];  // only below metre 0
    const int64_t fl = floor_int(y);
    const size_t k = static_cast<size_t>(fl - m0);
    return sum[k] + (y - static_cast<double>(fl)) * metre[k];
  };
  // The force of the mean gradient felt at each grid point (N), and the cap
  // on v^2: braking curves backwards from every lower limit and the stop.
  grade.resize(static_cast<size_t>(n) + 1);
  cap.resize(static_cast<size_t>(n) + 1);
  cap[static_cast<size_t>(n)] = 0;
  {
    const double per_length = weight_permille / length;
    // With whole metres every head stands on a metre and every tail the same
    // fraction f past one: the sums are read without rounding down, and the
    // tail's cell is that of its metre.
    const int64_t whole_step = h == 1.0 ? 1 : h == 2.0 ? 2 : 0;
    const bool whole = whole_step > 0;
    const int64_t behind = static_cast<int64_t>(std::ceil(length));  // the tail's metre: head - behind
    const double f = static_cast<double>(behind) - length;
    auto floor_div50 = [](int64_t a) { return static_cast<int32_t>(a >= 0 ? a / kCellM : -((-a + kCellM - 1) / kCellM)); };
    // The grades first, each on its own (no step waits for another), then
    // the cap from the stop backwards, a chain of one addition and one
    // minimum a step.
    double* grade_at = grade.data();
    if (whole) {
      const double* sum_at = sum.data();
      const double* metre_at = metre.data();
      int64_t i = n;
      // Tails on the line's metres; those before the first summed metre (a
      // leg starting within a train length of the line's start) below.
      for (; i >= 0; --i) {
        const int64_t head = x0 + i * whole_step, tail = head - behind;
        if (tail < m0) break;
        const size_t t = static_cast<size_t>(tail - m0);
        grade_at[i] = (sum_at[head - m0] - (sum_at[t] + f * metre_at[t])) * per_length;
      }
      for (; i >= 0; --i) {
        const int64_t head = x0 + i * whole_step, tail = head - behind;
        grade_at[i] = (sum_at[head - m0] - integral(static_cast<double>(tail) + f)) * per_length;
      }
    } else {
      for (int64_t i = n; i >= 0; --i) {
        const double x = x0 + static_cast<double>(i) * h;
        grade_at[i] = (integral(x) - integral(x - length)) * per_length;
      }
    }
    double* cap_at = cap.data();
    const double brake = 2.0 * gamma * h;
    int32_t lo = -1, hi = -1;
    double v = 0, v2 = 0;
    double next = 0;  // cap[i + 1]
    // With whole metres the head and the tail step back by at most 2 m, so
    // their cells go down by at most one a step: followed, not divided for.
    int64_t head = x0 + (n - 1) * whole_step, tail = head - behind;
    int32_t head_cell = whole ? static_cast<int32_t>(head / kCellM) : 0;
    int32_t tail_cell = whole ? floor_div50(tail) : 0;
    int64_t head_from = int64_t{head_cell} * kCellM, tail_from = int64_t{tail_cell} * kCellM;
    for (int64_t i = n - 1; i >= 0; --i) {
      if (whole) {
        if (head < head_from) {
          --head_cell;
          head_from -= kCellM;
        }
        if (tail < tail_from) {
          --tail_cell;
          tail_from -= kCellM;
        }
        head -= whole_step;
        tail -= whole_step;
      } else {
        const double x = x0 + static_cast<double>(i) * h;
        tail_cell = cell_of(x - length);
        head_cell = cell_of(x);
      }
      const int32_t l = std::clamp(tail_cell, 0, line.cells - 1);
      const int32_t u = std::clamp(head_cell, 0, line.cells - 1);
      if (l != lo || u != hi) {
        lo = l;
        hi = u;
        v = kInf;
        for (int32_t c = lo; c <= hi; ++c) v = std::min(v, line.limit_kmh[static_cast<size_t>(c)]);
        v /= 3.6;
        v2 = v * v;
      }
      next = std::min(v2, next + brake);
      cap_at[i] = next;
    }
  }

  // Forward: full traction, Heun's method on u = v^2, held under the cap.
  // The loop keeps its state in locals (no lambda holds them), so that they
  // stay in registers.
  const double inv_mass = 1.0 / (train.rotating_factor * train.mass_kg);
  // 2 (F - G) / m as (F - G) (2 / m): doubling is exact, so both are the
  // same product rounded once, one multiplication less between the steps.
  const double twice_inv_mass = 2.0 * inv_mass;
  const double knee = train.power_w / train.max_effort_n;  // above it, constant power
  const double power = train.power_w, max_effort = train.max_effort_n;
  const double r0 = train.r0, r1 = train.r1, r2 = train.r2;
  const int64_t per_sample = every_m > 0 ? std::llround(every_m / h) : 0;
  int64_t next_sample = -1;
  if (per_sample > 0) {
    const double first = std::ceil(x0 / every_m) * every_m;
    next_sample = std::llround((first - x0) / h);
  }
  if (next_sample == 0) {
    run.samples.push_back({static_cast<double>(x0), 0.0, 0.0});
    next_sample += per_sample;
  }
  const double* grade_at = grade.data();
  const double* cap_at = cap.data();
  double u = 0, v = 0, t = 0, top = 0;
  // What the current speed gives, kept while the speed stays the same (a
  // train running at its limit): surplus of effort over resistance (N),
  // P / v^2, 1 / (2v) and h / v.
  double c_v = -1, c_surplus = 0, c_p_v2 = 0, c_half_inv = 0, c_h_v = 0;
  for (int64_t i = 0; i < n; ++i) {
    const double g0 = grade_at[i], g1 = grade_at[i + 1];
    const double cap1 = cap_at[i + 1];
    if (v != c_v) {
      c_v = v;
      if (v > 0) {
        const double inv = 1.0 / v;
        c_surplus = (v <= knee ? max_effort : power * inv) - (r0 + (r1 + r2 * v) * v);
        c_p_v2 = v > knee ? power * inv * inv : 0.0;  // minus the slope of the effort
        c_half_inv = 0.5 * inv;
        c_h_v = h * inv;
      } else {
        c_surplus = max_effort - r0;
        c_p_v2 = c_half_inv = c_h_v = 0;
      }
    }
    const double k1 = (c_surplus - g0) * twice_inv_mass;
    double u_next;
    bool held = false;
    if (v > 0 && k1 >= 0) {
      // The speed at the trial point is at most vb, and the surplus falls
      // with speed: a lower bound of k2 shows when Heun's step would reach
      // the cap anyway, which then holds the speed without more work.
      const double vb = v + h * k1 * c_half_inv;
      // Below the knee the effort is constant only up to it.
      if (v > knee || vb <= knee) {
        const double surplus_lo = c_surplus - (vb - v) * (c_p_v2 + r1 + r2 * (v + vb));
        const double k2_lo = (surplus_lo - g1) * twice_inv_mass;
        held = u + h * 0.5 * (k1 + k2_lo) >= cap1 + 1e-9 * (1.0 + cap1);
      }
    }
    if (held) {
      u_next = cap1;
    } else {
      const double u_star = std::max(0.0, u + h * k1);
      // The surplus at the trial point: exact at low speed and across the
      // knee; elsewhere to second order from the current speed (the trial
      // speed differs by O(h), so Heun's step keeps its order), which spares
      // a square root and a division per step.
      double s_star;
      const double dv = (u_star - u) * c_half_inv;  // about sqrt(u_star) - v
      const bool small = v > 5.0 && std::fabs(dv) < 0.05 * v;
      if (small && v > knee && v - 2.0 * std::fabs(dv) > knee) {
        // surplus(v) = P / v - r0 - r1 v - r2 v^2 at sqrt(u_star) = v + dv
        // - dv^2 / (2v) + ..., expanded to dv^2.
        const double slope = -c_p_v2 - r1 - 2.0 * r2 * v;
        const double bend = -slope * c_half_inv + 2.0 * c_p_v2 * c_half_inv - r2;
        s_star = c_surplus + dv * slope + dv * dv * bend;
      } else if (small && v + 2.0 * std::fabs(dv) < knee) {
        // Constant effort: the speed squared is u_star itself, only the
        // linear resistance term needs the speed.
        s_star = max_effort - r0 - r2 * u_star - r1 * (v + dv - dv * dv * c_half_inv);
      } else {
        const double vs = std::sqrt(u_star);
        s_star = (vs <= knee ? max_effort : power / vs) - (r0 + (r1 + r2 * vs) * vs);
      }
      const double k2 = (s_star - g1) * twice_inv_mass;
      u_next = std::min(u + h * 0.5 * (k1 + k2), cap1);
      if (u_next <= 0 && i + 1 < n) {
        run.stall_m = x0 + static_cast<double>(i + 1) * h;
        run.time_s = kInf;
        run.top_kmh = top * 3.6;
        return run;
      }
      u_next = std::max(0.0, u_next);
    }
    const double v_next = u_next == u ? v : std::sqrt(u_next);
    t += v_next == v ? c_h_v : 2.0 * h / (v + v_next);
    u = u_next;
    v = v_next;
    top = std::max(top, v);
    if (i + 1 == next_sample) {
      run.samples.push_back({x0 + static_cast<double>(i + 1) * h, v * 3.6, t});
      next_sample += per_sample;
    }
  }
  run.top_kmh = top * 3.6;
  run.time_s = t;
  return run;
}

double Result::running_s() const {
  double t = 0;
  for (const Leg& l : legs) t += l.fastest_s;
  return t;
}

bool Result::feasible() const {
  return std::none_of(legs.begin(), legs.end(), [](const Leg& l) {
    return l.verdict == Verdict::kInfeasible || l.verdict == Verdict::kStall;
  });
}

bool Result::braking_ok() const {
  return std::none_of(braking.begin(), braking.end(),
                      [](const BrakingFinding& b) { return b.verdict == BrakingVerdict::kShort; });
}

namespace {

struct TimedStation {
  int entry = 0;
  int32_t stop_m = 0;
  double time_s = 0;
};

bool all_zero(const TableEntry& e) {
  return e.kind == 0 && e.long1 == 0 && e.long2 == 0 && e.long3 == 0 && e.flag == 0 && e.int1 == 0 &&
         e.int2 == 0 && e.int3 == 0 && e.int4 == 0 && e.int5 == 0 && e.byte1 == 0 && e.byte2 == 0 &&
         e.byte3 == 0 && e.byte4 == 0 && e.long4 == 0;
}

std::vector<TimedStation> timed_stations(const Scenario& s, const Line& line, std::vector<std::string>& findings) {
  std::vector<TimedStation> out;
  double day = 0;
  double previous_time = -1;
  for (int e = 1; e < 80; ++e) {
    const TableEntry& entry = s.table[static_cast<size_t>(e)];
    if (all_zero(entry)) break;
    if (entry.long4 <= 0) continue;
    const int32_t stop = entry.long2;
    if (stop < 0 || stop > line.end_m || (!out.empty() && stop <= out.back().stop_m)) {
      findings.push_back("the timed station " + entry.text + " (entry " + std::to_string(e) + ") stops at " +
                         std::to_string(stop) + " m, " +
                         (stop < 0 || stop > line.end_m ? "outside the line" : "not beyond the previous timed station") +
                         ": left out");
      continue;
    }
    double t = entry.long4;
    if (previous_time >= 0 && t < previous_time) day += 86400;
    previous_time = t;
    out.push_back({e, stop, t + day});
  }
  return out;
}

double lowest_gradient(const Line& line, int32_t from_cell, int32_t to_cell) {
  from_cell = std::clamp(from_cell, 0, line.cells - 1);
  to_cell = std::clamp(to_cell, 0, line.cells - 1);
  int g = line.gradient_permille[static_cast<size_t>(from_cell)];
  for (int32_t c = from_cell; c <= to_cell; ++c) g = std::min(g, line.gradient_permille[static_cast<size_t>(c)]);
  return g;
}

void braking_checks(const Scenario& s, const Line& line, const std::vector<Slowdown>& slowdowns, Result& r) {
  const int32_t lambda = r.braked_mass_percent;
  if (lambda <= 0) {
    r.findings.push_back("braked-mass percentage " + std::to_string(lambda) + ": braking checks skipped");
    return;
  }
  const BrakingModel b = make_braking_model(lambda, r.train.length_m);
  r.braking_model = b;
  if (b.clamped) {
    r.findings.push_back("braked-mass percentage " + std::to_string(lambda) + " lies outside 30 to 250: " +
                         std::to_string(static_cast<int>(b.lambda)) + " used");
  }
  if (r.train.length_m > 900) r.findings.push_back("the train is longer than 900 m: braking distances are rough");
  const double length = r.train.length_m;
  for (const Slowdown& sd : slowdowns) {
    BrakingFinding f;
    f.kind = BrakingKind::kSlowdown;
    f.to_cell = sd.start_cell;
    f.to_m = sd.start_cell * kCellM;
    f.slowdown_from_m = sd.start_cell * kCellM;
    f.slowdown_to_m = (sd.end_cell + 1) * kCellM;
    f.target_kmh = sd.speed_kmh;
    if (!sd.warning_cell) {
      f.from_cell = sd.start_cell;
      f.from_m = f.to_m;
      f.verdict = BrakingVerdict::kNoWarning;
      f.speed_kmh = line.line_limit_kmh[static_cast<size_t>(std::max(0, sd.start_cell - 1))];
      r.braking.push_back(f);
      continue;
    }
    const int32_t w = *sd.warning_cell;
    f.from_cell = w;
    f.from_m = w * kCellM;
    f.distance_m = double{kCellM} * (sd.start_cell - w);
    double vb = 0;
    for (int32_t c = w; c < sd.start_cell; ++c) vb = std::max(vb, line.line_limit_kmh[static_cast<size_t>(c)]);
    f.speed_kmh = vb;
    f.gradient_permille = lowest_gradient(line, cell_of(w * kCellM - length), sd.start_cell - 1);
    f.needed_m = b.distance_m(vb, sd.speed_kmh, f.gradient_permille);
    f.verdict = f.needed_m > f.distance_m ? BrakingVerdict::kShort : BrakingVerdict::kOk;
    r.braking.push_back(f);
  }
  int32_t previous = -1;
  for (int32_t c = 0; c < line.cells; ++c) {
    if (s.track[static_cast<size_t>(c)].kind != kSignal) continue;
    if (previous >= 0) {
      ++r.signal_pairs_checked;
      BrakingFinding f;
      f.kind = BrakingKind::kSignal;
      f.from_cell = previous;
      f.to_cell = c;
      f.from_m = previous * kCellM;
      f.to_m = c * kCellM;
      f.distance_m = double{kCellM} * (c - previous);
      f.speed_kmh = line.limit_kmh[static_cast<size_t>(previous)];
      f.gradient_permille = lowest_gradient(line, cell_of(previous * kCellM - length), c - 1);
      f.needed_m = b.distance_m(f.speed_kmh, 0, f.gradient_permille);
      if (f.needed_m > f.distance_m) {
        f.verdict = BrakingVerdict::kShort;
        r.braking.push_back(f);
      }
    }
    previous = c;
  }
}

}  // namespace

Result calculate(const Scenario& s, const TrainModel& model, const Options& options) {
  Result r;
  r.model = model;
  const TableEntry& train_entry = s.table[84];
  r.braked_mass_percent = train_entry.long1;
  r.train = make_train(model, std::max(0, train_entry.long3));
  std::vector<Slowdown> slowdowns;
  Line line = make_line(s, r.train, slowdowns, r.findings);
  r.line_end_m = line.end_m;
  r.limit_kmh = line.limit_kmh;
  if (line.cells <= 0) return r;

  if (options.legs) {
    const std::vector<TimedStation> timed = timed_stations(s, line, r.findings);
    if (timed.size() < 2) {
      r.findings.push_back(timed.empty() ? "no timed station: no legs" : "one timed station only: no legs");
    } else {
      use_path(line, s);
      if (!line.curves) r.findings.push_back("no path (compiled without one): curves left out");
      // The legs' runs first, each on its own; then the legs in order, each
      // departing when the one before allows.
      std::vector<LegRun> runs(timed.size() - 1);
      const double every_m = options.samples ? 50.0 : 0.0;
      const std::function<void(size_t)> run_one = [&](size_t k) {
        const TimedStation& a = timed[k];
        const TimedStation& b = timed[k + 1];
        // By default 2 m where both ends lie on even metres (the grid then
        // holds every cell boundary and every multiple of 50 m), else 1 m.
        const double step =
            options.step_m > 0 ? options.step_m : (a.stop_m % 2 == 0 && b.stop_m % 2 == 0 ? 2.0 : 1.0);
        runs[k] = run_leg(line, r.train, model.service_deceleration_mps2, a.stop_m, b.stop_m, step, every_m);
      };
      if (options.for_each) {
        options.for_each(runs.size(), run_one);
      } else {
        for (size_t k = 0; k < runs.size(); ++k) run_one(k);
      }
      const double first = timed.front().time_s;
      double earliest_departure = first;
      double scheduled_departure = first;
      for (size_t k = 1; k < timed.size(); ++k) {
        const TimedStation& a = timed[k - 1];
        const TimedStation& b = timed[k];
        Leg leg;
        leg.from_entry = a.entry;
        leg.to_entry = b.entry;
        leg.from = s.table[static_cast<size_t>(a.entry)].text;
        leg.to = s.table[static_cast<size_t>(b.entry)].text;
        leg.from_m = a.stop_m;
        leg.to_m = b.stop_m;
        leg.scheduled_departure_s = scheduled_departure;
        leg.scheduled_arrival_s = b.time_s;
        leg.scheduled_s = b.time_s - scheduled_departure;
        leg.earliest_departure_s = earliest_departure;
        LegRun& run = runs[k - 1];
        for (Sample& smp : run.samples) {
          smp.s += earliest_departure - first;
          r.samples.push_back(smp);
        }
        leg.fastest_s = run.time_s;
        if (run.stall_m) {
          leg.verdict = Verdict::kStall;
          leg.stall_m = run.stall_m;
          leg.margin_s = -kInf;
          leg.margin_percent = -kInf;
          leg.earliest_arrival_s = kInf;
          leg.lateness_s = kInf;
          // The next leg starts from the timetable again.
          earliest_departure = b.time_s + model.min_dwell_s;
        } else {
          leg.margin_s = leg.scheduled_s - leg.fastest_s;
          leg.margin_percent = leg.fastest_s > 0 ? 100.0 * leg.margin_s / leg.fastest_s : 0.0;
          leg.earliest_arrival_s = earliest_departure + leg.fastest_s;
          leg.lateness_s = std::max(0.0, leg.earliest_arrival_s - b.time_s);
          leg.verdict = leg.margin_s < 0                                             ? Verdict::kInfeasible
                        : leg.margin_s < model.margin_percent / 100.0 * leg.fastest_s ? Verdict::kTight
                                                                                      : Verdict::kOk;
          earliest_departure = std::max(leg.earliest_arrival_s, b.time_s) + model.min_dwell_s;
        }
        scheduled_departure = b.time_s + model.min_dwell_s;
        r.legs.push_back(std::move(leg));
      }
    }
  }
  if (options.braking) braking_checks(s, line, slowdowns, r);
  return r;
}

std::string clock_text(double seconds) {
  if (!std::isfinite(seconds)) return "-";
  const long long t = std::llround(seconds);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", t / 3600, t / 60 % 60, t % 60);
  return buf;
}

std::string duration_text(double seconds) {
  if (!std::isfinite(seconds)) return "-";
  const bool negative = seconds < 0;
  const long long t = std::llround(std::fabs(seconds));
  char buf[48];
  if (t >= 3600) {
    std::snprintf(buf, sizeof buf, "%s%lld:%02lld:%02lld", negative ? "-" : "", t / 3600, t / 60 % 60, t % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%s%lld:%02lld", negative ? "-" : "", t / 60, t % 60);
  }
  return buf;
}

}  // namespace compactor::runtime
