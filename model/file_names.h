// The names of every file a run reads or writes, built from the scenario name
// and the train name by plain concatenation (the blank of a train name stays),
// and the way back: the names that file names were built from.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/scenario.h"

namespace compactor::file_names {

inline std::string line_source(const Names& n) { return n.scenario + "_linea.txt"; }
inline std::string service_source(const Names& n) { return n.scenario + "_" + n.train + "-.txt"; }
inline std::string notes(const Names& n) { return n.scenario + "_" + n.train + "_note.txt"; }
inline std::string slowdown_order(const Names& n) { return n.scenario + "_" + n.train + "_rallentamenti.txt"; }
inline std::string train_sheet(const Names& n) { return n.scenario + "_" + n.train + "_scheda_treno.txt"; }
inline std::string path_file(const Names& n) { return n.scenario + "_linea.dat"; }
inline std::string table_file(const Names& n) { return n.scenario + "_" + n.train + ".sim"; }
inline std::string track_file(const Names& n) { return n.scenario + "_" + n.train + ".dat"; }

// The last part of a path: what follows its last '/' or '\\'.
std::string_view base_name(std::string_view path);

// The names of two sources named SCENARIO_linea.txt and SCENARIO_TRAIN-.txt
// (paths allowed; only their last parts count), or nothing when they do not
// follow that pattern or a name would be empty.
std::optional<Names> of_sources(std::string_view line_path, std::string_view service_path);

// Which names to use: a name given on the command line wins; else the one of
// the sources' file names, when both follow the pattern; else the default.
// `from_files` tells whether the file names gave any name that was used.
struct ChosenNames {
  Names names;
  bool from_files = false;
};
ChosenNames choose(std::string_view line_path, std::string_view service_path,
                   const std::optional<std::string>& scenario, const std::optional<std::string>& train);

// The scenarios whose compiled files are among `files` (names in one folder):
// each table file SCENARIO_TRAIN.sim, its scenario taken from a path file
// SCENARIO_linea.dat beside it when there is one, else cut at its last '_'.
// Each pair once, in the order of the table files.
std::vector<Names> compiled_scenarios(const std::vector<std::string>& files);

}  // namespace compactor::file_names
