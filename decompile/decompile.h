// The way back from a compiled scenario to its two sources: from the decoded
// track, table and (when there is one) path to the rows of the line
// description and the service description, laid out as `fmt` lays them out.
// Pure: no file, no clock. Depends on model/, compiler/ (the language, rounding,
// the progressives' order), check/ (the block pass's steps) and format/ only.
//
// What it promises: every row that the compiled files imply, in ascending
// positions within each section, each position a whole number of metres at
// the start of the cell the row's own rounding puts it in; gradients, speed
// limits and adhesion as fill rows only where the value changes; curves from
// the path; the block pass's own speed reduction points left out. Where the
// exact bytes need a row off these rules (a fill that reaches the last cells,
// overlapping tunnels, a signal that must come before a station, a board
// under a station point) the row is written so that the bytes come out the
// same, with a comment line saying why. Whether the sources really compile
// back to the same bytes is for the caller to prove by compiling them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/decoder.h"
#include "model/scenario.h"

namespace compactor::decompile {

// The two sources as lines, without line ends, in the ANSI code page
// (Windows-1252) bytes the table holds.
struct DecompiledSources {
  std::vector<std::string> line;
  std::vector<std::string> service;
};

// `path` is null for a scenario compiled without one: the line description
// then holds no curve rows.
DecompiledSources decompile(const TrackCells& track, const Table& table, const Path* path);

// The names the table holds: entry 85's text and entry 86's.
Names names_in(const Table& table);

// The bytes of a source file: every line followed by CR LF.
std::string render(const std::vector<std::string>& lines);

}  // namespace compactor::decompile
