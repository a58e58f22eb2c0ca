// The warnings about a row as a whole: a key field no handler takes
// (unknown-key), one taken by more than one (multi-key), and a row whose
// values do not match its line (row-shape); and the value checks the
// handlers share (off-grid, truncated).
#include <charconv>
#include <cstddef>
#include <cstdlib>

#include "compiler/compilation.h"
#include "compiler/rounding.h"
#include "compiler/text_match.h"

namespace compactor {

namespace {

// The rows each source's "did you mean" offers, in the order it weighs them
// (on a tie the earlier wins); rows of one family offer their common stem once.
std::vector<std::string_view> stems_of(std::initializer_list<RowId> ids) {
  std::vector<std::string_view> out;
  for (RowId id : ids) {
    const std::string_view stem = language::key_stem(language::row(id));
    if (out.empty() || out.back() != stem) out.push_back(stem);
  }
  return out;
}

}  // namespace

const std::vector<std::string_view>& line_key_words() {
  static const std::vector<std::string_view> words = stems_of(
      {RowId::kLineLength, RowId::kProgressiveOne, RowId::kProgressiveTwo, RowId::kProgressiveThree,
       RowId::kBackgroundOne, RowId::kBackgroundTwo, RowId::kBackgroundThree, RowId::kSignalRepetition,
       RowId::kGradient, RowId::kCurve, RowId::kTunnel, RowId::kSpeedIndicator, RowId::kDirectionBoard});
  return words;
}

const std::vector<std::string_view>& service_key_words() {
  static const std::vector<std::string_view> words = stems_of(
      {RowId::kBrakedMass, RowId::kCoaches, RowId::kSpeedLimit, RowId::kAdhesion, RowId::kClock, RowId::kSand,
       RowId::kSignal, RowId::kSlowdown, RowId::kSpeedReductionPoint, RowId::kStation});
  return words;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Words of a key: runs of letters.
std::vector<std::string> words_of(std::string_view s) {
  std::vector<std::string> out;
  std::string w;
  for (char c : s) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      w += c;
    } else if (!w.empty()) {
      out.push_back(std::move(w));
      w.clear();
    }
  }
  if (!w.empty()) out.push_back(std::move(w));
  return out;
}

// The key word nearest to `key`, within edit distance 2 of it or of one of
// its words of four letters or more.
std::optional<std::string_view> nearest_word(const std::string& key,
                                             const std::vector<std::string_view>& words) {
  const std::string lower = lower_ascii(key);
  const std::vector<std::string> key_words = words_of(lower);
  int best = 3;
  std::optional<std::string_view> found;
  for (std::string_view word : words) {
    int d = edit_distance(lower, word, 2);
    for (const std::string& kw : key_words) {
      if (kw.size() < 4) continue;
      for (const std::string& ww : words_of(word)) {
        if (ww.size() < 4) continue;
        d = std::min(d, edit_distance(kw, ww, 2));
      }
    }
    if (d < best) {
      best = d;
      found = word;
    }
  }
  return found;
}

std::string plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void Compilation::after_row(const std::string& key, const std::vector<std::string_view>& words) {
  if (warnings_ == nullptr) return;
  const int key_line = key_place_.line;
  if (handlers_taken_ == 0) {
    if (key.empty() || contains(key, "-") ||
        (contains(key, "[") && contains(key, "]")) || key_line == excused_line_ ||
        key_line == unknown_line_) {
      return;
    }
    unknown_line_ = key_line;
    const std::optional<std::string_view> near = nearest_word(key, words);
    std::string message = "\"" + key + "\" is the key of no row, so the compiler passed over it";
    message += reader_->at_line_start() ? "" : " and reads the fields after it as keys";
    if (near) {
      // A key close to a row's: the row the author meant is lost.
      ++near_keys_;
      std::string dropped = "\"" + key + "\" is the key of no row, so the compiler drops this row";
      dropped += reader_->at_line_start() ? "" : " and reads the fields after it as keys";
      warn(WarningName::kDroppedRow, 0, dropped, {},
           {"did you mean \"" + std::string(*near) + "\"?"});
      return;
    }
    if (!wants(WarningName::kUnknownKey)) return;
    warn(WarningName::kUnknownKey, 0, message);
    return;
  }

  row_checks();

  if (!wants(WarningName::kRowShape)) {
    // An extra value still excuses the fields it leaves from unknown-key.
    if (!reader_->at_line_start()) excused_line_ = key_line;
    return;
  }
  const auto& row = reader_->row_fields();
  const size_t takes = row.size() - 1;
  size_t on_line = 0;
  const TextPlace* borrowed = nullptr;
  for (size_t k = 1; k < row.size(); ++k) {
    if (row[k].line == key_line) ++on_line;
    else if (borrowed == nullptr) borrowed = &row[k];
  }
  if (borrowed != nullptr) {
    warn(WarningName::kRowShape, 0,
         "\"" + key + "\" takes " + plural(takes, "value", "values") + " but its line holds " +
             std::to_string(on_line) + "; the compiler took the missing " +
             std::to_string(takes - on_line) + " from line " + std::to_string(borrowed->line),
         {note_here(*borrowed, "the first value taken from a later line")});
    return;
  }
  if (reader_->at_line_start()) return;
  const std::string_view rest = reader_->rest_of_line();
  size_t first = 0;
  while (first < rest.size() && is_blank(rest[first])) ++first;
  if (first == rest.size()) return;
  size_t extra = 1;
  for (size_t i = first; i < rest.size(); ++i) extra += rest[i] == ',';
  excused_line_ = key_line;
  const std::string_view line = reader_->line_at(key_place_.line_start);
  TextPlace at = key_place_;
  at.column = static_cast<int>(rest.data() - line.data() + static_cast<std::ptrdiff_t>(first));
  warn_at(WarningName::kRowShape, at,
          "\"" + key + "\" takes " + plural(takes, "value", "values") + " but its line holds " +
              std::to_string(takes + extra) + "; the compiler reads the " +
              plural(extra, "field left over", "fields left over") + " as key fields");
}

void Compilation::multi_key() {
  if (handlers_taken_ < 2 || multi_key_said_ || !wants(WarningName::kMultiKey)) return;
  multi_key_said_ = true;
  std::string rows;
  for (int k = 0; k < handlers_taken_ && k < 4; ++k) {
    rows += k == 0 ? "" : k + 1 == handlers_taken_ ? " and " : ", ";
    rows += taken_[k];
  }
  warn(WarningName::kMultiKey, 0,
       "\"" + key_text_ + "\" is taken by " + std::to_string(handlers_taken_) + " rows, " + rows +
           "; each reads its own values, one after the other");
}

void Compilation::range_checks() {
  if (range_said_ || !wants(WarningName::kRange) || !reader_) return;
  range_said_ = true;
  const auto& row = reader_->row_fields();
  // The number a field holds as written (a field that is no number has
  // failed the reading, which says so). A row's fields mostly share a line:
  // it is looked up once.
  size_t line_start = std::string_view::npos;
  std::string_view line;
  auto number_at = [&](size_t at) -> std::optional<int64_t> {
    if (at >= row.size()) return std::nullopt;
    if (row[at].line_start != line_start) {
      line_start = row[at].line_start;
      line = reader_->line_at(line_start);
    }
    if (static_cast<size_t>(row[at].column) >= line.size()) return std::nullopt;
    std::string_view text = line.substr(static_cast<size_t>(row[at].column));
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    int64_t v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc()) return std::nullopt;
    return v;
  };
  std::optional<size_t> first;  // the row field of the first value out of range
  std::string message;
  size_t count = 0;
  auto out_of_range = [&](size_t at, const std::string& what) {
    if (!first) first = at;
    message += (count++ == 0 ? "" : "; also ") + what;
  };
  for (int h = 0; h < handlers_taken_ && h < 4; ++h) {
    const language::Row& described = language::row(taken_rows_[h]);
    const size_t base = taken_bases_[h];
    for (size_t k = 0; k < described.values.size(); ++k) {
      const language::Value& value = described.values[k];
      if (value.text()) continue;
      const std::optional<int64_t> v = number_at(base + 1 + k);
      // Outside what the files keep, a fault or truncated says so already.
      if (!v || value.sensible.contains(*v) || !value.kept.contains(*v)) continue;
      out_of_range(base + 1 + k, std::string(value.words) + " " + language::with_unit(value, std::to_string(*v)) +
                                     " lies outside " + language::with_unit(value, language::range_text(value.sensible)));
    }
    if (taken_rows_[h] == RowId::kTunnel) {
      // A tunnel ends after it starts.
      const std::optional<int64_t> inizio = number_at(base + 1), fine = number_at(base + 2);
      if (inizio && fine && *fine <= *inizio) {
        out_of_range(base + 2, "the tunnel ends at " + std::to_string(*fine) + " m, not after its start at " +
                                   std::to_string(*inizio) + " m");
      }
    }
  }
  if (!first) return;
  // Messages are plain text: the per mille sign in words.
  for (size_t at = message.find("\u2030"); at != std::string::npos; at = message.find("\u2030", at)) {
    message.replace(at, std::string_view("\u2030").size(), "per mille");
  }
  warn_at(WarningName::kRange, row[*first],
          message + (count == 1 ? ", the range of a sound scenario" : "; the ranges of a sound scenario") +
              "; the compiler takes " + (count == 1 ? "it" : "them") + " as written");
}

void Compilation::fill_order(const char* kind, int64_t p, const std::optional<int64_t>& previous_p,
                             int64_t n, int64_t fill) {
  if (!wants(WarningName::kUnordered)) return;
  const bool before = previous_p && p < *previous_p;
  if (!before && !(n > 0 && n <= fill)) return;
  std::string message = std::string("this ") + kind + " row at " + std::to_string(p) + " m";
  if (before) message += " lies before the previous one, at " + std::to_string(*previous_p) + " m";
  else message += " rounds to cell " + std::to_string(n) + ", which the fill has already reached";
  if (n > 0) {
    message += "; the fill writes one cell, " + std::to_string(fill) +
               ", with the earlier value and this row takes effect from cell " + std::to_string(fill + 1);
  } else {
    message += "; the fill writes nothing and this row takes effect from cell " + std::to_string(fill);
  }
  warn(WarningName::kUnordered, 1, message);
}

void Compilation::off_grid(size_t field, int64_t position) {
  if (!wants(WarningName::kOffGrid) || position % 50 == 0) return;
  const int64_t cell = round_half_even(static_cast<double>(position) / 50.0);
  warn(WarningName::kOffGrid, field,
       "position " + std::to_string(position) + " is not a multiple of 50; the compiler rounds it to " +
           std::to_string(cell * 50) + " m");
}

void Compilation::truncated(size_t field, const char* what, int64_t given, int64_t stored,
                            std::optional<int64_t> written) {
  if (given == stored || !wants(WarningName::kTruncated)) return;
  // The value named is the one in the row; the stored one comes from what
  // the compiler made of it.
  const int64_t shown = written.value_or(given);
  std::string message = std::string(what) + ": the value " + std::to_string(shown) +
                        " does not fit its field, which holds " + std::to_string(stored);
  message += shown == given ? " (its low bits)" : " (the low bits of " + std::to_string(given) + ")";
  warn(WarningName::kTruncated, field, message);
}

}  // namespace compactor
