// The compile driver (memorizza_percorso): resets the table, compiles the
// sources, runs the block pass and the reserved-field check, stamps the
// competition codes and writes the compiled files into a directory.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "model/scenario.h"

namespace compactor {

struct CompileRun {
  Scenario scenario;
  std::vector<Diagnostic> diagnostics;  // every fault, in the order found
  CompileReport report;
  std::vector<std::string> written;  // file names, in the order written
  // Set when the run stopped before writing: "1250", "1251" or a reason.
  std::optional<std::string> fatal;
  std::optional<int> fatal_number;  // 1250 or 1251
  bool held = false;  // the write gate kept the compiled files from being written
};

// Called once the compiler is done with the sources, before anything is
// written: the built-in run deletes the sources the compiler consumed.
using SourceCleanup = std::function<void(const CompileReport&)>;

// Asked once the compile is done and before anything is written (with the
// warnings already in their sink): false writes nothing, and the run is held.
using WriteGate = std::function<bool(const CompileRun&)>;

// Runs the whole compile into `dir`. File errors while writing throw FileError
// (the earlier compiled files stay as they were).
// When `warnings` is given, the compiler's warnings go there (the model and
// the files are the same either way).
CompileRun memorizza_percorso(int32_t j, const Names& names, const Sources& sources,
                              const std::string& dir, const SourceCleanup& cleanup = {},
                              WarningSink* warnings = nullptr, const WriteGate& gate = {});

// Writes the compiled files of `s` into `dir`, made first when missing (the
// path file only when its keep-path flag is set), all or nothing: each to a
// temporary first, then all put in place together; appends their names to
// `written` once they are. Throws FileError, leaving the earlier files as
// they were.
void write_compiled_files(const Scenario& s, const std::string& dir,
                          std::vector<std::string>& written);

}  // namespace compactor
