// What the benchmarks of 3D scripts share: a session made ready once, then one script timed an iteration.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "peer_timing.h"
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

// `ours` and `other` in one session that `setUp` made ready, timed turn about: `counter` is the median of the rounds'
// ratios.
inline void runScriptsTurnAbout(benchmark::State& state, const std::string& setUp, const std::string& ours,
                                const std::string& other, const std::string& counter) {
  AuthoringSession session;
  session.run(setUp);
  AlternateTiming timing(state);
  for (auto _ : state) timing.time([&] { session.run(ours); }, [&] { session.run(other); });
  timing.report(counter);
}

}  // namespace ruvi
