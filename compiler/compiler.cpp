/*
 * Drives one compile of the line and service descriptions. run reads the line description's
 * general section and feature rows, then the service description's rows, fills and final check.
 * feature_loop sends each row to a member handler, which answers go on, end the loop, or return.
 * Faults pass through fault, fault_placed and record, which set the caret at a row field, add
 * notes, and route findings made after a stop into ReadOn when reading on. A ReadFailure thrown by
 * cell() or a handler is caught either in run or, when reading on, row by row in feature_loop, and
 * reading_failed turns it into fault 25.
 */
#include "compiler/compiler.h"

#include <algorithm>

#include "compiler/compilation.h"
#include "compiler/rounding.h"
#include "compiler/text_match.h"

namespace compactor {
namespace {

// What the compiler does after each fault, as the message says it.
const char* consequence(int32_t code) {
  // fault_placed appends this text as a closing note; codes mapped to nullptr get no such note.
  switch (code) {
    case 15: return "the rest of this file is not read";
    case 1: case 3: case 4: case 5: case 6: case 21: case 103:
      return "the compiler stops here and does not read the service description";
    case 7: case 8: case 9: case 10: case 16: case 17: case 18: case 19: case 20: case 22: case 24:
      return "the compiler stops here, without the final fills and checks";
    case 25: return "the compiler stops";
    case 2: return "everything else was compiled";
    case 102: return "nothing was compiled";
    default: return nullptr;
  }
}

}  // namespace

// The text of line `line` (1-based) of `text`, without its end.
std::string_view line_of(std::string_view text, int line) {
  size_t start = 0;
  for (int l = 1; l < line; ++l) {
    const size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) return {};
    start = nl + 1;
  }
  size_t end = text.find('\n', start);
  if (end == std::string_view::npos) end = text.size();
  // A '\r' is dropped only when it sits before a newline that was found, so a last line ending in
  // a lone '\r' keeps it.
  if (end > start && text[end - 1] == '\r' && end < text.size()) --end;
  return text.substr(start, end - start);
}

const char* kind_name(uint8_t kind) {
  switch (kind) {
    case kSignal: return "a signal";
    case kSlowdownEnd: return "the end of a slowdown";
    case kSlowdownStart: return "the start of a slowdown";
    case kSlowdownWarning: return "a slowdown warning";
    case kSlowdownApproach: return "a slowdown approach cell";
    case kSpeedIndicator: return "a speed indicator";
    case kStationPoint: return "a station point";
    case kTunnelMarker: return "a tunnel marker";
    case kReductionPoint:
    case kReductionPointNoValue: return "a speed reduction point";
    case kDirectionBoard: return "a direction board";
    default: return "a feature";
  }
}

CompileReport memorizza_dati(Scenario& s, const Sources& sources, std::vector<Diagnostic>& diagnostics,
                             Origins* origins, WarningSink* warnings) {
  // Origins are cleared first so cells from an earlier compile do not linger in the new map.
  if (origins) *origins = Origins{};
  return Compilation(s, sources, diagnostics, origins, warnings).run();
}

// Diagnostics without a file or line are always kept. Any other diagnostic is dropped when one
// with the same code, file, line and column is already kept. Every code 15 after the first is
// folded into a single note on the first one.
void fold_repeated_faults(std::vector<Diagnostic>& diagnostics) {
  std::vector<Diagnostic> kept;
  std::optional<size_t> first_beyond;
  const Diagnostic* first_folded = nullptr;
  std::vector<Diagnostic> folded;
  for (Diagnostic& d : diagnostics) {
    if (d.file.empty() || d.line == 0) {
      kept.push_back(std::move(d));
      continue;
    }
    // Linear scan of everything kept so far, so the fold is quadratic in the number of
    // diagnostics.
    const bool again = std::any_of(kept.begin(), kept.end(), [&](const Diagnostic& k) {
      return k.code == d.code && k.file == d.file && k.line == d.line && k.column == d.column;
    });
    if (again) continue;
    if (d.code == 15) {
      if (first_beyond) {
        folded.push_back(std::move(d));
        continue;
      }
      // An index rather than a pointer, because kept keeps growing and may reallocate.
      first_beyond = kept.size();
    }
    kept.push_back(std::move(d));
  }
  if (first_beyond && !folded.empty()) {
    Diagnostic& first = kept[*first_beyond];
    // The first of them in the file of the first, else the first in the other file.
    for (const Diagnostic& f : folded) {
      // Ranks by file first (same file as the first beats any other file), then by line. With the
      // first in file X and folded rows at Y:3 and X:40, X:40 is chosen.
      const auto rank = [&](const Diagnostic& d) { return std::pair(d.file != first.file, d.line); };
      if (first_folded == nullptr || rank(f) < rank(*first_folded)) first_folded = &f;
    }
    Note n;
    n.file = first_folded->file;
    n.line = first_folded->line;
    n.column = first_folded->column;
    n.excerpt.source_line = first_folded->source_line;
    n.excerpt.caret = first_folded->caret;
    n.message = "and " + std::to_string(folded.size()) +
                (folded.size() == 1 ? " more row" : " more rows") + " beyond the track, the first at " +
                (first_folded->file == first.file ? "line " + std::to_string(first_folded->line)
                                                  : first_folded->file + ":" + std::to_string(first_folded->line));
    first.notes.push_back(std::move(n));
  }
  diagnostics = std::move(kept);
}

void read_on_past_faults(Scenario& s, const Sources& sources, std::vector<Diagnostic>& diagnostics,
                         WarningSink* warnings, ReadOn& read_on) {
  // The previous run's reading-on state is discarded; origins are not kept (nullptr makes the
  // Compilation use its own).
  read_on = ReadOn{};
  Compilation(s, sources, diagnostics, nullptr, warnings, &read_on).run();
}

CompileReport Compilation::run() {
  // Step 1: the names go into entries 85 and 86.
  s_.table[85].text = s_.names.scenario;
  s_.table[86].text = s_.names.train;
  try {
    if (run_line_description()) run_service_description();
  } catch (const ReadFailure& failure) {
    // The compiler's own failure trap: every source still there is deleted.
    reading_failed(failure);
    // After a failure, the report marks each source that exists as consumed, however far reading
    // got.
    report_.line_consumed = sources_.line.has_value();
    report_.service_consumed = sources_.service.has_value();
  }
  // Source checks run only when there is a warning sink to receive them.
  if (warnings_ != nullptr) source_checks();
  return report_;
}

void Compilation::reading_failed(const ReadFailure& failure) {
  // The failure's notes and help are moved out and cleared so that a later fault cannot pick them
  // up.
  std::vector<Note> notes = std::move(failure_notes_);
  failure_notes_.clear();
  std::vector<std::string> help = std::move(failure_help_);
  failure_help_.clear();
  // The handlers that took the key before the failure still say so.
  if (key_place_valid_ && reader_ && warnings_ != nullptr) row_checks();
  // A place set by cell() comes first. When it lies on a different line than the key, or no key is
  // in hand, it is passed as not of this row, so no row note is added.
  if (failure_place_) {
    const TextPlace at = *failure_place_;
    failure_place_.reset();
    if (at.line != key_place_.line || !key_place_valid_) {
      fault_placed(25, std::nullopt, failure.what(), &at, false, std::move(notes), std::move(help));
      return;
    }
    fault_placed(25, std::nullopt, failure.what(), &at, true, std::move(notes), std::move(help));
    return;
  }
  if (reader_ && key_place_valid_ && source_ != nullptr) {
    // The field that failed is the one read last.
    const auto& row = reader_->row_fields();
    if (!row.empty()) {
      const TextPlace at = row.back();
      fault_placed(25, std::nullopt, failure.what(), &at, true, std::move(notes), std::move(help));
      return;
    }
  }
  // No row is in hand: the fault goes at the key if valid, else at the file only.
  fault(25, std::nullopt, failure.what(), 0, std::move(notes), std::move(help));
}

// Resets the per-source row state; the new reader starts at the beginning of the new text.
void Compilation::open(const SourceText& source) {
  source_ = &source;
  reader_.emplace(source.text);
  key_place_valid_ = false;
  excused_line_ = 0;
  unknown_line_ = 0;
}

bool Compilation::run_line_description() {
  // Step 2: no line description, nothing read and nothing deleted.
  if (!sources_.line) {
    source_ = nullptr;
    Diagnostic d;
    d.code = 101;
    d.message = error_message(101);
    s_.error_code = 101;
    diagnostics_.push_back(std::move(d));
    return false;
  }
  open(*sources_.line);
  report_.line_consumed = true;
  line_opened_ = true;

  // Step 3: find "[generale]".
  for (;;) {
    // at_end is tested both before and after each read: a file that ends during the search gives
    // 102, even when "[generale]" is its very last field.
    if (reader_->at_end()) return fault_without_row(102, {});
    const std::string field = read_key();
    if (reader_->at_end()) return fault_without_row(102, {});
    if (contains(lower_ascii(field), "[generale]")) break;
  }
  line_header_ = true;

  // Steps 4 to 6.
  if (!general_section() && !reading_on()) return false;
  // The feature loop cannot place cells without an allocated track, so this stops the compile with
  // fault 25 and names the missing row.
  if (!s_.track_allocated) {
    report_.missing_length_row = true;
    return fault_without_row(25, "the general section has no \"" +
                                     std::string(language::row(RowId::kLineLength).key) + "\" row");
  }
  progressive_ordina();
  s_.tunnel_count = 0;
  board_slot_ = kFirstBoardSlot;
  board_count_ = 0;
  gradient_fill_ = 0;
  // The path is seeded with the points (0, 0) and (0, 1); later points are appended from index 2.
  if (s_.keep_path != 0) {
    Path& path = s_.path;
    path.x[0] = 0.0, path.y[0] = 0.0;
    path.x[1] = 0.0, path.y[1] = 1.0;
    path.origin_set = true;
    path.next = 2;
  }

  // Steps 7 and 8.
  if (!feature_loop(&Compilation::line_row)) return false;
  // Cleared so that faults raised in complete_line carry no row place.
  key_place_valid_ = false;  // a fault of the fills belongs to no row
  complete_line();
  return true;
}

void Compilation::run_service_description() {
  // Reading on: a loop that only ended in the line description does not stop
  // the compile's reading of the service description.
  if (read_on_ && read_on_->stopped && !read_on_->sticky) read_on_->stopped = false;

  // Step 9: open the service description and look for "[generale]".
  if (!sources_.service) throw ReadFailure("the service description cannot be opened");
  // near_keys_ is counted per source: the line description's count is saved here before the
  // counter restarts.
  line_near_keys_ = near_keys_;
  near_keys_ = 0;
  open(*sources_.service);
  report_.service_consumed = true;
  service_opened_ = true;
  bool found = false;
  // Unlike the line description, a missing header is not a fault here. found stays false, the
  // feature loop is skipped, and the fills and final check still run.
  while (!reader_->at_end()) {
    if (contains(lower_ascii(read_key()), "[generale]")) {
      found = true;
      service_header_ = key_place_;
      break;
    }
  }

  // Steps 10 and 11.
  station_counter_ = 1;
  speed_fill_ = 0;
  adhesion_fill_ = 0;
  loop_ended_early_ = false;
  // A false result (kReturn while not reading on) skips the fills and the final check.
  if (found && !feature_loop(&Compilation::service_row)) return;
  key_place_valid_ = false;
  final_phase_ = true;
  // The rows a service lacks are known only when it was read to its end.
  service_done_ = !loop_ended_early_;
  complete_service();

  // Step 12.
  final_check();
}

void Compilation::stopped_here(bool sticky) {
  // The first stop is where the compile gave up; what the reading on meets
  // after it (a later fault too) changes nothing of the compile's own course.
  if (!read_on_ || read_on_->stopped) return;
  read_on_->stopped = true;
  read_on_->stop = current_place();
  read_on_->sticky = sticky;
  // A loop that ends in the service description still leads to the fills
  // and the final check.
  read_on_->final_ran = !sticky && sources_.service && source_ == &*sources_.service;
}

bool Compilation::feature_loop(RowHandler handler) {
  for (;;) {
    if (reader_->at_end()) return true;
    std::string key = read_key();
    // A key that is the file's last field is never passed to a handler.
    if (reader_->at_end()) return true;
    // A key containing '-' is replaced by the next field. This happens at most twice in a row; a
    // third such field is handled as a key.
    for (int comments = 0; comments < 2 && key.find('-') != std::string::npos; ++comments) {
      key = read_key();
      if (reader_->at_end()) return true;
    }
    Flow flow = Flow::kGoOn;
    if (!reading_on()) {
      flow = (this->*handler)(key, lower_ascii(key));
    } else {
      // When reading on, a ReadFailure ends only this row: it is recorded, the stop is marked
      // sticky, and the rest of the line is skipped.
      try {
        flow = (this->*handler)(key, lower_ascii(key));
      } catch (const ReadFailure& failure) {
        reading_failed(failure);
        stopped_here(true);
        if (!reader_->at_line_start()) reader_->skip_line();
        continue;
      }
    }
    // A handler that stopped the loop skipped the row's own warnings; the
    // handlers that took its key are still worth saying.
    if (flow != Flow::kGoOn && warnings_ != nullptr) row_checks();
    switch (flow) {
      case Flow::kGoOn: break;
      case Flow::kEndLoop:
        loop_ended_early_ = true;
        // Without reading on, kEndLoop ends the loop as a success. When reading on, it records a
        // non-sticky stop and carries on from the next line.
        if (!reading_on()) return true;
        stopped_here(false);
        if (!reader_->at_line_start()) reader_->skip_line();
        break;
      case Flow::kReturn:
        if (!reading_on()) return false;
        stopped_here(true);
        if (!reader_->at_line_start()) reader_->skip_line();
        break;
    }
  }
}

std::string Compilation::read_key() {
  // Resets every per-row state (handler count, field base, once-a-row flags, failure place, notes
  // and help) before the new key is read.
  reader_->begin_row();
  handlers_taken_ = 0;
  field_base_ = 0;
  multi_key_said_ = false;
  range_said_ = false;
  failure_place_.reset();
  failure_notes_.clear();
  failure_help_.clear();
  std::string key = reader_->read_text();
  key_text_ = key;
  key_place_ = reader_->last_field();
  key_place_valid_ = true;
  return key;
}

const TextPlace& Compilation::field_place(size_t field) const {
  // A handler counts its fields from its own first one: after another
  // handler took the same key, they follow that handler's fields.
  const auto& row = reader_->row_fields();
  // Field 0 is always the key; a handler's field n is at index n + field_base_. For example, with
  // field_base_ 3, field 2 is index 5. An index past the row falls back to the key.
  const size_t at = field == 0 ? 0 : field + field_base_;
  if (at < row.size()) return row[at];
  return key_place_;
}

Note Compilation::note_here(const TextPlace& at, const std::string& message) const {
  Note n;
  n.file = source_ ? source_->name : std::string();
  n.line = at.line;
  // TextPlace columns count from 0; notes show them counting from 1.
  n.column = at.column + 1;
  n.message = message;
  if (reader_) n.excerpt = make_excerpt(reader_->line_at(at.line_start), at.column);
  return n;
}

Note note_at(const Sources& sources, const SourcePlace& place, const std::string& message) {
  Note n;
  n.message = message;
  // An unknown place yields a note that carries only its message.
  if (!place.known()) return n;
  n.file = place.file;
  n.line = place.line;
  n.column = place.column + 1;
  const SourceText* text = nullptr;
  if (sources.line && sources.line->name == place.file) text = &*sources.line;
  else if (sources.service && sources.service->name == place.file) text = &*sources.service;
  // An excerpt is attached only when the place's file name matches one of the two sources.
  if (text) n.excerpt = make_excerpt(line_of(text->text, place.line), place.column);
  return n;
}

Note Compilation::note_at_origin(const SourcePlace& place, const std::string& message) const {
  return note_at(sources_, place, message);
}

std::vector<Note> Compilation::holder_note(int64_t i) const {
  std::vector<Note> notes;
  // A cell out of range, or a missing track, yields no note.
  if (i < 0 || i > s_.last_cell || !s_.track_allocated) return notes;
  const uint8_t kind = s_.track[static_cast<size_t>(i)].kind;
  SourcePlace place;
  if (static_cast<size_t>(i) < origins_->cells.size()) place = origins_->cells[static_cast<size_t>(i)];
  // Cell i covers i*50 to i*50+50 m, so cell 4 reads "cell 4 (200 to 250 m)".
  std::string message = "cell " + std::to_string(i) + " (" + std::to_string(i * 50) + " to " +
                        std::to_string(i * 50 + 50) + " m) holds " + kind_name(kind);
  if (place.known()) {
    message += ", placed by this row";
  } else {
    message += ", placed by no row";
  }
  notes.push_back(note_at_origin(place, message));
  return notes;
}

std::vector<std::string> Compilation::free_cell_help(int64_t i, int64_t ahead, const char* what) const {
  if (!s_.track_allocated) return {};
  auto free_at = [&](int64_t c) {
    // A cell the row's position can reach (not behind the track's start).
    return c - ahead >= 0 && c <= s_.last_cell && is_free(s_.track[static_cast<size_t>(c)]);
  };
  // Searches outward by distance, both sides at each step, and returns at the first hit. For
  // example, with i 10, ahead 2, cell 9 taken and cell 11 free, this gives "cell 11 (a position of
  // 450 m)".
  for (int64_t d = 1; d <= s_.last_cell; ++d) {
    const bool before = free_at(i - d), after = free_at(i + d);
    if (!before && !after) continue;
    auto at = [&](int64_t c) {
      return "cell " + std::to_string(c) + " (a position of " + std::to_string((c - ahead) * 50) + " m)";
    };
    std::string text = std::string("the nearest free ") + (before && after ? "cells are " : "cell is ");
    if (before) text += at(i - d);
    if (before && after) text += " and ";
    if (after) text += at(i + d);
    return {text + "; " + what + " fits there"};
  }
  return {};
}

std::optional<Note> Compilation::after_stop_note() const {
  // No note when not reading on, before any stop, or in the final phase of a run whose fills still
  // ran after the stop.
  if (!read_on_ || !read_on_->stopped || (final_phase_ && read_on_->final_ran)) return std::nullopt;
  Note n;
  n.message = "found after the compile stopped at " + read_on_->stop.file + ":" +
              std::to_string(read_on_->stop.line);
  return n;
}

void Compilation::record(Diagnostic d) {
  if (std::optional<Note> after = after_stop_note()) {
    // Reading on can find a fault in every row: the cap bounds what is kept.
    if (!read_on_->faults.admit(warnings_ != nullptr ? warnings_->cap : DiagnosticCap{},
                                static_cast<size_t>(std::max(d.code, 0)))) {
      return;
    }
    d.notes.push_back(std::move(*after));
    read_on_->diagnostics.push_back(std::move(d));
    return;
  }
  diagnostics_.push_back(std::move(d));
}

void Compilation::fault(int32_t code, std::optional<int32_t> position, const std::string& detail,
                        size_t field, std::vector<Note> notes, std::vector<std::string> help) {
  // A row place is used only when there is a source, a valid key and a reader.
  const bool in_row = source_ != nullptr && key_place_valid_ && reader_;
  fault_placed(code, position, detail, in_row ? &field_place(field) : nullptr, true, std::move(notes),
               std::move(help));
}

void Compilation::fault_at_place(int32_t code, const std::string& detail, const TextPlace& at,
                                 std::vector<Note> notes) {
  fault_placed(code, std::nullopt, detail, &at, false, std::move(notes), {});
}

void Compilation::fault_placed(int32_t code, std::optional<int32_t> position, const std::string& detail,
                               const TextPlace* at, bool of_this_row, std::vector<Note> notes,
                               std::vector<std::string> help) {
  // The scenario keeps the latest fault code; the position is overwritten only when one is given.
  s_.error_code = code;
  if (position) s_.error_position = *position;
  Diagnostic d;
  d.code = code;
  d.position = position;
  d.message = error_message(code);
  if (!detail.empty()) d.message += ": " + detail;
  if (source_ != nullptr) {
    d.file = source_->name;
    if (at != nullptr) {
      // The fault stands at the field that caused it, on whatever line.
      d.line = at->line;
      d.column = at->column + 1;
      if (reader_) {
        Excerpt e = make_excerpt(reader_->line_at(at->line_start), at->column);
        d.source_line = std::move(e.source_line);
        d.caret = e.caret;
      }
      if (of_this_row && key_place_valid_ && reader_ && at->line != key_place_.line) {
        // The row ran out of values on its line: the note shows the row the
        // field was read for.
        size_t on_line = 0;
        for (const TextPlace& p : reader_->row_fields()) on_line += p.line == key_place_.line;
        --on_line;  // the key
        notes.insert(notes.begin(),
                     note_here(key_place_, "the row this value was read for; its line holds " +
                                               std::to_string(on_line) + (on_line == 1 ? " value" : " values") +
                                               ", so the compiler took the next ones from the lines after it"));
      }
    }
  }
  d.notes = std::move(notes);
  if (const char* then = consequence(code)) {
    Note n;
    n.message = then;
    d.notes.push_back(std::move(n));
  }
  d.help = std::move(help);
  record(std::move(d));
}

bool Compilation::fault_without_row(int32_t code, const std::string& detail) {
  // Invalidating the key makes the fault go at the file only, not at a row.
  key_place_valid_ = false;
  fault(code, std::nullopt, detail);
  return false;
}

bool Compilation::position_ok(int64_t p, int64_t margin) {
  // p + margin in metres is turned into a cell by dividing by 50. With last_cell 100, p 4990 and
  // margin 20, the result 100.2 exceeds 100 and gives fault 15; with p 4980 the result is exactly
  // 100 and passes.
  if (static_cast<double>(p + margin) / 50.0 > static_cast<double>(s_.last_cell)) {
    fault(15, low32(p), {}, 1);
    return false;
  }
  return true;
}

TrackCell& Compilation::cell(int64_t i) {
  if (!s_.track_allocated || i < 0 || i > s_.last_cell) {
    // The caret goes under the row's position.
    if (!failure_place_ && key_place_valid_ && reader_ && reader_->row_fields().size() > field_base_ + 1) {
      failure_place_ = field_place(1);
    }
    throw ReadFailure("cell " + std::to_string(i) + " lies outside the track (cells 0 to " +
                      std::to_string(s_.last_cell) + ")");
  }
  return s_.track[static_cast<size_t>(i)];
}

SourcePlace Compilation::current_place() const {
  SourcePlace place;
  if (source_ == nullptr || !key_place_valid_) return place;
  place.file = source_->name;
  place.line = key_place_.line;
  place.column = key_place_.column;
  return place;
}

void Compilation::placed_cell(int64_t i) {
  if (origins_ == nullptr || i < 0 || i > s_.last_cell) return;
  // The origin map is sized to the track lazily, at the first placement.
  if (origins_->cells.size() != s_.track.size()) origins_->cells.resize(s_.track.size());
  const size_t cell = static_cast<size_t>(i);
  // A placement outside any row clears the cell's origin, so holder_note later reports it as
  // placed by no row.
  if (source_ == nullptr || !key_place_valid_) {
    origins_->cells.forget(cell);
    return;
  }
  origins_->cells.set(cell, source_->name, key_place_.line, key_place_.column);
}

void Compilation::placed_entry(int32_t e) {
  if (origins_ == nullptr || e < 0 || e >= kTableSize) return;
  origins_->entries[static_cast<size_t>(e)] = current_place();
}

void Compilation::placed_tunnel(int32_t n) {
  if (origins_ == nullptr || n < 0) return;
  if (origins_->tunnels.size() <= static_cast<size_t>(n)) origins_->tunnels.resize(static_cast<size_t>(n) + 1);
  origins_->tunnels[static_cast<size_t>(n)] = current_place();
}

void Compilation::final_check() {
  // long1 and long2 of entries 81 to 83 must be multiples of 50. The first entry that is not gives
  // fault 2, filed under the line description with no row place and no excerpt, because the reader
  // is reset.
  for (int e = 81; e <= 83; ++e) {
    const TableEntry& entry = s_.table[static_cast<size_t>(e)];
    if (entry.long1 % 50 != 0 || entry.long2 % 50 != 0) {
      source_ = sources_.line ? &*sources_.line : nullptr;
      reader_.reset();
      key_place_valid_ = false;
      fault(2, std::nullopt,
            "entry " + std::to_string(e) + " holds (" + std::to_string(entry.long1) + ", " +
                std::to_string(entry.long2) + ")");
      return;
    }
  }
}

// Warnings.

void Compilation::warn(WarningName w, size_t field, const std::string& message,
                       std::vector<Note> notes, std::vector<std::string> help) {
  // No warning is made unless it is wanted and a reader is open.
  if (!wants(w) || !reader_) return;
  warn_at(w, field_place(field), message, std::move(notes), std::move(help));
}

void Compilation::warn_at(WarningName w, const TextPlace& at, const std::string& message,
                          std::vector<Note> notes, std::vector<std::string> help) {
  if (!wants(w) || !reader_ || source_ == nullptr) return;
  // warnings_->admit(w) decides whether the warning is stored; when it refuses, nothing is stored.
  if (!warnings_->admit(w)) return;  // over the cap: only counted
  Warning warning;
  warning.id = w;
  warning.name = warning_name(w);
  warning.file = source_->name;
  warning.line = at.line;
  warning.column = at.column + 1;
  warning.message = message;
  warning.excerpt = make_excerpt(reader_->line_at(at.line_start), at.column);
  warning.notes = std::move(notes);
  warning.help = std::move(help);
  // Warnings found after the compile's stop go into the reading-on list, carrying the after-stop
  // note.
  if (std::optional<Note> after = after_stop_note()) {
    warning.notes.push_back(std::move(*after));
    read_on_->warnings.push_back(std::move(warning));
    return;
  }
  warnings_->list.push_back(std::move(warning));
}

}  // namespace compactor
