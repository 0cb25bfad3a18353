// What the benchmarks of 3D scripts share: a session made ready once, then one script timed an iteration.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "support/headless_player.h"

namespace ruvi {

// Runs `frame` in the session once an iteration; each run counts `items`.
inline void timeScript(benchmark::State& state, AuthoringSession& session, const std::string& frame, int64_t items) {
  for (auto _ : state) benchmark::DoNotOptimize(session.run(frame));
  state.SetItemsProcessed(state.iterations() * items);
}

// The same in a new session that `setUp` made ready.
inline void runScriptFrames(benchmark::State& state, const std::string& setUp, const std::string& frame,
                            int64_t items) {
  AuthoringSession session;
  session.run(setUp);
  timeScript(state, session, frame, items);
}

}  // namespace ruvi
