#include "platform/base/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace ruvi {
namespace {

std::atomic<bool> stepped = false;
std::atomic<uint64_t> steppedTime = 0;
std::atomic<uint64_t> steppedWaits = 0;  // the part of the time that waits took

uint64_t microsecondsOf(uint64_t ticks) { return (ticks * 1'000'000 + kTicksPerSecond - 1) / kTicksPerSecond; }

}  // namespace

uint64_t time_Microseconds() {
  using namespace std::chrono;
  if (stepped) return steppedTime++;
  static const auto start = steady_clock::now();
  return duration_cast<microseconds>(steady_clock::now() - start).count();
}

bool time_IsStepped() { return stepped; }

void time_Wait(uint64_t microseconds) {
  if (stepped) {
    steppedTime += microseconds;
    steppedWaits += microseconds;
  } else {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
  }
}

SteppedClock::SteppedClock() : waitedBefore_(steppedWaits), wasStepped_(stepped.exchange(true)) {
  if (!wasStepped_) steppedTime = 0;
}

SteppedClock::~SteppedClock() { stepped = wasStepped_; }

void SteppedClock::advanceTicks(uint64_t count) {
  steppedTime += microsecondsOf(ticks_ + count) - microsecondsOf(ticks_);
  ticks_ += count;
}

uint64_t SteppedClock::ticksPassed() const {
  return ticks_ + (steppedWaits - waitedBefore_) * kTicksPerSecond / 1'000'000;
}

}  // namespace ruvi
