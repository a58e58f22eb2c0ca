// libFuzzer target: takes the input as the byte stream an editor sends the
// language server (header blocks, bodies, anything between) and serves it
// to the end, with no file on disk. Whatever comes, the server answers and
// goes on; a crash, a hang or undefined behaviour is a finding.
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lsp/server.h"
#include "lsp/stdio.h"

namespace {

class NoDisk : public compactor::lsp::Disk {
 public:
  std::optional<std::string> read(const std::string&) override { return std::nullopt; }
  std::vector<std::string> list(const std::string&) override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  NoDisk disk;
  compactor::lsp::serve(in, out, disk);
  return 0;
}
