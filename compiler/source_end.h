// Whether a source text looks finished: a whole source ends with the line
// "[fine]", and a save caught half-way does not (an empty file, a file cut
// in the middle of a row, a file cut between rows). One test, shared by every
// caller that must tell a finished source from one still being written: the
// preview's hold on unfinished sources and the compiler's `incomplete`
// warning. Depends on nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace compactor {

// How a source text ends, and where its last line holding more than blanks
// (spaces, tabs, carriage returns) stands.
struct SourceEnd {
  enum class Kind {
    kWhole,     // that line is "[fine]" (any case, blanks around it allowed)
    kEmpty,     // no line holds more than blanks
    kCutInRow,  // that line is some other text, with no line end after it
    kNoFine,    // that line is some other text, ended by a line end
  };
  Kind kind = Kind::kEmpty;
  int line = 0;       // its 1-based number (lines end at "\n"); 0 when empty
  size_t column = 0;  // the byte column of its first character other than a blank
};

SourceEnd source_end(std::string_view text);

// Why `text` does not look like a whole source, as words that follow its
// name ("is empty", "ends inside a row, with no line end after its last
// field", "does not end with [fine]"); nothing when its last line holding
// more than blanks is "[fine]" (any case, blanks around it allowed).
std::optional<std::string> unfinished_source(std::string_view text);

}  // namespace compactor
