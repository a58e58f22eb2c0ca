// Braking distances for the braking checks, from the braked-mass percentage
// (lambda) by the conversion model railways use for it: a step function of
// deceleration against speed, an equivalent brake build-up time from the
// train length and a gradient term. Nominal values: no correction factors,
// reaction times or margins. Depends on nothing.
#pragma once

#include <vector>

namespace compactor::runtime {

struct BrakeStep {
  double lo_kmh = 0;  // the step applies to speeds in (lo, hi]
  double hi_kmh = 0;
  double deceleration_mps2 = 0;
};

struct BrakingModel {
  double lambda = 0;         // as used, clamped to 30..250
  bool clamped = false;      // the given lambda lay outside 30..250
  double first_step_kmh = 0; // V_lim
  std::vector<BrakeStep> steps;  // ascending, from 0 upwards
  double build_up_s = 0;     // T for a stop (target speed 0)

  // Distance in m from v0 down to v1 (km/h) on gradient g_permille (positive
  // rising), with the build-up time for a stop (v1 = 0) or, scaled by 1.2,
  // for a lower target speed. Infinity when a step used cannot brake; 0 when
  // v0 <= v1.
  double distance_m(double v0_kmh, double v1_kmh, double g_permille) const;
};

// The model for braked-mass percentage `lambda` and a train of `length_m`.
BrakingModel make_braking_model(double lambda, double length_m);

// The deceleration the gradient adds (m/s2, negative downhill): 15 % of
// rotating mass uphill, 2 % downhill.
double gradient_deceleration_mps2(double g_permille);

}  // namespace compactor::runtime
