#include "platform/base/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace ruvi {
namespace {

std::atomic<bool> stepped = false;
std::atomic<uint64_t> steppedTime = 0;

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
  } else {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
  }
}

SteppedClock::SteppedClock() : wasStepped_(stepped.exchange(true)) {
  if (!wasStepped_) steppedTime = 0;
  origin_ = steppedTime;
}

SteppedClock::~SteppedClock() { stepped = wasStepped_; }

// The time that readings and waits took within a tick stays in it; a turn that took longer, as a script that waits
// for the clock does, has the next one come on the tick after it ended, as a display's would.
void SteppedClock::advanceTicks(uint64_t count) { steppedTime = origin_ + microsecondsOf(ticksPassed() + count); }

uint64_t SteppedClock::ticksPassed() const { return (steppedTime - origin_) * kTicksPerSecond / 1'000'000; }

}  // namespace ruvi
