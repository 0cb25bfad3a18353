// How benchmarks time their work beside a peer that does the same in the same run: ours is the iteration's time, and
// the ratio of the two totals, or the median of the ratios of rounds, is reported as a counter.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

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

// Two pieces of work, ours and the one it is held to (a peer, or a smaller case of the same work), timed turn about
// for as many rounds as the benchmark has iterations, the first of the two alternating from round to round. The two
// of a round run moments apart, so a busy spell of a shared machine falls on both alike, or tips that one round's
// ratio, and the median of the rounds' ratios leaves such rounds out.
class AlternateTiming {
 public:
  explicit AlternateTiming(benchmark::State& state) : state_(state) {}

  template <class Ours, class Other>
  void time(Ours&& ours, Other&& other) {
    double mine = 0, theirs = 0;
    if (ours_.size() % 2 == 0) {
      mine = secondsFor(ours);
      theirs = secondsFor(other);
    } else {
      theirs = secondsFor(other);
      mine = secondsFor(ours);
    }
    ours_.push_back(mine);
    other_.push_back(theirs);
    state_.SetIterationTime(mine);
  }
  // The median of the rounds' ratios, ours over the other's, as the counter `name`, and the median seconds of each
  // as `median` and `other_median`.
  void report(const std::string& name) const {
    if (ours_.empty()) return;
    std::vector<double> ratios;
    for (size_t i = 0; i < ours_.size(); ++i) ratios.push_back(ours_[i] / other_[i]);
    state_.counters[name] = median(ratios);
    state_.counters["median"] = median(ours_);
    state_.counters["other_median"] = median(other_);
  }

 private:
  static double median(std::vector<double> values) {
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
  }

  benchmark::State& state_;
  std::vector<double> ours_, other_;
};

}  // namespace ruvi
