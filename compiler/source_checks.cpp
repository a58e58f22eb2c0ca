// The checks of a source as a whole, made once the compile is done with it:
// a file that holds no row of its kind (not-a-source, and the two files
// given the wrong way round), a file cut off before its "[fine]" line
// (incomplete), and a service without the rows every scenario needs
// (missing-row). Like every warning they change nothing of the model.
#include <algorithm>

#include "compiler/compilation.h"
#include "compiler/language.h"
#include "compiler/source_end.h"
#include "compiler/text_match.h"

namespace compactor {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The lines of a text, without their ends.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// How many lines have a key field (the text before the first comma) that a
// row of the given source would take, as the language describes its keys.
int rows_of(std::string_view text, language::Source source) {
  int n = 0;
  for (std::string_view line : lines_of(text)) {
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos) continue;
    const std::string_view key = trimmed(line.substr(0, comma));
    // A short key field: a sentence that happens to hold a key word is prose.
    if (key.empty() || key.size() > 40 || key[0] == '-' || key[0] == '[') continue;
    for (const language::Row& row : language::rows()) {
      if (row.source == source && language::matches(row, key)) {
        ++n;
        break;
      }
    }
  }
  return n;
}

}  // namespace

void Compilation::warn_in(WarningName w, const SourceText& source, int line, int column0,
                          const std::string& message, std::vector<std::string> help) {
  if (!wants(w) || reading_on()) return;
  Warning warning;
  warning.id = w;
  warning.name = warning_name(w);
  warning.file = source.name;
  warning.line = line;
  warning.column = column0 + 1;
  warning.message = message;
  const std::string_view text = line_of(source.text, line);
  if (!text.empty()) warning.excerpt = make_excerpt(text, column0);
  warning.help = std::move(help);
  warnings_->add(std::move(warning));
}

void Compilation::source_checks() {
  bool line_is_source = true, service_is_source = true;
  const int service_near_keys = service_opened_ ? near_keys_ : 0;
  const int line_near_keys = service_opened_ ? line_near_keys_ : near_keys_;
  if (line_opened_ && line_rows_ == 0) {
    line_is_source = !not_a_source(*sources_.line, false, line_near_keys > 0, line_header_);
  }
  if (service_opened_ && service_rows_ == 0) {
    service_is_source = !not_a_source(*sources_.service, true, service_near_keys > 0, service_header_.has_value());
  }
  if (line_opened_ && line_is_source) incomplete(*sources_.line);
  if (service_opened_ && service_is_source) {
    incomplete(*sources_.service);
    if (service_done_) missing_rows();
  }
}

bool Compilation::not_a_source(const SourceText& source, bool service, bool near_keys, bool header) {
  const bool empty = std::all_of(source.text.begin(), source.text.end(), [](char c) {
    return is_blank(c) || c == '\n';
  });
  const int others = empty ? 0 : rows_of(source.text, service ? language::Source::kLine : language::Source::kService);
  // A source of its kind with no row but a mistyped key, or only its section
  // header: the warnings of its keys and rows say what is wrong.
  if (!empty && others == 0 && (near_keys || header)) return false;

  // Its unknown keys say the same thing once per line: the one warning
  // below stands for them.
  auto drop_keys = [&](std::vector<Warning>& list) {
    std::erase_if(list, [&](const Warning& w) {
      return w.file == source.name &&
             (w.id == WarningName::kUnknownKey || w.id == WarningName::kDroppedRow);
    });
  };
  drop_keys(warnings_->list);
  if (read_on_ != nullptr) drop_keys(read_on_->warnings);

  const char* kind = service ? "service description" : "line description";
  const char* other = service ? "line description" : "service description";
  const std::string outcome =
      service ? "the compiled files hold a train with no data, speed 0 over the whole track and no station"
              : "the compiler finds no line in it";
  if (empty) {
    warn_in(WarningName::kNotASource, source, 1, 0, std::string("the ") + kind + " is empty; " + outcome);
  } else if (others > 0) {
    warn_in(WarningName::kNotASource, source, 1, 0,
            std::string("this file holds rows of a ") + other + ", not of a " + kind +
                ": the line and service descriptions look swapped",
            {"give the line description first and the service description second"});
  } else {
    const size_t lines = lines_of(source.text).size();
    warn_in(WarningName::kNotASource, source, 1, 0,
            std::string("no line of this file is a row of a ") + kind + " (" + std::to_string(lines) +
                (lines == 1 ? " line" : " lines") + ", none with a key the compiler takes); " + outcome);
  }
  return true;
}

void Compilation::incomplete(const SourceText& source) {
  // The same test of "whole" as the preview's hold on unfinished sources; an
  // empty file is not-a-source's to tell.
  const SourceEnd end = source_end(source.text);
  if (end.kind == SourceEnd::Kind::kWhole || end.kind == SourceEnd::Kind::kEmpty) return;
  std::string message = "the file ends without its \"[fine]\" line";
  if (end.kind == SourceEnd::Kind::kCutInRow) message += ", inside a row (its last line has no line end)";
  message += ": it may have been cut off, as by a save caught half-way";
  warn_in(WarningName::kIncomplete, source, end.line, static_cast<int>(end.column), message,
          {"end the file with a line \"[fine]\""});
}

void Compilation::missing_rows() {
  const SourceText& source = *sources_.service;
  // One warning for the rows a service lacks, each with what stands in its place.
  std::vector<std::pair<std::string, std::string>> missing;  // the row, what the files hold instead
  // Each row named by its key in the language's description.
  const auto named = [](const char* what, language::RowId id) {
    return std::string(what) + " row (\"" + std::string(language::row(id).key) + "\")";
  };
  if (!first_speed_cell_) missing.push_back({named("speed-limit", language::RowId::kSpeedLimit), "speed 0 over the whole track"});
  if (!seen_clock_) missing.push_back({named("clock", language::RowId::kClock), "a clock starting at 00:00:00"});
  if (!seen_braked_mass_) missing.push_back({named("braked-mass", language::RowId::kBrakedMass), "a braked mass of 0 %"});
  if (!seen_coaches_) missing.push_back({named("coaches", language::RowId::kCoaches), "a train of 0 coaches"});
  if (!seen_station_) missing.push_back({named("station", language::RowId::kStation), "no station (and so no timetable)"});
  if (!missing.empty()) {
    std::string rows, instead;
    for (size_t k = 0; k < missing.size(); ++k) {
      const char* joint = k == 0 ? "" : k + 1 == missing.size() ? " and " : ", ";
      rows += joint + std::string("no ") + missing[k].first;
      instead += joint + missing[k].second;
    }
    warn_in(WarningName::kMissingRow, source, service_header_ ? service_header_->line : 1,
            service_header_ ? service_header_->column : 0,
            "the service has " + rows + "; the compiled files hold " + instead);
  }
  if (first_speed_cell_ && *first_speed_cell_ > 0) {
    warn_in(WarningName::kMissingRow, source, first_speed_place_.line, first_speed_place_.column,
            "the first speed-limit row is at " + std::to_string(*first_speed_p_) +
                " m, and none is at 0 m: the track holds speed 0 from 0 m up to it",
            {"add a row \"" + std::string(language::row(language::RowId::kSpeedLimit).key) + ",  0,  SPEED\" before it"});
  }
}

}  // namespace compactor
