#include "driver/decompile_proof.h"

#include "model/file_names.h"
#include "pipeline/compile.h"

namespace compactor {

Sources decompiled_sources(const Names& names, const decompile::DecompiledSources& sources) {
  Sources s;
  s.line = SourceText{file_names::line_source(names), decompile::render(sources.line)};
  s.service = SourceText{file_names::service_source(names), decompile::render(sources.service)};
  return s;
}

std::vector<inspect::Difference> prove_decompiled(const inspect::ScenarioFiles& input, const Names& names,
                                                  const decompile::DecompiledSources& sources) {
  // Asks for a path only when the input has one, so the diff never reports a path the input
  // lacked.
  const int32_t j = input.path ? 1 : 0;
  CompiledScenario compiled = compile_scenario(j, names, decompiled_sources(names, sources));
  inspect::ScenarioFiles back;
  // After a fatal compile, `back` stays empty and every input file shows as a difference.
  if (!compiled.fatal) {
    back.track = std::move(compiled.scenario.track);
    back.table = compiled.scenario.table;
    if (j != 0) back.path = std::move(compiled.scenario.path);
  }
  return inspect::diff_scenarios(input, back);
}

}  // namespace compactor
