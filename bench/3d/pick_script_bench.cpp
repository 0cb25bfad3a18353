// A script's `modelsUnderRay` among 1,000 box models in a lattice of ten by ten by ten, cast down one column so
// that ten of them are met and the rest must be turned away.
#include <benchmark/benchmark.h>

#include <string>

#include "support/headless_player.h"

namespace ruvi {
namespace {

constexpr const char* kLattice =
    "global gWorld\n"
    "gWorld = new(#quellarin3d)\n"
    "r = gWorld.newModelResource(\"box\", #box)\n"
    "repeat with i = 0 to 999\n"
    "  b = gWorld.newModel(\"b\" & i, r)\n"
    "  b.transform.position = vector((i mod 10) * 100, ((i / 10) mod 10) * 100, (i / 100) * 100)\n"
    "end repeat";

void BM_ModelsUnderRay(benchmark::State& state) {
  AuthoringSession session;
  session.run(kLattice);
  if (session.run("global gWorld\nput gWorld.modelsUnderRay(vector(0, 0, 2000), vector(0, 0, -1)).count") != "10") {
    state.SkipWithError("the ray does not meet its column");
    return;
  }
  const std::string casts =
      "global gWorld\nrepeat with i = 1 to 10\n"
      "  hits = gWorld.modelsUnderRay(vector(0, 0, 2000), vector(0, 0, -1))\n"
      "end repeat\nput hits.count";
  for (auto _ : state) benchmark::DoNotOptimize(session.run(casts));
  state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_ModelsUnderRay)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
