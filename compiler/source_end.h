// Whether a source text looks finished: a whole source ends with the line
// "[fine]", and a save caught half-way does not (an empty file, a file cut
// in the middle of a row, a file cut between rows). One test, shared by every
// caller that must tell a finished source from one still being written.
// Depends on nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace compactor {

// Why `text` does not look like a whole source, as words that follow its
// name ("is empty", "ends inside a row, with no line end after its last
// field", "does not end with [fine]"); nothing when its last line holding
// more than blanks is "[fine]" (any case, blanks around it allowed).
std::optional<std::string> unfinished_source(std::string_view text);

}  // namespace compactor
