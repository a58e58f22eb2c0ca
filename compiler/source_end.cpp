/*
 * Decides how a source text ends by walking its lines backwards to the last one holding more than
 * blanks, then judging that line alone. The line is "[fine]" in any case, other text with a line
 * end after it, or other text cut before one. unfinished_source turns that class into the words
 * printed after a file's name.
 */
#include "compiler/source_end.h"

#include <algorithm>

#include "compiler/text_match.h"

namespace compactor {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

SourceEnd source_end(std::string_view text) {
  // The lines, from the last one that holds more than blanks.
  size_t end = text.size();
  bool after_line_end = false;  // a line end follows that last line
  for (;;) {
    // Empty text, or a line end found at offset 0, leaves no earlier "\n" to look for, and end - 1
    // would wrap.
    const size_t start = end == 0 ? std::string_view::npos : text.rfind('\n', end - 1);
    const size_t from = start == std::string_view::npos ? 0 : start + 1;
    std::string_view line = text.substr(from, end - from);
    size_t first = 0;
    while (first < line.size() && blank(line[first])) ++first;
    if (first < line.size()) {
      line.remove_prefix(first);
      while (blank(line.back())) line.remove_suffix(1);
      SourceEnd out;
      out.line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(from), '\n'));
      out.column = first;
      out.kind = lower_ascii(line) == "[fine]" ? SourceEnd::Kind::kWhole
                 : after_line_end              ? SourceEnd::Kind::kNoFine
                                               : SourceEnd::Kind::kCutInRow;
      return out;
    }
    if (start == std::string_view::npos) return {};
    end = start;
    // From here on, a line end follows the line examined, so text found later is kNoFine, not cut;
    // a final "x\r" stays cut in a row, as "\r" is only a blank.
    after_line_end = true;
  }
}

std::optional<std::string> unfinished_source(std::string_view text) {
  switch (source_end(text).kind) {
    case SourceEnd::Kind::kWhole: return std::nullopt;
    case SourceEnd::Kind::kEmpty: return "is empty";
    case SourceEnd::Kind::kCutInRow: return "ends inside a row, with no line end after its last field";
    case SourceEnd::Kind::kNoFine: return "does not end with [fine]";
  }
  return std::nullopt;
}

}  // namespace compactor
