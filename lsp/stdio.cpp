#include "lsp/stdio.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "lsp/framing.h"
#include "lsp/server.h"

namespace compactor::lsp {
namespace {

namespace fs = std::filesystem;

// The largest file looked at when pairing.
constexpr std::uintmax_t kLargestFile = std::uintmax_t{64} << 20;

class FileDisk : public Disk {
 public:
  std::optional<std::string> read(const std::string& path) override {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kLargestFile || ec) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> list(const std::string& folder) override {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code kind;
      if (it->is_regular_file(kind)) names.push_back(it->path().filename().string());
    }
    return names;
  }
};

void send(std::ostream& out, const json& message) {
  out << frame(message.dump(-1, ' ', false, json::error_handler_t::replace));
  out.flush();
}

// Reads one line up to '\n' (dropped, and a '\r' before it), keeping at most
// `largest` bytes: false at the end of the input, `cut` when the line was
// longer (its rest is read and dropped, never held).
bool read_line(std::istream& in, std::string& line, size_t largest, bool& cut) {
  line.clear();
  cut = false;
  std::streambuf* buffer = in.rdbuf();
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      return !line.empty() || cut;
    }
    if (c == '\n') break;
    if (line.size() < largest) line.push_back(static_cast<char>(c));
    else cut = true;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

json parse_error(const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", -32700}, {"message", message}}}};
}

}  // namespace

int serve(std::istream& in, std::ostream& out) {
  FileDisk disk;
  return serve(in, out, disk);
}

int serve(std::istream& in, std::ostream& out, Disk& disk) {
  Server server(disk);
  std::string line;
  // After a bad header block the stream is out of step: lines are skipped up
  // to the next one naming a Content-Length, which starts the next block.
  bool out_of_step = false;
  for (;;) {
    // The header block, up to its empty line.
    std::string header;
    bool any = false;
    bool too_large = false;
    for (;;) {
      bool cut = false;
      if (!read_line(in, line, kLargestHeaderLine, cut)) return server.exit_status();
      if (out_of_step) {
        const size_t at = cut ? std::string::npos : find_content_length(line);
        if (at == std::string::npos) continue;
        line.erase(0, at);
        out_of_step = false;
      }
      if (line.empty() && !cut) {
        if (any) break;
        continue;  // blank lines between messages
      }
      any = true;
      if (cut || header.size() + line.size() + 1 > kLargestHeaderBlock) too_large = true;
      else header += line + "\n";
    }
    const std::optional<size_t> length = too_large ? std::nullopt : content_length(header);
    if (!length) {
      send(out, parse_error(too_large ? "a header larger than the server takes"
                                      : "a header without a valid Content-Length"));
      out_of_step = true;
      continue;
    }
    if (*length > kLargestBody) {
      // Answered at once, then the body is read past.
      send(out, {{"jsonrpc", "2.0"}, {"id", nullptr},
                 {"error", {{"code", -32600}, {"message", "a message longer than the server takes"}}}});
      in.ignore(static_cast<std::streamsize>(*length));
      continue;
    }
    std::string body(*length, '\0');
    in.read(body.data(), static_cast<std::streamsize>(*length));
    if (static_cast<size_t>(in.gcount()) != *length) return server.exit_status();
    for (const json& reply : server.handle_body(body)) send(out, reply);
    if (server.exit_requested()) return server.exit_status();
  }
}

int serve_stdio() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::ios::sync_with_stdio(false);
  return serve(std::cin, std::cout);
}

}  // namespace compactor::lsp
