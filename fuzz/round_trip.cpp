#include "fuzz/round_trip.h"

#include <algorithm>

#include "compiler/rounding.h"
#include "decompile/decompile.h"
#include "driver/decompile_proof.h"
#include "inspect/diff.h"
#include "model/compiled_files.h"
#include "model/decoder.h"
#include "pipeline/compile.h"

namespace compactor::fuzz {
namespace {

// The first byte where two byte strings differ, for the report.
std::string first_difference(const std::string& a, std::string_view b) {
  // i stops at the first unequal byte or at the shorter length: "abc" against "abd" gives 2, and
  // "ab" against "abc" gives 2 as well.
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return "of " + std::to_string(b.size()) + " bytes, " + std::to_string(a.size()) +
         " come back, the first difference at byte " + std::to_string(i);
}

// Two kinds of check: a byte mismatch on re-encoding, then either a failed redecode or a redecoded
// model unequal to the first. `same` lets paths be compared with same_path where the other models
// use ==.
template <class T, class Same>
void bytes_round_trip(const char* file, std::string_view bytes, const Decoded<T>& decoded,
                      const std::string& again, const Decoded<T>& redecoded, Same same,
                      std::vector<std::string>& broken) {
  if (again != bytes) broken.push_back(std::string(file) + ": " + first_difference(again, bytes));
  // A failed redecode is reported alone, since there is then no second model to compare.
  if (!redecoded.ok()) {
    broken.push_back(std::string(file) + ": its own bytes do not decode: " + redecoded.error.what);
  } else if (!same(*decoded.value, *redecoded.value)) {
    broken.push_back(std::string(file) + ": decoded twice, two models");
  }
}

}  // namespace

// Each file is checked independently, so one broken file still lets the others be checked. The
// path file is covered only when keep_path is nonzero.
std::vector<std::string> model_round_trip(const Scenario& s) {
  std::vector<std::string> broken;
  const std::string track = encode_track_file(s.track);
  const Decoded<TrackCells> t = decode_track_file(track);
  if (!t.ok()) {
    broken.push_back("track file: " + t.error.what + " at byte " + std::to_string(t.error.offset));
  } else {
    // Two comparisons per file: the decoded model against the original, and re-encoding the
    // decoded model against the first bytes.
    if (*t.value != s.track) broken.push_back("track file: decoded, another track");
    if (encode_track_file(*t.value) != track) broken.push_back("track file: encoded again, other bytes");
  }

  const std::string table = encode_table_file(s.table);
  const Decoded<Table> e = decode_table_file(table);
  if (!e.ok()) {
    broken.push_back("table file: " + e.error.what + " at byte " + std::to_string(e.error.offset));
  } else {
    if (*e.value != s.table) broken.push_back("table file: decoded, another table");
    if (encode_table_file(*e.value) != table) broken.push_back("table file: encoded again, other bytes");
  }

  if (s.keep_path != 0) {
    const std::string path = encode_path_file(s.path);
    const Decoded<Path> p = decode_path_file(path);
    if (!p.ok()) {
      broken.push_back("path file: " + p.error.what + " at byte " + std::to_string(p.error.offset));
    } else {
      // Paths are compared with same_path rather than ==.
      if (!same_path(*p.value, s.path)) broken.push_back("path file: decoded, another path");
      if (encode_path_file(*p.value) != path) broken.push_back("path file: encoded again, other bytes");
    }
  }
  return broken;
}

// The same bytes go to every decoder, and more than one may accept them. A decoder that rejects
// the bytes adds nothing to the list.
std::vector<std::string> decode_round_trip(std::string_view bytes) {
  std::vector<std::string> broken;
  if (const Decoded<TrackCells> t = decode_track_file(bytes); t.ok()) {
    const std::string again = encode_track_file(*t.value);
    bytes_round_trip("track file", bytes, t, again, decode_track_file(again),
                     [](const TrackCells& a, const TrackCells& b) { return a == b; }, broken);
  }
  if (const Decoded<Table> e = decode_table_file(bytes); e.ok()) {
    const std::string again = encode_table_file(*e.value);
    bytes_round_trip("table file", bytes, e, again, decode_table_file(again),
                     [](const Table& a, const Table& b) { return a == b; }, broken);
  }
  if (const Decoded<Path> p = decode_path_file(bytes); p.ok()) {
    const std::string again = encode_path_file(*p.value);
    bytes_round_trip("path file", bytes, p, again, decode_path_file(again),
                     [](const Path& a, const Path& b) { return same_path(a, b); }, broken);
  }
  return broken;
}

}  // namespace compactor::fuzz

namespace compactor::fuzz {

// A plain concatenation: the reader finds the borders from the table's own text lengths and from
// its line length.
std::string join_compiled(std::string_view table, std::string_view track, std::string_view path) {
  return std::string(table) + std::string(track) + std::string(path);
}

// Returns early, with nothing broken, whenever the input does not split into files that decode.
std::vector<std::string> decompile_round_trip(std::string_view data) {
  std::vector<std::string> broken;
  // The table's length: 87 entries of 34 bytes and their texts.
  size_t at = 0;
  for (int e = 0; e < kTableSize; ++e) {
    // Checked before reading bytes 14 and 15 of the entry, so the walk never reads past the input.
    if (data.size() < at + kEntryFixedSize) return broken;
    // Little-endian 16-bit text length: bytes 0x05, 0x01 give 5 + 256 = 261 text bytes after the
    // fixed part.
    const size_t text = static_cast<uint8_t>(data[at + 14]) | (static_cast<size_t>(static_cast<uint8_t>(data[at + 15])) << 8);
    at += kEntryFixedSize + text;
  }
  if (data.size() < at) return broken;
  const Decoded<Table> table = decode_table_file(data.substr(0, at));
  if (!table.ok()) return broken;
  // The line length is read from table entry 84's long2. Out-of-range values end the check so that
  // the cell count below stays bounded.
  const int64_t length = (*table.value)[84].long2;
  if (length < 0 || length > kMaxLineLength) return broken;
  // Cell count: for example, a sum of 1025 m over 50 gives 20.5, which rounds half to even to 20,
  // plus one makes 21 cells.
  const size_t cells = static_cast<size_t>(round_half_even(static_cast<double>(length + kExtraMetres) / 50.0)) + 1;
  // Clipped to the bytes left, so a short input hands the track decoder fewer bytes than the table
  // asks for.
  const size_t track_bytes = std::min(data.size() - at, cells * kCellRecordSize);
  const Decoded<TrackCells> track = decode_track_file(data.substr(at, track_bytes));
  if (!track.ok() || track.value->empty()) return broken;
  inspect::ScenarioFiles input;
  input.table = *table.value;
  input.track = *track.value;
  // Any bytes after the track are read as a path file. If they do not decode, the input is skipped
  // rather than checked without a path.
  const std::string_view rest = data.substr(at + track_bytes);
  if (!rest.empty()) {
    Decoded<Path> path = decode_path_file(rest);
    if (!path.ok()) return broken;
    input.path = std::move(*path.value);
  }

  const decompile::DecompiledSources sources =
      decompile::decompile(*input.track, *input.table, input.path ? &*input.path : nullptr);
  const Names names = decompile::names_in(*input.table);
  const std::vector<inspect::Difference> listed = prove_decompiled(input, names, sources);

  // The same compile again, to hold its bytes against the input's.
  CompiledScenario back = compile_scenario(input.path ? 1 : 0, names, decompiled_sources(names, sources));
  // A fatal compile writes no files, so it counts as other bytes.
  bool same = !back.fatal;
  if (same) {
    // The encoded bytes are compared, not the models, so fields the model equality might pass over
    // still count.
    same = encode_table_file(back.scenario.table) == encode_table_file(*input.table) &&
           encode_track_file(back.scenario.track) == encode_track_file(*input.track) &&
           (!input.path || encode_path_file(back.scenario.path) == encode_path_file(*input.path));
  }
  // The two directions of the agreement: equal bytes must come with an empty list, and a listed
  // difference must come with other bytes.
  if (same && !listed.empty()) broken.push_back("the same bytes, yet differences listed: " + inspect::diff_text(listed));
  if (!same && listed.empty()) broken.push_back("other bytes, yet no difference listed");
  return broken;
}

}  // namespace compactor::fuzz
