/*
 * Converts between the UTF-8 text an editor holds and the Windows-1252 bytes of the source files,
 * counts columns in the UTF-16 units the protocol uses, and maps file URIs to paths and back. The
 * column and encoding functions share one rule for malformed input: a byte that does not start a
 * complete, well-formed UTF-8 sequence is taken as a single character.
 */
#include "lsp/text.h"

#include <algorithm>

#include "documents/windows1252.h"
#include "format/format.h"

namespace compactor::lsp {
namespace {

// The length of the UTF-8 sequence starting with byte b, or 1 when b cannot start one.
size_t sequence_length(unsigned char b) {
  // Continuation bytes and lead bytes of 0xF8 and above fall through to 1.
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 1;
}

// Checks only that the sequence fits in the line and that its following bytes are continuation
// bytes.
bool well_formed(std::string_view line, size_t at, size_t n) {
  if (at + n > line.size()) return false;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(line[at + k]) & 0xC0) != 0x80) return false;
  }
  return true;
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A four-byte sequence is a surrogate pair, two units. For "aé" (61 C3 A9), byte column 3 gives 2.
// A column inside a sequence counts that whole character, and each byte past the end counts one
// unit, so column 5 gives 4.
int utf16_column(std::string_view line, size_t byte_column) {
  int units = 0;
  size_t i = 0;
  while (i < line.size() && i < byte_column) {
    size_t n = sequence_length(static_cast<unsigned char>(line[i]));
    if (!well_formed(line, i, n)) n = 1;
    units += n == 4 ? 2 : 1;
    i += n;
  }
  if (byte_column > line.size()) units += static_cast<int>(byte_column - line.size());
  return units;
}

// Stops at the first character start where the units reach the target, so a target inside a
// surrogate pair lands after the pair. The result never exceeds the line's size.
size_t byte_column(std::string_view line, int utf16) {
  int units = 0;
  size_t i = 0;
  while (i < line.size() && units < utf16) {
    size_t n = sequence_length(static_cast<unsigned char>(line[i]));
    if (!well_formed(line, i, n)) n = 1;
    units += n == 4 ? 2 : 1;
    i += n;
  }
  return i;
}

std::string as_document_text(std::string_view bytes) { return windows1252_to_utf8(bytes); }

std::string source_bytes(std::string_view text) {
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // Pure ASCII is the same in both encodings and is returned unconverted.
  if (ascii) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t n = sequence_length(static_cast<unsigned char>(text[i]));
    if (n == 1 || !well_formed(text, i, n)) {
      out += text[i++];
      continue;
    }
    try {
      // Each well-formed sequence is converted on its own, so one unmappable character becomes a
      // single "?" without affecting its neighbours.
      out += to_windows1252(std::u8string_view(reinterpret_cast<const char8_t*>(text.data() + i), n));
    } catch (const EncodingError&) {
      out += '?';
    }
    i += n;
  }
  return out;
}

std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> out;
  for (const format::SourceLine& l : format::split_lines(text)) out.push_back(l.text);
  return out;
}

std::optional<std::string> uri_to_path(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  std::string_view rest = uri.substr(kScheme.size());
  // An authority ("localhost" or empty) before the path.
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  rest = rest.substr(slash);
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // Decodes only when two hex digits follow, so a trailing "%4" is kept as written; "b%20c"
    // gives "b c".
    if (rest[i] == '%' && i + 2 < rest.size() + 0 && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
      path += static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  // "/C:/x" is a Windows path.
  if (path.size() >= 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
  return path;
}

std::string path_to_uri(std::string_view path) {
  static const char* digits = "0123456789ABCDEF";
  std::string uri = "file://";
  if (!path.empty() && path[0] != '/') uri += '/';
  for (char c : path) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~' || c == ':';
    if (c == '\\') {
      uri += '/';
    } else if (plain) {
      uri += c;
    } else {
      // Every other byte, including each byte of a multibyte character, becomes two uppercase hex
      // digits: a space gives "%20".
      uri += '%';
      uri += digits[u >> 4];
      uri += digits[u & 15];
    }
  }
  return uri;
}

std::string parent_folder(std::string_view path) {
  // Both separators count. A bare name gives ".", and "/a.txt" gives "/".
  const size_t cut = path.find_last_of("/\\");
  if (cut == std::string_view::npos) return ".";
  if (cut == 0) return "/";
  return std::string(path.substr(0, cut));
}

std::string file_name(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

}  // namespace compactor::lsp
