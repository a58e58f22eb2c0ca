#include "compiler/source_end.h"

#include "compiler/text_match.h"

namespace compactor {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && (blank(line.front()) || line.front() == '\r')) line.remove_prefix(1);
  while (!line.empty() && (blank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

std::optional<std::string> unfinished_source(std::string_view text) {
  // The lines, from the last one that holds more than blanks.
  size_t end = text.size();
  bool after_line_end = false;  // a line end follows that last line
  for (;;) {
    const size_t start = end == 0 ? std::string_view::npos : text.rfind('\n', end - 1);
    const size_t from = start == std::string_view::npos ? 0 : start + 1;
    const std::string_view line = trimmed(text.substr(from, end - from));
    if (!line.empty()) {
      if (lower_ascii(line) == "[fine]") return std::nullopt;
      if (!after_line_end) return "ends inside a row, with no line end after its last field";
      return "does not end with [fine]";
    }
    if (start == std::string_view::npos) return "is empty";
    end = start;
    after_line_end = true;
  }
}

}  // namespace compactor
