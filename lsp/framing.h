// The language server's framing: each message is a header block
// ("Content-Length: N", other header fields allowed, CR LF after each line
// and an empty line) followed by N bytes of JSON. Pure functions; the stdio
// loop (lsp/stdio.h) reads and writes through them. Depends on nothing else.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace compactor::lsp {

// The largest body taken; a longer one is refused and skipped.
inline constexpr size_t kLargestBody = size_t{64} << 20;

// The largest header line and header block taken; past them the block is
// refused and the stream skipped to the next "Content-Length".
inline constexpr size_t kLargestHeaderLine = 8 << 10;
inline constexpr size_t kLargestHeaderBlock = 64 << 10;

// The deepest nesting of arrays and objects a body may have; a deeper one is
// refused before it is parsed, so nothing recursive ever meets it.
inline constexpr size_t kDeepestNesting = 256;

// Whether arrays and objects in `body` nest deeper than `limit`: a scan of
// the bytes that skips strings, linear in the size.
bool nests_deeper_than(std::string_view body, size_t limit);

// The start of "Content-Length" (in any case) in `line`, or npos: where a
// stream out of step picks up its next message.
size_t find_content_length(std::string_view line);

// The body length a header block names (the block without its final empty
// line), or nothing when it names none, names it twice or names a bad value.
std::optional<size_t> content_length(std::string_view header_block);

// One message with its header.
std::string frame(std::string_view body);

}  // namespace compactor::lsp
