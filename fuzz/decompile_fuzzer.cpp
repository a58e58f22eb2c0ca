// libFuzzer target: takes the input as a compiled scenario (table file, track
// file, path file if bytes are left; see fuzz/round_trip.h), decompiles what
// decodes and compiles the sources back: the bytes must come back the same
// exactly when the proof lists no difference. Crashes, reading outside the
// input and undefined behaviour are caught by the sanitizers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> broken = compactor::fuzz::decompile_round_trip(input);
  if (!broken.empty()) {
    for (const std::string& b : broken) std::fprintf(stderr, "decompile round trip broken: %s\n", b.c_str());
    std::abort();
  }
  return 0;
}
