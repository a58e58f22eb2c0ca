// The proof of a decompile: the written sources compiled in memory and the
// result compared with the compiled files they came from, field by field,
// as `diff` compares. No file is touched. Part of driver/.
#pragma once

#include <vector>

#include "compiler/compiler.h"
#include "decompile/decompile.h"
#include "inspect/diff.h"
#include "model/scenario.h"

namespace compactor {

// Every difference between `input` and what `sources` compile to under
// `names` (with a path exactly when `input` has one); empty when every byte
// agrees. A compile that writes no file gives a difference for each file.
std::vector<inspect::Difference> prove_decompiled(const inspect::ScenarioFiles& input, const Names& names,
                                                  const decompile::DecompiledSources& sources);

// The sources as the compiler reads them (CR LF line ends), named as the
// files they are written to.
Sources decompiled_sources(const Names& names, const decompile::DecompiledSources& sources);

}  // namespace compactor
