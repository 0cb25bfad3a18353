// A chained read through a node's live transform, `g.transform.position.x`, against the same chain through a
// property list of property lists, the plain value that scripts chain through most.
#include <benchmark/benchmark.h>

#include <string>

#include "script_runs.h"

namespace ruvi {
namespace {

constexpr const char* kReads = "global t\nrepeat with i = 1 to 100000\nx = t.transform.position.x\nend repeat\nput x";

void BM_NodeTransformPositionX(benchmark::State& state) {
  runScriptFrames(state, "global t\nm = new(#quellarin3d)\ng = m.newGroup(\"g\")\ng.translate(3, 0, 0)\nt = g", kReads,
                  100000);
}
BENCHMARK(BM_NodeTransformPositionX)->Unit(benchmark::kMillisecond);

void BM_PropertyListPositionX(benchmark::State& state) {
  runScriptFrames(state, "global t\nt = [#transform: [#position: [#x: 3.0]]]", kReads, 100000);
}
BENCHMARK(BM_PropertyListPositionX)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
