// A chained read through a node's live transform, `g.transform.position.x`, against the same chain through a
// property list of property lists, the plain value that scripts chain through most.
#include <benchmark/benchmark.h>

#include <string>

#include "support/headless_player.h"

namespace ruvi {
namespace {

void BM_NodeTransformPositionX(benchmark::State& state) {
  AuthoringSession session;
  const std::string setup = "global t\nm = new(#quellarin3d)\ng = m.newGroup(\"g\")\ng.translate(3, 0, 0)\nt = g";
  session.run(setup);
  const std::string reads =
      std::string("global t\n") + "repeat with i = 1 to 100000\nx = t.transform.position.x\n" + "end repeat\nput x";
  for (auto _ : state) benchmark::DoNotOptimize(session.run(reads));
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_NodeTransformPositionX)->Unit(benchmark::kMillisecond);

void BM_PropertyListPositionX(benchmark::State& state) {
  AuthoringSession session;
  session.run("global t\nt = [#transform: [#position: [#x: 3.0]]]");
  const std::string reads =
      std::string("global t\n") + "repeat with i = 1 to 100000\nx = t.transform.position.x\n" + "end repeat\nput x";
  for (auto _ : state) benchmark::DoNotOptimize(session.run(reads));
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_PropertyListPositionX)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
