// How the 3D benchmarks time their work beside a peer that does the same in the same run: ours is the iteration's
// time, and the ratio of the two totals is reported as a counter.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace ruvi {

// The seconds `work` takes on the steady clock.
template <class Work>
double secondsFor(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class PeerTiming {
 public:
  explicit PeerTiming(benchmark::State& state) : state_(state) {}

  // Runs our work and then the peer's once each.
  template <class Ours, class Peer>
  void time(Ours&& ours, Peer&& peer) {
    const double mine = secondsFor(ours);
    peer_ += secondsFor(peer);
    ours_ += mine;
    state_.SetIterationTime(mine);
  }
  // Our total over the peer's, as the counter `name`.
  void report(const std::string& name) const { state_.counters[name] = ours_ / peer_; }
  double ours() const { return ours_; }

 private:
  benchmark::State& state_;
  double ours_ = 0, peer_ = 0;
};

}  // namespace ruvi
