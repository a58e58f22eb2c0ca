// The train model of the running-time calculation: the values the scenario
// does not hold (masses, lengths, traction, service deceleration, dwell and
// the margin asked for), each with its default, and the laws built from
// them (tractive effort, running resistance, rotating-mass factor). The
// number of coaches and the braked-mass percentage come from the scenario.
// Units are SI inside, as the names say. Depends on nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace compactor::runtime {

inline constexpr double kGravity_mps2 = 9.81;

struct TrainModel {
  double locomotive_mass_t = 85.0;
  double locomotive_length_m = 18.9;
  double coach_mass_t = 50.0;
  double coach_length_m = 26.8;
  double max_effort_kn = 300.0;  // tractive effort up to the power's speed
  double power_mw = 5.54;
  double max_speed_kmh = 200.0;
  double service_deceleration_mps2 = 0.5;  // braking for the running time
  double min_dwell_s = 60.0;
  double margin_percent = 3.0;  // below it a leg is tight
};

// One settable value: its key in a train model file ("locomotive mass"),
// the option that sets it ("--locomotive-mass"), its unit and its place.
struct TrainModelItem {
  const char* key;
  const char* option;
  const char* unit;
  const char* what;
  double TrainModel::*value;
  double min;  // accepted range, inclusive
  double max;
};
const std::vector<TrainModelItem>& train_model_items();

// Reads a train model file: lines "key, value" (the keys of
// train_model_items), blank lines and lines starting with ';' or '#' are
// skipped. Values it does not name keep what `model` holds. Returns the
// faults, one per bad line ("line 3: unknown key \"mass\"").
std::vector<std::string> read_train_model(std::string_view text, TrainModel& model);

// The train as the calculation uses it, from the model and the scenario's
// number of coaches.
struct Train {
  int coaches = 0;
  double mass_kg = 0;
  double length_m = 0;
  double rotating_factor = 1;  // mass-weighted, applied to the whole mass
  double max_effort_n = 0;
  double power_w = 0;
  double max_speed_mps = 0;
  // Running resistance in N at v m/s: r0 + r1 v + r2 v^2 (locomotive and
  // coaches, head wind included).
  double r0 = 0, r1 = 0, r2 = 0;

  double effort_n(double v_mps) const;
  double resistance_n(double v_mps) const { return r0 + (r1 + r2 * v_mps) * v_mps; }
};
Train make_train(const TrainModel& model, int coaches);

}  // namespace compactor::runtime
