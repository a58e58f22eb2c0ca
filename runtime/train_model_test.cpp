// The train model against the reference values of the built-in train, and
// the train model file's reading.
#include "runtime/train_model.h"

#include <gtest/gtest.h>

namespace compactor::runtime {
namespace {

// The test pins these values for 12 coaches; speeds are given in km/h and divided by 3.6 to get
// m/s.
TEST(TrainModel, BuiltInTrainMatchesItsReferenceValues) {
  const Train t = make_train(TrainModel{}, 12);
  EXPECT_NEAR(t.mass_kg, 685000, 1e-6);
  EXPECT_NEAR(t.length_m, 340.5, 1e-9);
  EXPECT_NEAR(t.rotating_factor, 1.0637, 0.0001);
  EXPECT_NEAR(t.resistance_n(100 / 3.6), 53.0e3, 0.05e3);
  EXPECT_NEAR(t.resistance_n(160 / 3.6), 101.5e3, 0.05e3);
  EXPECT_NEAR(t.effort_n(160 / 3.6), 124.69e3, 0.05e3);
  // Effort is exactly 300 kN both at standstill and at 60 km/h, so the test compares these two
  // with EXPECT_EQ rather than within a tolerance.
  EXPECT_EQ(t.effort_n(0), 300e3);
  EXPECT_EQ(t.effort_n(60 / 3.6), 300e3);
  // Balance speed on level straight track.
  double lo = 100 / 3.6, hi = 200 / 3.6;
  // This is a bisection between 100 and 200 km/h. lo moves up while effort still exceeds
  // resistance, so lo approaches the speed where they balance. Sixty halvings shrink the interval
  // far below the 0.05 km/h tolerance.
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    (t.effort_n(mid) > t.resistance_n(mid) ? lo : hi) = mid;
  }
  EXPECT_NEAR(lo * 3.6, 173.4, 0.05);
  // Coaches below 0 count as none.
  EXPECT_EQ(make_train(TrainModel{}, -3).mass_kg, 85000);
}

TEST(TrainModel, FileSetsValuesAndNamesBadLines) {
  struct Case {
    const char* text;
    double power_mw;
    double dwell_s;
    std::vector<std::string> faults;
  };
  // Rows that expect 5.54 MW and 60 s are those where no line set that value. They show that CR
  // line ends, "#" and ";" comments, blank lines, spaces around the key and a capitalised key are
  // all accepted.
  const Case cases[] = {
      {"power, 6.4\r\n; a comment\n\ndwell,  120\n", 6.4, 120, {}},
      {"# only a comment\nPower , 3\n", 3, 60, {}},
      {"power 6\n", 5.54, 60, {"line 1: \"power 6\" is not \"key, value\""}},
      {"mass, 80\n", 5.54, 60, {}},
      {"power, fast\ndwell, -1\n", 5.54, 60, {"line 1: \"fast\" is not a number", "line 2: dwell -1 lies outside 0 to 3600 s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TrainModel m;
    const std::vector<std::string> faults = read_train_model(c.text, m);
    EXPECT_EQ(m.power_mw, c.power_mw);
    EXPECT_EQ(m.min_dwell_s, c.dwell_s);
    // The "mass" row lists no faults, so this branch checks only that one fault naming the unknown
    // key is present, without pinning its full wording.
    if (std::string(c.text).rfind("mass", 0) == 0) {
      ASSERT_EQ(faults.size(), 1u);
      EXPECT_NE(faults[0].find("unknown key \"mass\""), std::string::npos);
    } else {
      EXPECT_EQ(faults, c.faults);
    }
  }
}

}  // namespace
}  // namespace compactor::runtime
