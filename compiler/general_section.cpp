// The line description's general section: line length, kilometric
// progressives, backgrounds and signal repetition; and the ordering of the
// progressives by start position.
#include <array>

#include "compiler/compilation.h"
#include "compiler/progressive_order.h"
#include "compiler/rounding.h"
#include "compiler/text_match.h"

namespace compactor {
namespace {

// The header of the next section: not a comment, and holding both brackets.
bool is_header(const std::string& field) {
  // A leading '-' marks a comment, so "-[x]" is no header. Both brackets must appear, but in any
  // place and order, so "]a[" also counts.
  return !field.empty() && field[0] != '-' && contains(field, "[") && contains(field, "]");
}

}  // namespace

// Returns true at the end of the source or at the next header, and false when a row fault makes
// the compile return. When the compile is not reading on, a ReadFailure from a row leaves this
// method and goes to the caller.
bool Compilation::general_section() {
  for (;;) {
    if (reader_->at_end()) return true;
    std::string key = read_key();
    // A key that leaves the reader at its end is not handled as a row.
    if (reader_->at_end()) return true;
    // Keys holding '-' are comment keys. Up to ten in a row are passed over; the eleventh key is
    // handled even if it holds one.
    for (int comments = 0; comments < 10 && contains(key, "-"); ++comments) key = read_key();
    if (!reading_on()) {
      if (const std::optional<bool> done = general_row(key)) return *done;
      continue;
    }
    // Reading on: a fault skips the row, a reading failure the rest of its line.
    try {
      if (const std::optional<bool> done = general_row(key)) {
        if (*done) return true;
        stopped_here(true);
        if (!reader_->at_line_start()) reader_->skip_line();
      }
    } catch (const ReadFailure& failure) {
      // The failure is recorded and the loop reads on, where the plain branch would let it end the
      // section.
      reading_failed(failure);
      stopped_here(true);
      if (!reader_->at_line_start()) reader_->skip_line();
    }
  }
}

// The row tests are not chained with else, so a key that passes several of them takes values for
// each, in the order below. Returns false after a fault, true at a header, and nullopt to go on
// reading.
std::optional<bool> Compilation::general_row(const std::string& key) {
  {
    if (key_is(RowId::kLineLength, key)) {
      took("the line-length row", RowId::kLineLength);
      const int32_t length = reader_->read_i32();
      // The length is stored before it is checked, so entry 84 keeps even a length that fails.
      s_.table[84].long2 = length;
      // The upper bound is tested first. A negative length raises a ReadFailure instead of a
      // fault.
      if (length > kMaxLineLength) {
        if (warnings_) row_checks();
        fault(1, std::nullopt, {}, 1);
        return false;
      }
      if (length < 0) throw ReadFailure("a negative line length");
      line_length(length);
    }
    // Entry 81 takes progressive "tre", 82 takes "due" and 83 takes "uno". progressive_ordina
    // later reorders them by start.
    TableEntry* progressives[3] = {&s_.table[81], &s_.table[82], &s_.table[83]};
    const RowId rows[3] = {RowId::kProgressiveThree, RowId::kProgressiveTwo, RowId::kProgressiveOne};
    for (int n = 0; n < 3; ++n) {
      if (key_is(rows[n], key)) {
        took(n == 0 ? "the progressive \"tre\"" : n == 1 ? "the progressive \"due\"" : "the progressive \"uno\"",
             rows[n]);
        progressives[n]->long1 = reader_->read_i32();
        progressives[n]->long2 = reader_->read_i32();
        progressives[n]->long3 = reader_->read_i32();
      }
    }
    // The backgrounds cross over: "uno" fills the first number, "due" the third and "tre" the
    // second.
    if (key_is(RowId::kBackgroundOne, key)) {
      took("the background \"uno\"", RowId::kBackgroundOne);
      s_.table[85].long1 = reader_->read_i32();
    }
    if (key_is(RowId::kBackgroundTwo, key)) {
      took("the background \"due\"", RowId::kBackgroundTwo);
      s_.table[85].long3 = reader_->read_i32();
    }
    if (key_is(RowId::kBackgroundThree, key)) {
      took("the background \"tre\"", RowId::kBackgroundThree);
      s_.table[85].long2 = reader_->read_i32();
    }
    if (key_is(RowId::kSignalRepetition, key)) {
      took("the signal-repetition row", RowId::kSignalRepetition);
      TableEntry& train = s_.table[86];
      train.long1 = reader_->read_i32();
      train.long2 = reader_->read_i32();
      // Start is checked before end, and 4 before 9, so a key holding both digits gets code 4;
      // with neither digit the row fails with error 5. A start of -25 leaves a remainder of -25
      // and fails too.
      int32_t code = 0;
      if (train.long1 % 50 != 0) code = 3;
      else if (train.long2 % 50 != 0) code = 4;
      else if (contains(key, "4")) train.long3 = 4;
      else if (contains(key, "9")) train.long3 = 9;
      else code = 5;
      if (code != 0) {
        if (warnings_) row_checks();
        // Codes 3 and 4 pass 1 and 2, the value each one tests. Code 5 passes 0, because it comes
        // from the key.
        fault(code, std::nullopt, {}, code == 3 ? 1 : code == 4 ? 2 : 0);
        return false;
      }
      // An end of 0 clears the code even when the key gave 4 or 9.
      if (train.long2 == 0) train.long3 = 0;
    }
    after_row(key, line_key_words());
    // The header test comes after after_row, so a header key still passes through after_row first.
    if (is_header(key)) return true;
  }
  return std::nullopt;
}

// With the 7000 m of extra track that the language table describes, a 241000 m line gives path_end
// 248000 and last_cell round(4960.0) = 4960, so the track holds 4961 cells, 0 to 4960.
void Compilation::line_length(int32_t length) {
  s_.path_end = length + kExtraMetres;
  s_.last_cell = static_cast<int32_t>(round_half_even(static_cast<double>(s_.path_end) / 50.0));
  s_.track.assign(static_cast<size_t>(s_.last_cell) + 1, TrackCell{});
  s_.track_allocated = true;
  // The plan gets one point per metre from 0 to path.end, hence the + 1 in each size.
  if (s_.keep_path != 0) {
    Path& path = s_.path;
    path.end = s_.path_end;
    // Zeros, written only as far as the walk goes (model/path_storage.h).
    path.x = PathValues(static_cast<size_t>(path.end) + 1);
    path.y = PathValues(static_cast<size_t>(path.end) + 1);
    path.allocated = true;
    path.origin_set = false;
    path.next = 2;
  }
}

// Reads entries 81 to 83 as progressives and writes them back in the order order_progressives
// returns. Each progressive whose flag is 1 then has 100 added to its kilometre, so start 0, km
// 111000, flag 1 becomes km 111100.
void Compilation::progressive_ordina() {
  auto get = [&](int e) {
    const TableEntry& t = s_.table[static_cast<size_t>(e)];
    return Progressive{t.long1, t.long2, t.long3};
  };
  const std::array<Progressive, 3> r = order_progressives(get(81), get(82), get(83));
  for (int n = 0; n < 3; ++n) {
    TableEntry& e = s_.table[static_cast<size_t>(81 + n)];
    // Each value came from an entry of the table: it fits back.
    e.long1 = static_cast<int32_t>(r[static_cast<size_t>(n)].start);
    e.long2 = static_cast<int32_t>(r[static_cast<size_t>(n)].km);
    e.long3 = static_cast<int32_t>(r[static_cast<size_t>(n)].flag);
    // The sum is taken in 64 bits before it is narrowed back to 32.
    if (e.long3 == 1) e.long2 = low32(int64_t{e.long2} + 100);
  }
}

}  // namespace compactor
