// The running-time calculation on lines small enough to solve by hand, and
// its properties on generated lines.
#include "runtime/running_time.h"

#include <bit>
#include <cmath>
#include <random>
#include <thread>

#include <gtest/gtest.h>

namespace compactor::runtime {
namespace {

constexpr double kKmh = 1 / 3.6;

// A scenario of `cells` cells (plus the three the calculation leaves out),
// all at `limit_kmh` and level, 12 coaches, lambda 100.
Scenario flat_line(int cells, int limit_kmh) {
  Scenario s;
  s.last_cell = cells + 2;
  s.track_allocated = true;
  s.track.assign(static_cast<size_t>(s.last_cell) + 1, TrackCell{});
  for (TrackCell& c : s.track) {
    c.speedStep = static_cast<uint8_t>(limit_kmh / 5);
    c.gradientCode = 100;
  }
  s.reset_table();
  s.table[84].long1 = 100;
  s.table[84].long3 = 12;
  return s;
}

void timed_station(Scenario& s, int entry, const char* name, int32_t stop_m, int32_t time_s) {
  TableEntry& e = s.table[static_cast<size_t>(entry)];
  e.kind = 12;
  e.text = name;
  e.long2 = stop_m;
  e.long3 = stop_m - 200;
  e.long4 = time_s;
}

// Per-metre speeds of one leg.
std::vector<Sample> metres(const Scenario& s, int32_t x0, int32_t x1, double step = 1) {
  std::vector<Slowdown> slowdowns;
  std::vector<std::string> findings;
  const Train train = make_train(TrainModel{}, 12);
  Line line = make_line(s, train, slowdowns, findings);
  use_path(line, s);
  return run_leg(line, train, 0.5, x0, x1, step, 1).samples;
}

// Seconds and metres to go from 0 to v by full traction on level track:
// the integrals of dv / a and v dv / a, by Simpson's rule on either side of
// the speed where the effort turns from constant force to constant power.
std::pair<double, double> accelerate_by_hand(const Train& t, double v) {
  auto a = [&](double w) { return (t.effort_n(w) - t.resistance_n(w)) / (t.rotating_factor * t.mass_kg); };
  double time = 0, distance = 0;
  const double knee = t.power_w / t.max_effort_n;
  const double edges[] = {0, std::min(knee, v), v};
  for (int part = 0; part < 2; ++part) {
    const double lo = edges[part], hi = edges[part + 1];
    const int n = 20000;
    const double h = (hi - lo) / n;
    for (int i = 0; i <= n; ++i) {
      const double w = lo + i * h;
      const double weight = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
      time += weight * h / 3 / a(w);
      distance += weight * h / 3 * w / a(w);
    }
  }
  return {time, distance};
}

TEST(RunningTime, FlatLineAccelerateCruiseBrakeMatchesClosedForm) {
  struct Case {
    int limit_kmh;
    int32_t length_m;
  };
  for (const Case c : {Case{100, 9000}, Case{160, 20000}, Case{60, 3000}}) {
    SCOPED_TRACE(c.limit_kmh);
    Scenario s = flat_line(c.length_m / 50 + 10, c.limit_kmh);
    timed_station(s, 1, "A", 0, 36000);
    timed_station(s, 2, "B", c.length_m, 37800);
    const Result r = calculate(s, TrainModel{});
    ASSERT_EQ(r.legs.size(), 1u);
    const Train t = make_train(TrainModel{}, 12);
    const double v = c.limit_kmh * kKmh;
    const auto [t_acc, d_acc] = accelerate_by_hand(t, v);
    const double d_brake = v * v / (2 * 0.5), t_brake = v / 0.5;
    const double expected = t_acc + (c.length_m - d_acc - d_brake) / v + t_brake;
    EXPECT_NEAR(r.legs[0].fastest_s, expected, expected * 0.0005);
    EXPECT_EQ(r.legs[0].verdict, Verdict::kOk);
  }
}

TEST(RunningTime, BrakingCurveMeetsTheLowerLimitAtItsStart) {
  Scenario s = flat_line(400, 120);
  const int drop_cell = 200;  // 10000 m
  for (int c = drop_cell; c < 403; ++c) s.track[static_cast<size_t>(c)].speedStep = 12;  // 60 km/h
  const std::vector<Sample> run = metres(s, 0, 15000);
  const double low = 60 * kKmh;
  ASSERT_GT(run.size(), 10001u);
  EXPECT_NEAR(run[10000].kmh, 60, 1e-9);
  for (int back : {1, 50, 200, 400}) {  // on the curve: v^2 = V_low^2 + 2 gamma d
    const double v = std::sqrt(low * low + 2 * 0.5 * back);
    EXPECT_NEAR(run[static_cast<size_t>(10000 - back)].kmh, v * 3.6, 1e-9) << back;
  }
  EXPECT_NEAR(run[9000].kmh, 120, 1e-9);  // before the curve (833 m) the train runs at the limit
}

TEST(RunningTime, NoAccelerationBeforeTheTailLeavesAShortRestriction) {
  Scenario s = flat_line(400, 120);
  s.track[200].speedStep = 8;  // 40 km/h over 10000 to 10050 m, shorter than the 340.5 m train
  const std::vector<Sample> run = metres(s, 0, 15000);
  const double tail_clear = 10050 + 340.5;
  for (int x = 10000; x <= static_cast<int>(tail_clear); ++x) EXPECT_LE(run[static_cast<size_t>(x)].kmh, 40 + 1e-9) << x;
  EXPECT_GT(run[static_cast<size_t>(tail_clear) + 1].kmh, 40);
  EXPECT_GT(run[static_cast<size_t>(tail_clear) + 500].kmh, 60);
}

TEST(RunningTime, ClimbsTooSteepToHoldTheLimitOrToStartOn) {
  const Train t = make_train(TrainModel{}, 12);
  // On 10 per mille the speed settles where effort meets resistance and weight.
  double lo = 10 * kKmh, hi = 200 * kKmh;
  const double weight = t.mass_kg * kGravity_mps2 * 10 / 1000;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    (t.effort_n(mid) > t.resistance_n(mid) + weight ? lo : hi) = mid;
  }
  Scenario s = flat_line(800, 160);
  for (TrackCell& c : s.track) c.gradientCode = 110;
  const std::vector<Sample> run = metres(s, 0, 38000);
  EXPECT_LT(lo * 3.6, 150);
  EXPECT_NEAR(run[30000].kmh, lo * 3.6, 0.2);

  // 50 per mille: the effort cannot even start the train.
  for (TrackCell& c : s.track) c.gradientCode = 150;
  timed_station(s, 1, "A", 0, 36000);
  timed_station(s, 2, "B", 30000, 39600);
  const Result r = calculate(s, TrainModel{});
  ASSERT_EQ(r.legs.size(), 1u);
  EXPECT_EQ(r.legs[0].verdict, Verdict::kStall);
  ASSERT_TRUE(r.legs[0].stall_m);
  EXPECT_LT(*r.legs[0].stall_m, 10);
  EXPECT_FALSE(r.feasible());
}

TEST(RunningTime, TimetableLegsMarginsAndEarliestTimes) {
  Scenario s = flat_line(1000, 160);
  timed_station(s, 1, "A", 1000, 23 * 3600 + 50 * 60);  // 23:50:00
  timed_station(s, 2, "B", 8000, 23 * 3600 + 50 * 60 + 30);  // 7 km in 30 s
  s.table[3].kind = 12;  // an untimed station is passed
  s.table[3].long2 = 12000;
  s.table[3].text = "C";
  timed_station(s, 4, "D", 30000, 20 * 60);  // 00:20:00, the next day
  timed_station(s, 5, "E", 40000, 35 * 60);
  const Result r = calculate(s, TrainModel{});
  ASSERT_EQ(r.legs.size(), 3u);
  const Leg& ab = r.legs[0];
  EXPECT_EQ(ab.from, "A");
  EXPECT_EQ(ab.to, "B");
  EXPECT_EQ(ab.scheduled_s, 30);
  EXPECT_EQ(ab.verdict, Verdict::kInfeasible);
  EXPECT_NEAR(ab.earliest_arrival_s, ab.earliest_departure_s + ab.fastest_s, 1e-9);
  EXPECT_NEAR(ab.lateness_s, ab.fastest_s - 30, 1e-9);
  const Leg& bd = r.legs[1];
  EXPECT_EQ(bd.to, "D");
  EXPECT_EQ(bd.scheduled_departure_s, ab.scheduled_arrival_s + 60);
  EXPECT_EQ(bd.scheduled_arrival_s, 86400 + 20 * 60);
  EXPECT_NEAR(bd.earliest_departure_s, ab.earliest_arrival_s + 60, 1e-9);  // late: leaves after the dwell
  EXPECT_NEAR(bd.margin_s, bd.scheduled_s - bd.fastest_s, 1e-9);
  EXPECT_NEAR(bd.margin_percent, 100 * bd.margin_s / bd.fastest_s, 1e-9);
  EXPECT_EQ(bd.verdict, Verdict::kOk);
  const Leg& de = r.legs[2];
  EXPECT_EQ(de.earliest_departure_s, de.scheduled_departure_s);  // on time again: waits for its time
  // Tight below the margin asked for; the threshold is a setting.
  TrainModel strict;
  strict.margin_percent = 100 * de.margin_s / de.fastest_s + 1;
  EXPECT_EQ(calculate(s, strict).legs[2].verdict, Verdict::kTight);
  // The samples run on the earliest timeline: a stop point on a multiple of
  // 50 m appears twice, arriving and leaving.
  size_t at_b = 0;
  for (const Sample& x : r.samples) at_b += x.m == 8000;
  EXPECT_EQ(at_b, 2u);
  EXPECT_EQ(r.samples.front().m, 1000);
  EXPECT_EQ(r.samples.back().m, 40000);
  EXPECT_NEAR(r.samples.back().s, de.earliest_arrival_s - r.legs[0].scheduled_departure_s, 1e-6);
}

TEST(RunningTime, FindingsForWhatTheCalculationLeavesOut) {
  Scenario s = flat_line(100, 100);
  for (int c = 10; c < 20; ++c) s.track[static_cast<size_t>(c)].speedStep = 0;
  timed_station(s, 1, "A", 200, 3600);
  timed_station(s, 2, "B", 100, 3700);  // not beyond A
  s.table[84].long1 = 0;
  const Result r = calculate(s, TrainModel{});
  auto has = [&](const std::string& part) {
    for (const std::string& f : r.findings) if (f.find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("no speed limit in cells 10 to 19 (500 to 1000 m)"));
  EXPECT_TRUE(has("not beyond the previous timed station"));
  EXPECT_TRUE(has("one timed station only"));
  EXPECT_TRUE(has("braking checks skipped"));
  EXPECT_TRUE(r.legs.empty());
  EXPECT_EQ(r.limit_kmh[15], 200);
}

TEST(RunningTime, BrakingChecksOfSlowdownWarningsAndSignals) {
  Scenario s = flat_line(400, 180);
  s.table[84].long1 = 80;
  // A 60 km/h slowdown at cell 100 with its warning 1200 m ahead.
  s.track[76].kind = kSlowdownWarning;
  s.track[100].kind = kSlowdownStart;
  s.track[100].paramA = 60;
  s.track[110].kind = kSlowdownEnd;
  // One without a warning.
  s.track[200].kind = kSlowdownStart;
  s.track[200].paramA = 160;
  s.track[202].kind = kSlowdownEnd;
  // Signals 3000 m and 600 m apart.
  s.track[250].kind = kSignal;
  s.track[310].kind = kSignal;
  s.track[322].kind = kSignal;
  const Result r = calculate(s, TrainModel{});
  ASSERT_EQ(r.braking.size(), 3u);
  const BrakingFinding& slow = r.braking[0];
  EXPECT_EQ(slow.kind, BrakingKind::kSlowdown);
  EXPECT_EQ(slow.from_m, 3800);
  EXPECT_EQ(slow.to_m, 5000);
  EXPECT_EQ(slow.slowdown_to_m, 5550);
  EXPECT_EQ(slow.distance_m, 1200);
  EXPECT_EQ(slow.speed_kmh, 180);
  EXPECT_NEAR(slow.needed_m, make_braking_model(80, 340.5).distance_m(180, 60, 0), 1e-9);
  EXPECT_EQ(slow.verdict, BrakingVerdict::kShort);
  EXPECT_EQ(r.braking[1].verdict, BrakingVerdict::kNoWarning);
  EXPECT_EQ(r.braking[2].kind, BrakingKind::kSignal);
  EXPECT_EQ(r.braking[2].from_m, 15500);
  EXPECT_EQ(r.braking[2].distance_m, 600);
  EXPECT_EQ(r.signal_pairs_checked, 2);
  EXPECT_FALSE(r.braking_ok());
  // The slowdown's limit holds from its start to its end cell inclusive.
  EXPECT_EQ(r.limit_kmh[100], 60);
  EXPECT_EQ(r.limit_kmh[110], 60);
  EXPECT_EQ(r.limit_kmh[111], 180);
  // A descent lengthens the distance: the lowest gradient under the train counts.
  Scenario ok = flat_line(400, 100);
  ok.table[84].long1 = 150;
  ok.track[76].kind = kSlowdownWarning;
  ok.track[100].kind = kSlowdownStart;
  ok.track[100].paramA = 60;
  ok.track[101].kind = kSlowdownEnd;
  EXPECT_EQ(calculate(ok, TrainModel{}).braking[0].verdict, BrakingVerdict::kOk);
  ok.track[70].gradientCode = 100 - 40;  // under the train's tail at the warning
  const Result down = calculate(ok, TrainModel{});
  EXPECT_EQ(down.braking[0].gradient_permille, -40);
}

// Generated lines: limits, gradients and slowdowns at random (fixed seed).
Scenario generated_line(std::mt19937& rng) {
  Scenario s = flat_line(600, 100);
  std::uniform_int_distribution<int> limit(8, 36), grade(85, 115), span(5, 60);
  for (int c = 0; c < 603;) {
    const int n = span(rng), v = limit(rng), g = grade(rng);
    for (int k = c; k < std::min(603, c + n); ++k) {
      s.track[static_cast<size_t>(k)].speedStep = static_cast<uint8_t>(v);
      s.track[static_cast<size_t>(k)].gradientCode = static_cast<uint8_t>(g);
    }
    c += n;
  }
  s.track[150].kind = kSlowdownStart;
  s.track[150].paramA = 30;
  s.track[154].kind = kSlowdownEnd;
  timed_station(s, 1, "A", 500, 36000);
  timed_station(s, 2, "B", 9000, 36600);
  timed_station(s, 3, "C", 21450, 37800);
  timed_station(s, 4, "D", 29800, 38800);
  return s;
}

TEST(RunningTime, PropertiesOnGeneratedLines) {
  std::mt19937 rng(2718);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const Scenario s = generated_line(rng);
    const Train train = make_train(TrainModel{}, 12);
    std::vector<Slowdown> slowdowns;
    std::vector<std::string> findings;
    Line line = make_line(s, train, slowdowns, findings);
    use_path(line, s);
    const Result r = calculate(s, TrainModel{});
    ASSERT_EQ(r.legs.size(), 3u);
    for (const Leg& leg : r.legs) {
      if (leg.verdict == Verdict::kStall) continue;
      const LegRun run = run_leg(line, train, 0.5, leg.from_m, leg.to_m, 2, 2);  // the default step
      // Never above the profile.
      for (const Sample& x : run.samples) ASSERT_LE(x.kmh, line.mrsp_kmh(x.m) + 1e-9) << x.m;
      // The time is the integral of distance over speed: Simpson's rule on
      // the samples, over stretches of 200 m where the train runs faster than
      // 5 m/s, against the time the run gives for the stretch.
      double integral = 0, from_s = -1;
      int pieces = 0;
      for (size_t i = 0; i + 2 < run.samples.size(); i += 2) {
        const Sample &a = run.samples[i], &b = run.samples[i + 1], &c = run.samples[i + 2];
        if (std::min({a.kmh, b.kmh, c.kmh}) < 18) {
          integral = 0, from_s = -1, pieces = 0;
          continue;
        }
        if (from_s < 0) from_s = a.s;
        integral += (c.m - a.m) / 6 * (3.6 / a.kmh + 4 * 3.6 / b.kmh + 3.6 / c.kmh);
        if (++pieces == 50) {
          ASSERT_NEAR(c.s - from_s, integral, integral * 1e-3) << c.m;
          integral = 0, from_s = -1, pieces = 0;
        }
      }
      EXPECT_NEAR(run.time_s, leg.fastest_s, 1e-9);
      // Halving the step moves no leg by more than 0.1 %; a quarter, 0.05 %.
      const double half = run_leg(line, train, 0.5, leg.from_m, leg.to_m, 1, 0).time_s;
      const double quarter = run_leg(line, train, 0.5, leg.from_m, leg.to_m, 0.5, 0).time_s;
      const double finer = run_leg(line, train, 0.5, leg.from_m, leg.to_m, 0.25, 0).time_s;
      EXPECT_NEAR(finer, half, half * 0.0005);  // 1 m against 0.25 m
      EXPECT_NEAR(half, leg.fastest_s, leg.fastest_s * 0.001);
      EXPECT_NEAR(quarter, leg.fastest_s, leg.fastest_s * 0.0005);
    }
  }
}

// The legs run through a for_each, here in reverse order and every other one
// on a thread of its own (with buffers of its own), give the same result to
// the bit as the legs run one after the other; without samples only the
// samples go.
TEST(RunningTime, LegsRunApartGiveTheSameResult) {
  std::mt19937 rng(31);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const Scenario s = generated_line(rng);
    const Result serial = calculate(s, TrainModel{});
    ASSERT_EQ(serial.legs.size(), 3u);
    Options apart;
    apart.samples = round != 1;
    apart.for_each = [](size_t n, const std::function<void(size_t)>& body) {
      for (size_t k = n; k-- > 0;) {
        if (k % 2 == 0) {
          std::thread other([&] { body(k); });
          other.join();
        } else {
          body(k);
        }
      }
    };
    const Result r = calculate(s, TrainModel{}, apart);
    ASSERT_EQ(r.legs.size(), serial.legs.size());
    for (size_t k = 0; k < r.legs.size(); ++k) {
      const Leg &a = r.legs[k], &b = serial.legs[k];
      EXPECT_EQ(std::bit_cast<uint64_t>(a.fastest_s), std::bit_cast<uint64_t>(b.fastest_s)) << k;
      EXPECT_EQ(std::bit_cast<uint64_t>(a.earliest_arrival_s), std::bit_cast<uint64_t>(b.earliest_arrival_s)) << k;
      EXPECT_EQ(std::bit_cast<uint64_t>(a.margin_percent), std::bit_cast<uint64_t>(b.margin_percent)) << k;
      EXPECT_EQ(a.verdict, b.verdict) << k;
      EXPECT_EQ(a.stall_m, b.stall_m) << k;
    }
    if (apart.samples) {
      ASSERT_EQ(r.samples.size(), serial.samples.size());
      for (size_t k = 0; k < r.samples.size(); ++k) {
        ASSERT_EQ(std::bit_cast<uint64_t>(r.samples[k].s), std::bit_cast<uint64_t>(serial.samples[k].s)) << k;
        ASSERT_EQ(std::bit_cast<uint64_t>(r.samples[k].kmh), std::bit_cast<uint64_t>(serial.samples[k].kmh)) << k;
      }
    } else {
      EXPECT_TRUE(r.samples.empty());
    }
    EXPECT_EQ(r.braking.size(), serial.braking.size());
  }
}

TEST(RunningTime, ClockAndDurationTexts) {
  EXPECT_EQ(clock_text(16 * 3600 + 54 * 60 + 10), "16:54:10");
  EXPECT_EQ(clock_text(86400 + 120), "24:02:00");
  EXPECT_EQ(duration_text(92), "1:32");
  EXPECT_EQ(duration_text(-40.4), "-0:40");
  EXPECT_EQ(duration_text(3723), "1:02:03");
  EXPECT_EQ(duration_text(INFINITY), "-");
}

}  // namespace
}  // namespace compactor::runtime
