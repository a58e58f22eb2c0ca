// The running-time warnings on their rows: the caret under a station's time,
// the note at the previous timed station, the slowdown row; and the column
// of a row field.
#include "pipeline/running_time_warnings.h"

#include <gtest/gtest.h>

#include "compiler/test_sources.h"
#include "pipeline/compile.h"

namespace compactor {
namespace {

TEST(RunningTimeWarnings, FieldColumn) {
  const struct {
    std::string line;
    int key, field, want;
  } cases[] = {
      {"stazione, 1000, 12, 400", 0, 2, 16},
      {"  a,b,  c", 2, 2, 8},
      {"a, b", 0, 5, 0},       // a line shorter than its fields: the key
      {"a, b,   ", 0, 2, 0},   // an empty last field: the key
  };
  for (const auto& c : cases) EXPECT_EQ(field_column(c.line, c.key, c.field), c.want) << c.line;
}

std::string station(int p, const std::string& time, const char* name) {
  return "stazione, " + std::to_string(p) + ", 12, 400, 0, 0, 0, 1, 1, 0, 4, 1, 1, 1, " + time + ", " + name + "\r\n";
}

TEST(RunningTimeWarnings, InfeasibleTimeAndShortSlowdownWarning) {
  Sources sources;
  sources.line = SourceText{"line.txt", testing::line_text("pendenza, 0, 0\r\n", 30000)};
  sources.service = SourceText{
      "svc.txt", testing::service_text("numero vetture, 12\r\npercentuale massa frenata, 80\r\nvelocita, 0, 180\r\n" +
                                       station(1000, "16, 0, 0", "A") + station(8000, "16, 0, 30", "B") +
                                       "rallentamento,  14000,    60,  200, 0,  1,  60\r\n")};
  WarningSink sink;
  const CompiledScenario c = compile_scenario(1, Names{}, sources, nullptr, &sink);
  ASSERT_EQ(c.scenario.error_code, 0);
  ASSERT_TRUE(c.running_time);
  const Warning* infeasible = nullptr;
  const Warning* braking = nullptr;
  for (const Warning& w : sink.list) {
    if (w.id == WarningName::kTimetableInfeasible) infeasible = &w;
    if (w.id == WarningName::kBrakingDistance) braking = &w;
  }
  ASSERT_NE(infeasible, nullptr);
  EXPECT_EQ(infeasible->file, "svc.txt");
  EXPECT_EQ(infeasible->line, 6);
  const std::string row = station(8000, "16, 0, 30", "B");
  EXPECT_EQ(infeasible->column, static_cast<int>(row.find("16,")) + 1);
  EXPECT_EQ(infeasible->excerpt.source_line.substr(static_cast<size_t>(infeasible->excerpt.caret), 3), "16,");
  const std::string& m = infeasible->message;
  EXPECT_NE(m.find("B cannot be reached by 16:00:30"), std::string::npos) << m;
  EXPECT_NE(m.find("the timetable gives 0:30"), std::string::npos) << m;
  EXPECT_NE(m.find("the fastest arrival is 16:0"), std::string::npos) << m;
  ASSERT_EQ(infeasible->notes.size(), 1u);
  EXPECT_EQ(infeasible->notes[0].line, 5);
  ASSERT_NE(braking, nullptr);
  EXPECT_EQ(braking->line, 7);
  EXPECT_NE(braking->message.find("stands 1200 m ahead of it, but braking from 180 km/h to 60 km/h"),
            std::string::npos)
      << braking->message;

  // Turned off, the compile does not calculate at all; the model is the same.
  WarningSink off;
  off.enabled.set(WarningName::kTimetableInfeasible, false);
  off.enabled.set(WarningName::kBrakingDistance, false);
  const CompiledScenario quiet = compile_scenario(1, Names{}, sources, nullptr, &off);
  EXPECT_FALSE(quiet.running_time);
  for (const Warning& w : off.list) {
    EXPECT_TRUE(w.id != WarningName::kTimetableInfeasible && w.id != WarningName::kTimetableMargin &&
                w.id != WarningName::kBrakingDistance)
        << w.name;
  }
  EXPECT_EQ(quiet.scenario.track, c.scenario.track);
  EXPECT_EQ(quiet.scenario.table, c.scenario.table);
}

// The running-time warnings count against the cap as every other warning
// does: over it they are only counted.
TEST(RunningTimeWarnings, CountAgainstTheCap) {
  std::string service = "numero vetture, 12\r\npercentuale massa frenata, 80\r\nvelocita, 0, 180\r\n" +
                        station(1000, "16, 0, 0", "A");
  // Every station a leg too fast to run: 7 km in 30 s.
  for (int i = 1; i <= 3; ++i) {
    service += station(1000 + 7000 * i, "16, " + std::to_string(i) + ", 0", "S");
  }
  Sources sources;
  sources.line = SourceText{"line.txt", testing::line_text("pendenza, 0, 0\r\n", 30000)};
  sources.service = SourceText{"svc.txt", testing::service_text(service)};
  WarningSink all, capped;
  capped.cap = DiagnosticCap::of(2);
  compile_scenario(1, Names{}, sources, nullptr, &all);
  compile_scenario(1, Names{}, sources, nullptr, &capped);
  const auto infeasible = [](const WarningSink& sink) {
    size_t n = 0;
    for (const Warning& w : sink.list) n += w.id == WarningName::kTimetableInfeasible ? 1 : 0;
    return n;
  };
  ASSERT_EQ(infeasible(all), 3u);
  EXPECT_EQ(infeasible(capped), 2u);
  EXPECT_EQ(capped.counted.not_kept(), all.list.size() - capped.list.size());
  EXPECT_GE(capped.counted.not_kept(), 1u);
}

}  // namespace
}  // namespace compactor
