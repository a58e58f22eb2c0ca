/*
 * Recovers the scenario and train names from file names, and chooses between them and names given
 * on the command line. of_sources matches the base names of the two sources against
 * SCENARIO_linea.txt and SCENARIO_TRAIN-.txt, with the scenario fixed by the line file. choose
 * takes each name from the command line first, then from of_sources, and otherwise leaves the
 * default of Names. compiled_scenarios scans a folder listing: path files give the known
 * scenarios, and each table file's stem is split by the longest of them, or else at its last '_'.
 */
#include "model/file_names.h"

#include <algorithm>

namespace compactor::file_names {
namespace {

constexpr std::string_view kLineEnd = "_linea.txt";
constexpr std::string_view kServiceEnd = "-.txt";
constexpr std::string_view kPathEnd = "_linea.dat";
constexpr std::string_view kTableEnd = ".sim";

bool ends_with(std::string_view s, std::string_view end) {
  // The size test keeps substr from starting before the string begins.
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace

std::string_view base_name(std::string_view path) {
  // Both separators count, so Windows and POSIX paths both work; with neither, the whole path is
  // the name.
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::optional<Names> of_sources(std::string_view line_path, std::string_view service_path) {
  const std::string_view line = base_name(line_path);
  const std::string_view service = base_name(service_path);
  // A bare "_linea.txt" would give an empty scenario, so it is refused.
  if (!ends_with(line, kLineEnd) || line.size() == kLineEnd.size()) return std::nullopt;
  const std::string_view scenario = line.substr(0, line.size() - kLineEnd.size());
  // SCENARIO "_" TRAIN "-.txt", with a train of at least one character.
  if (service.size() < scenario.size() + 1 + 1 + kServiceEnd.size()) return std::nullopt;
  if (service.substr(0, scenario.size()) != scenario || service[scenario.size()] != '_') return std::nullopt;
  if (!ends_with(service, kServiceEnd)) return std::nullopt;
  Names names;
  names.scenario = std::string(scenario);
  // The train is what lies between the '_' and "-.txt": "Valmora_R 123-.txt" is 18 bytes, and
  // taking away 7 + 1 + 5 leaves the 5 bytes "R 123".
  names.train = std::string(service.substr(scenario.size() + 1, service.size() - scenario.size() - 1 - kServiceEnd.size()));
  return names;
}

ChosenNames choose(std::string_view line_path, std::string_view service_path,
                   const std::optional<std::string>& scenario, const std::optional<std::string>& train) {
  ChosenNames chosen;
  const std::optional<Names> files = of_sources(line_path, service_path);
  if (scenario) {
    chosen.names.scenario = *scenario;
  } else if (files) {
    chosen.names.scenario = files->scenario;
    // This is set when either name comes from the files; a name with neither a given value nor a
    // match keeps its default.
    chosen.from_files = true;
  }
  if (train) {
    chosen.names.train = *train;
  } else if (files) {
    chosen.names.train = files->train;
    chosen.from_files = true;
  }
  return chosen;
}

std::vector<Names> compiled_scenarios(const std::vector<std::string>& files) {
  std::vector<std::string> scenarios;  // of the path files
  for (const std::string& f : files) {
    // The size test refuses a bare "_linea.dat", whose scenario would be empty.
    if (ends_with(f, kPathEnd) && f.size() > kPathEnd.size()) scenarios.push_back(f.substr(0, f.size() - kPathEnd.size()));
  }
  std::vector<Names> out;
  for (const std::string& f : files) {
    if (!ends_with(f, kTableEnd)) continue;
    const std::string stem = f.substr(0, f.size() - kTableEnd.size());
    Names n;
    bool found = false;
    // The longest scenario of a path file that the stem starts with.
    size_t best = 0;
    for (const std::string& s : scenarios) {
      // The length test keeps the train non-empty; with path files A and A_B, the stem A_B_C takes
      // A_B, the longer one.
      if (s.size() >= best && stem.size() > s.size() + 1 && stem.compare(0, s.size(), s) == 0 && stem[s.size()] == '_') {
        best = s.size();
        n.scenario = s;
        n.train = stem.substr(s.size() + 1);
        found = true;
      }
    }
    if (!found) {
      const size_t cut = stem.rfind('_');
      // No '_', or one at either end, would leave a name empty, so that table file is skipped.
      if (cut == std::string::npos || cut == 0 || cut + 1 == stem.size()) continue;
      n.scenario = stem.substr(0, cut);
      n.train = stem.substr(cut + 1);
    }
    // A pair already found is not added again, so it keeps the place of its first table file.
    const bool seen = std::any_of(out.begin(), out.end(), [&](const Names& o) {
      return o.scenario == n.scenario && o.train == n.train;
    });
    if (!seen) out.push_back(std::move(n));
  }
  return out;
}

}  // namespace compactor::file_names
