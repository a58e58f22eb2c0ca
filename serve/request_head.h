// How the preview's server tells, from the bytes a client has sent so far,
// whether a request's head (its request line and header fields, up to the
// blank line) has arrived whole, may still come, or is already too large to
// be let in; and the short answers it sends a client it turns away before
// any handler sees it. Pure: takes bytes, returns data.
// Depends on nothing of the project.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace compactor::serve {

// The most bytes a request's head may take, its request line included
// (up to 8 KiB of address and 16 KiB of header fields, with room for the line
// ends); a head that has not ended by then is refused with 431.
inline constexpr size_t kMostHeadBytes = 26 * 1024;

struct HeadScan {
  enum class Kind {
    kPartial,   // may still come: wait for more
    kWhole,     // ended: `end` is the offset just past its blank line
    kTooLarge,  // kMostHeadBytes arrived and no blank line among them
  };
  Kind kind = Kind::kPartial;
  size_t end = 0;
};

// Looks at the bytes received so far on a connection. Only a CRLF CRLF ends
// a head, as the request parser behind it reads it; bytes after the end (a
// body, a second request) are left to that parser.
HeadScan scan_head(std::string_view received);

// A whole answer with `status` (408, 431 or 503) and a one-line text, that
// closes the connection. Carries the headers every answer of the server
// carries.
std::string refusal(int status);

}  // namespace compactor::serve
