// A chained read through a node's live transform, `g.transform.position.x`, turn about with the same chain through a
// property list of property lists, the plain value that scripts chain through most, in one session: `vs_list` is
// the median of the rounds' ratios. A vector's component beside a property list's the same way.
#include <benchmark/benchmark.h>

#include <string>

#include "script_runs.h"

namespace ruvi {
namespace {

std::string reads(const std::string& from, const std::string& chain = ".transform.position.x") {
  return "global " + from + "\nrepeat with i = 1 to 100000\nx = " + from + chain + "\nend repeat\nput x";
}

void BM_NodeTransformPositionX(benchmark::State& state) {
  runScriptsTurnAbout(
      state,
      "global gNode, gList\nm = new(#quellarin3d)\ngNode = m.newGroup(\"g\")\ngNode.translate(3, 0, 0)\n"
      "gList = [#transform: [#position: [#x: 3.0]]]",
      reads("gNode"), reads("gList"), "vs_list");
}
BENCHMARK(BM_NodeTransformPositionX)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_VectorComponent(benchmark::State& state) {
  runScriptsTurnAbout(state, "global gVector, gList\ngVector = vector(3, 0, 0)\ngList = [#x: 3.0]",
                      reads("gVector", ".x"), reads("gList", ".x"), "vs_list");
}
BENCHMARK(BM_VectorComponent)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
