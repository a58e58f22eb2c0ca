/*
 * Reads and writes the stream's framing with stateless functions: content_length takes a header
 * block apart line by line, nests_deeper_than screens a body before any JSON parser sees it,
 * find_content_length finds where a stream out of step can resume, and frame writes a body with
 * its header.
 */
#include "lsp/framing.h"

#include <cctype>

namespace compactor::lsp {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Trailing CR is dropped too, so lines split at LF out of CR LF text compare cleanly.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<size_t> content_length(std::string_view header_block) {
  std::optional<size_t> length;
  size_t start = 0;
  while (start < header_block.size()) {
    size_t end = header_block.find('\n', start);
    if (end == std::string_view::npos) end = header_block.size();
    const std::string_view line = trim(header_block.substr(start, end - start));
    start = end + 1;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      // Blank lines, the final empty one included, are skipped; any other line without a colon
      // refuses the whole block.
      if (line.empty()) continue;
      return std::nullopt;  // not a header field
    }
    if (lower(trim(line.substr(0, colon))) != "content-length") continue;
    // A second Content-Length refuses the block even when both values agree.
    if (length) return std::nullopt;
    const std::string_view value = trim(line.substr(colon + 1));
    // At most 12 digits keeps the value below 10^12; a sign or any other non-digit refuses it.
    if (value.empty() || value.size() > 12) return std::nullopt;
    size_t n = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<size_t>(c - '0');
    }
    length = n;
  }
  return length;
}

// A backslash inside a string skips the next byte, so an escaped quote does not end it; closers at
// depth 0 are ignored. With limit 1, "[[1]]" returns true at its second '['.
bool nests_deeper_than(std::string_view body, size_t limit) {
  size_t depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

size_t find_content_length(std::string_view line) {
  static constexpr std::string_view kName = "content-length";
  if (line.size() < kName.size()) return std::string_view::npos;
  for (size_t i = 0; i + kName.size() <= line.size(); ++i) {
    size_t k = 0;
    while (k < kName.size() &&
           std::tolower(static_cast<unsigned char>(line[i + k])) == static_cast<unsigned char>(kName[k])) {
      ++k;
    }
    if (k == kName.size()) return i;
  }
  return std::string_view::npos;
}

// The length counts bytes: "{}" gives "Content-Length: 2\r\n\r\n{}".
std::string frame(std::string_view body) {
  std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out += body;
  return out;
}

}  // namespace compactor::lsp
