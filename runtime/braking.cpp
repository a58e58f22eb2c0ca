/*
 * Builds a braking model from lambda and train length, then sums braking distances over its steps.
 * The model has a first step from 0 to V_lim with deceleration linear in lambda, then band steps
 * above V_lim with cubic decelerations. distance_m adds build-up distance at v0 to the kinematic
 * distance of each step between v1 and v0, with the gradient term added to every step.
 */
#include "runtime/braking.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace compactor::runtime {

BrakingModel make_braking_model(double lambda, double length_m) {
  BrakingModel b;
  b.clamped = lambda < 30.0 || lambda > 250.0;
  const double l = std::clamp(lambda, 30.0, 250.0);
  b.lambda = l;
  b.first_step_kmh = 16.85 * std::pow(l, 0.428);
  b.steps.push_back({0.0, b.first_step_kmh, 0.0075 * l + 0.076});
  struct Band {
    double hi_kmh;
    double a3, a2, a1, a0;
  };
  static constexpr Band kBands[] = {
      {100.0, -6.30e-07, 6.10e-05, 4.72e-03, 0.0663},
      {120.0, 2.73e-07, -4.54e-06, 5.14e-03, 0.1300},
      {150.0, 5.58e-08, -6.76e-06, 5.81e-03, 0.0479},
      {180.0, 3.00e-08, -3.85e-06, 5.52e-03, 0.0480},
      {std::numeric_limits<double>::infinity(), 3.23e-09, 1.66e-06, 5.06e-03, 0.0559},
  };
  double lo = b.first_step_kmh;
  for (const Band& band : kBands) {
    // Bands ending at or below V_lim are skipped: lambda 80 gives V_lim about 109.9 km/h, so the
    // 100 band drops and the next step spans 109.9 to 120.
    if (band.hi_kmh <= b.first_step_kmh) continue;
    const double a = ((band.a3 * l + band.a2) * l + band.a1) * l + band.a0;
    b.steps.push_back({lo, band.hi_kmh, a});
    lo = band.hi_kmh;
  }
  // Lengths under 400 m count as 400: 340.5 m gives lp 4, so T = 2.30 + 0.17 * 16 = 5.02 s.
  const double lp = std::max(400.0, length_m) / 100.0;
  b.build_up_s = 2.30 + 0.00 * lp + 0.17 * lp * lp;
  return b;
}

double gradient_deceleration_mps2(double g) {
  const double m_rot = g > 0 ? 15.0 : g < 0 ? 2.0 : 0.0;
  return 9.81 * g / (1000.0 + 10.0 * m_rot);
}

double BrakingModel::distance_m(double v0_kmh, double v1_kmh, double g_permille) const {
  if (v0_kmh <= v1_kmh) return 0.0;
  const double a_grad = gradient_deceleration_mps2(g_permille);
  const double t = v1_kmh > 0 ? 1.2 * build_up_s : build_up_s;
  double d = v0_kmh / 3.6 * t;
  for (const BrakeStep& s : steps) {
    const double top = std::min(s.hi_kmh, v0_kmh);
    const double bottom = std::max(s.lo_kmh, v1_kmh);
    // Steps lying wholly outside v1..v0 add nothing.
    if (top <= bottom) continue;
    const double a = s.deceleration_mps2 + a_grad;
    // A steep descent can cancel the step's deceleration, and then the train never slows there.
    if (a <= 0) return std::numeric_limits<double>::infinity();
    const double vb = top / 3.6, va = bottom / 3.6;
    d += (vb * vb - va * va) / (2.0 * a);
  }
  return d;
}

}  // namespace compactor::runtime
