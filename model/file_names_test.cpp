// The names read back from file names: sources named after a scenario and a
// train, and the compiled files in a folder.
#include "model/file_names.h"

#include <gtest/gtest.h>

namespace compactor::file_names {
namespace {

// The scenario is fixed by the line file, so a '_' inside the scenario or inside the train stays
// where it stands.
TEST(NamesOfSources, FollowThePatternOrGiveNothing) {
  struct Case {
    const char* line;
    const char* service;
    std::optional<std::pair<std::string, std::string>> names;
  };
  const Case cases[] = {
      {"Valmora_linea.txt", "Valmora_R 123-.txt", std::pair{"Valmora", "R 123"}},
      {"dir/sub/Valmora_linea.txt", "other\\Valmora_R 123-.txt", std::pair{"Valmora", "R 123"}},
      // The built-in names: the scenario holds a '_' of its own.
      {"Lavena_Codrano2_linea.txt", "Lavena_Codrano2_ES 2718-.txt", std::pair{"Lavena_Codrano2", "ES 2718"}},
      {"A_linea.txt", "A_B_C-.txt", std::pair{"A", "B_C"}},
      {"line.txt", "svc.txt", std::nullopt},
      {"Valmora_linea.txt", "Altro_R 123-.txt", std::nullopt},  // another scenario
      {"Valmora_linea.txt", "Valmora_-.txt", std::nullopt},      // no train
      {"_linea.txt", "_R-.txt", std::nullopt},                   // no scenario
      {"Valmora_linea.txt", "Valmora_R 123.txt", std::nullopt},  // no "-" before ".txt"
      {"Valmora_linea.TXT", "Valmora_R 123-.txt", std::nullopt},
      {"Valmora_linea.txt", "ValmoraR 123-.txt", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " " + c.service);
    const std::optional<Names> got = of_sources(c.line, c.service);
    // Both sides must agree on whether names were found before their contents are compared.
    ASSERT_EQ(got.has_value(), c.names.has_value());
    if (!got) continue;
    EXPECT_EQ(got->scenario, c.names->first);
    EXPECT_EQ(got->train, c.names->second);
    // And back: the names give the file names.
    EXPECT_EQ(line_source(*got), base_name(c.line));
    EXPECT_EQ(service_source(*got), base_name(c.service));
  }
}

TEST(NamesOfSources, AGivenNameWinsAndTheOtherComesFromTheFiles) {
  const ChosenNames both = choose("V_linea.txt", "V_R 1-.txt", std::nullopt, std::nullopt);
  EXPECT_EQ(both.names.scenario, "V");
  EXPECT_EQ(both.names.train, "R 1");
  EXPECT_TRUE(both.from_files);
  // A given train leaves the scenario to the files, so from_files would be true here as well.
  const ChosenNames train_given = choose("V_linea.txt", "V_R 1-.txt", std::nullopt, std::string("X"));
  EXPECT_EQ(train_given.names.scenario, "V");
  EXPECT_EQ(train_given.names.train, "X");
  // With both names given, the files match but nothing from them is used, so from_files stays
  // false.
  const ChosenNames given = choose("V_linea.txt", "V_R 1-.txt", std::string("S"), std::string("T"));
  EXPECT_EQ(given.names.scenario, "S");
  EXPECT_FALSE(given.from_files);
  // Neither file follows the pattern, so both names keep the defaults of Names.
  const ChosenNames defaults = choose("line.txt", "svc.txt", std::nullopt, std::nullopt);
  EXPECT_EQ(defaults.names.scenario, Names{}.scenario);
  EXPECT_EQ(defaults.names.train, Names{}.train);
  EXPECT_FALSE(defaults.from_files);
}

TEST(CompiledScenarios, AreFoundByTheirTableFiles) {
  struct Case {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> scenarios;
  };
  // The track file Lavena_Codrano2_ES 2718.dat ends in .dat but not in _linea.dat, so it is
  // ignored. A path file without a table file gives no pair, a table name without '_' is skipped,
  // and two table files under one path file give two pairs in listing order.
  const Case cases[] = {
      {{"Lavena_Codrano2_linea.dat", "Lavena_Codrano2_ES 2718.sim", "Lavena_Codrano2_ES 2718.dat"},
       {{"Lavena_Codrano2", "ES 2718"}}},
      // Without a path file the name is cut at its last '_'.
      {{"Valmora_R 123.sim", "Valmora_R 123.dat"}, {{"Valmora", "R 123"}}},
      {{"A_linea.dat", "A_x.sim", "A_y.sim", "notes.txt"}, {{"A", "x"}, {"A", "y"}}},
      {{"A_linea.dat", "A_linea.txt", "readme"}, {}},
      {{"nounderscore.sim"}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<Names> got = compiled_scenarios(c.files);
    // files.front() names the case on failure; every case lists at least one file.
    ASSERT_EQ(got.size(), c.scenarios.size()) << c.files.front();
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].scenario, c.scenarios[i].first);
      EXPECT_EQ(got[i].train, c.scenarios[i].second);
    }
  }
}

}  // namespace
}  // namespace compactor::file_names
