// The three compiled files in their exact byte layout: little-endian, fields
// back to back in declaration order, arrays as their elements only.
//
// - path file: every x of points 0 to path end, then every y, each a tagged
//   value (tag 2 + int16 for points 0 and 1, tag 5 + float64 for computed
//   points, tag 0 alone for a point never computed);
// - table file: the 87 entries, each 34 bytes plus the length of its text;
// - track file: every cell as a 15-byte record.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "model/byte_sink.h"
#include "model/scenario.h"

namespace compactor {

inline constexpr size_t kCellRecordSize = 15;
inline constexpr size_t kEntryFixedSize = 34;

// The largest file of each kind the writers can write for any scenario: the
// track and the path of the longest line, the table with every text as long
// as its 16-bit length allows. Readers refuse anything larger before
// reading it.
inline constexpr size_t kLargestTrackFile =
    kCellRecordSize * ((size_t{kMaxLineLength} + kExtraMetres) / 50 + 1);
inline constexpr size_t kLargestTableFile = kTableSize * (kEntryFixedSize + 65535);
// Two halves, each at most 10 bytes (a tag and a real) for every point.
inline constexpr size_t kLargestPathFile = 2 * 10 * (size_t{kMaxLineLength} + kExtraMetres + 1);

void write_path_file(const Scenario& s, ByteSink& out);
void write_table_file(const Scenario& s, ByteSink& out);
void write_track_file(const Scenario& s, ByteSink& out);

// The same, from the one array of the model each file holds.
void write_path_file(const Path& path, ByteSink& out);
void write_table_file(const std::array<TableEntry, kTableSize>& table, ByteSink& out);
void write_track_file(const std::vector<TrackCell>& track, ByteSink& out);

}  // namespace compactor
