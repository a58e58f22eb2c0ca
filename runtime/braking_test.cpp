// The conversion model against its worked table of stopping distances on
// flat track, and the gradient and target-speed rules.
#include "runtime/braking.h"

#include <cmath>

#include <gtest/gtest.h>

namespace compactor::runtime {
namespace {

TEST(Braking, WorkedTableOfStopDistancesWithinOnePercent) {
  struct Row {
    double lambda, v_lim, ad0, from100, from120, from140, from160;
  };
  const Row rows[] = {
      {60, 97.2, 0.526, 882, 1262, 1812, 2453},  {80, 109.9, 0.676, 710, 994, 1425, 1926},
      {100, 120.9, 0.826, 607, 840, 1189, 1601}, {135, 137.5, 1.089, 494, 678, 897, 1207},
      {150, 143.9, 1.201, 461, 630, 825, 1095},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.lambda);
    const BrakingModel b = make_braking_model(r.lambda, 340.5);  // L <= 400 m: T = 5.02 s
    EXPECT_NEAR(b.build_up_s, 5.02, 1e-9);
    EXPECT_NEAR(b.first_step_kmh, r.v_lim, 0.05);
    EXPECT_NEAR(b.steps.front().deceleration_mps2, r.ad0, 0.0005);
    const double speeds[] = {100, 120, 140, 160};
    const double want[] = {r.from100, r.from120, r.from140, r.from160};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(b.distance_m(speeds[i], 0, 0), want[i], want[i] * 0.01) << speeds[i] << " km/h";
    }
  }
}

TEST(Braking, TargetSpeedGradientAndLimits) {
  const BrakingModel b = make_braking_model(80, 340.5);
  // Braking to a lower speed takes 1.2 times the build-up time, and less distance than a stop.
  const double to60 = b.distance_m(120, 60, 0);
  const double v60 = 60 / 3.6, v120 = 120 / 3.6;
  EXPECT_NEAR(to60 - v120 * 5.02 * 1.2, b.distance_m(120, 0, 0) - v120 * 5.02 - v60 * v60 / (2 * 0.676), 1e-6);
  EXPECT_EQ(b.distance_m(60, 60, 0), 0.0);
  EXPECT_EQ(b.distance_m(50, 60, 0), 0.0);
  // Uphill shortens, downhill lengthens; a descent steeper than the brake never stops.
  EXPECT_LT(b.distance_m(120, 0, 10), b.distance_m(120, 0, 0));
  EXPECT_GT(b.distance_m(120, 0, -10), b.distance_m(120, 0, 0));
  EXPECT_NEAR(gradient_deceleration_mps2(10), 0.0853, 0.0001);
  EXPECT_NEAR(gradient_deceleration_mps2(-10), -0.0962, 0.0001);
  EXPECT_TRUE(std::isinf(b.distance_m(120, 0, -100)));
  // Lambda outside 30..250 is clamped and says so; a long train builds up slower.
  EXPECT_TRUE(make_braking_model(10, 300).clamped);
  EXPECT_EQ(make_braking_model(10, 300).lambda, 30);
  EXPECT_FALSE(make_braking_model(250, 300).clamped);
  EXPECT_NEAR(make_braking_model(80, 600).build_up_s, 2.30 + 0.17 * 36, 1e-9);
}

}  // namespace
}  // namespace compactor::runtime
