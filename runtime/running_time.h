// The running-time calculation: from a compiled scenario (track, table, path)
// and a train model, the most restrictive speed profile, the fastest run of
// the train between its timed stations (speed and time against distance),
// the legs against the timetable (scheduled, fastest, earliest arrival,
// margin) and the braking checks of the slowdown warnings and the signal
// spacing. Pure: it reads no file and knows no command. Its results are
// side information, kept beside the model, never in it.
// Depends on model/ and runtime/ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/scenario.h"
#include "runtime/braking.h"
#include "runtime/train_model.h"

namespace compactor::runtime {

// The line as the calculation sees it: cells 0 to cells - 1 (the cells that
// carry a speed and a gradient), X_end = 50 cells metres.
struct Line {
  int32_t cells = 0;
  double end_m = 0;
  double train_length_m = 0;
  std::vector<double> limit_kmh;       // per cell: line limit, train speed and slowdowns
  std::vector<double> line_limit_kmh;  // per cell: line limit and train speed only
  std::vector<int> gradient_permille;  // per cell, positive rising
  bool curves = false;                 // curve resistance from the path
  const Path* path = nullptr;          // set by use_path when it has points
  int64_t turn_end = 1;                // metres 1 .. turn_end - 1 have a turn

  // The effective gradient of metre j: its cell's gradient and 800 times
  // the path's turn angle there (metres below 0 count as metre 0).
  double metre_gradient_permille(int64_t j) const;
  // The most restrictive speed with the head at x: the lowest limit of the
  // cells from the tail's to the head's.
  double mrsp_kmh(double x_m) const;
};

struct Slowdown {
  int32_t start_cell = 0, end_cell = 0;  // the limit holds from start to end inclusive
  double speed_kmh = 0;
  std::optional<int32_t> warning_cell;
};

// Reads the line from the scenario; `findings` gets what was missing.
Line make_line(const Scenario& s, const Train& train, std::vector<Slowdown>& slowdowns,
               std::vector<std::string>& findings);
// Takes the curves from the scenario's path, which must outlive the line.
void use_path(Line& line, const Scenario& s);

struct Sample {
  double m = 0;
  double kmh = 0;
  double s = 0;
};

struct LegRun {
  double time_s = 0;                // infinity after a stall
  std::optional<double> stall_m;    // where the train stood still
  std::vector<Sample> samples;      // every multiple of 50 m, s since the departure
  double top_kmh = 0;
};

// From standstill at x0 to standstill at x1 with integration step `step_m`
// (a whole fraction of a metre: 1, 0.5, 0.25 ...). With `every_m` > 0 a
// sample is kept at every grid point on a multiple of it.
LegRun run_leg(const Line& line, const Train& train, double deceleration_mps2, int32_t x0_m,
               int32_t x1_m, double step_m = 1.0, double every_m = 50.0);

enum class Verdict { kOk, kTight, kInfeasible, kStall };
const char* verdict_name(Verdict v);  // "ok", "tight", "infeasible", "stall"

// Times are seconds after midnight of the first timed station's day (a time
// earlier than the one before is the next day).
struct Leg {
  int from_entry = 0, to_entry = 0;  // table entries of the two timed stations
  std::string from, to;              // their names, as the table holds them
  int32_t from_m = 0, to_m = 0;      // stop points (platform ends)
  double scheduled_departure_s = 0, scheduled_arrival_s = 0;
  double scheduled_s = 0;
  double fastest_s = 0;  // infinity after a stall
  double margin_s = 0, margin_percent = 0;
  double earliest_departure_s = 0;
  double earliest_arrival_s = 0;  // infinity after a stall
  double lateness_s = 0;
  Verdict verdict = Verdict::kOk;
  std::optional<double> stall_m;
};

enum class BrakingKind { kSlowdown, kSignal };
enum class BrakingVerdict { kOk, kShort, kNoWarning };
const char* braking_kind_name(BrakingKind k);        // "slowdown", "signal"
const char* braking_verdict_name(BrakingVerdict v);  // "ok", "short", "no-warning"

// One braking check. A slowdown: from its warning to its start (from_m to
// to_m), braking from the speed before it to its own; a signal: from the
// earlier signal to the next, braking to a stop.
struct BrakingFinding {
  BrakingKind kind = BrakingKind::kSlowdown;
  int32_t from_cell = 0, to_cell = 0;
  int32_t from_m = 0, to_m = 0;
  int32_t slowdown_from_m = 0, slowdown_to_m = 0;  // the slowdown's own stretch
  double speed_kmh = 0;   // braked from
  double target_kmh = 0;  // braked to (0: a stop)
  double gradient_permille = 0;
  double distance_m = 0;  // what the line gives
  double needed_m = 0;    // infinity: the brake cannot hold the descent
  BrakingVerdict verdict = BrakingVerdict::kOk;
};

// Runs body(0) .. body(n - 1), each once, in any order and possibly several
// at a time on other threads; returns when every one has returned (and
// passes on an exception one of them threw).
using ForEach = std::function<void(size_t n, const std::function<void(size_t)>& body)>;

struct Options {
  // The integration step; 0: 2 m for a leg between even metres, else 1 m.
  double step_m = 0;
  bool braking = true;  // run the braking checks
  bool legs = true;     // run the legs
  bool samples = true;  // keep the run's samples (the pages draw them; the warnings need none)
  // How the legs are run: each is worked out on its own and the results are
  // put together in order, so the result is the same however they are run.
  // Empty: one after the other on this thread.
  ForEach for_each;
};

struct Result {
  TrainModel model;
  Train train;
  int32_t braked_mass_percent = 0;  // as the scenario gives it
  std::optional<BrakingModel> braking_model;
  double line_end_m = 0;
  std::vector<Leg> legs;
  std::vector<Sample> samples;  // s since the first departure, earliest timeline
  std::vector<BrakingFinding> braking;
  int signal_pairs_checked = 0;
  std::vector<std::string> findings;  // what the calculation left out or skipped
  std::vector<double> limit_kmh;      // per cell, for drawing

  // The sum of the legs' fastest running times (stops left out).
  double running_s() const;
  bool feasible() const;         // no leg infeasible or stalled
  bool braking_ok() const;       // no braking check short
};

Result calculate(const Scenario& s, const TrainModel& model, const Options& options = {});

// "16:54:10" (hours past 24 go on: "25:02:00"); "-" for infinity.
std::string clock_text(double seconds);
// "1:32", "-0:40", "1:02:03"; "-" for infinity.
std::string duration_text(double seconds);

}  // namespace compactor::runtime
