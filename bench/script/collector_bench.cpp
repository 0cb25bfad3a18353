// The collector's pause: one collection over a heap of a million lists that a global holds, with a thousand cycles
// among them that nothing holds. A script waits for the whole of it, so the pause is the collection's time.
#include <benchmark/benchmark.h>

#include "support/headless_player.h"

namespace ruvi {
namespace {

void collectorPause(benchmark::State& state) {
  AuthoringSession session;
  session.run(
      "global gHeap\ngHeap = []\nrepeat with i = 1 to 1000\n  row = []\n  repeat with j = 1 to 999\n"
      "    row.append([j])\n  end repeat\n  gHeap.append(row)\nend repeat");
  for (auto _ : state) {
    state.PauseTiming();
    session.run("repeat with i = 1 to 1000\n  a = [i]\n  b = [a]\n  a.append(b)\nend repeat");
    state.ResumeTiming();
    if (session.run("put sweep().free()") != "2000") state.SkipWithError("the cycles were not all freed");
  }
  state.counters["values"] = 1000 * 1000;
}
BENCHMARK(collectorPause)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
