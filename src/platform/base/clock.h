// The engine's monotonic clock. It follows the system's, or is stepped by hand so that a run repeats exactly.
#pragma once

#include <cstdint>

namespace ruvi {

inline constexpr int kTicksPerSecond = 60;

// Time since the clock started. A stepped clock moves one microsecond at each reading, so that a busy wait ends.
uint64_t time_Microseconds();
inline uint32_t time_Milliseconds() { return static_cast<uint32_t>(time_Microseconds() / 1000); }
inline uint32_t time_Ticks() { return static_cast<uint32_t>(time_Microseconds() * kTicksPerSecond / 1'000'000); }

bool time_IsStepped();

// Lets time pass: the real clock sleeps, and a stepped one jumps ahead.
void time_Wait(uint64_t microseconds);

// While one exists the clock is stepped, starting from zero.
class SteppedClock {
 public:
  SteppedClock();
  ~SteppedClock();
  SteppedClock(const SteppedClock&) = delete;
  SteppedClock& operator=(const SteppedClock&) = delete;

  void advanceMilliseconds(uint64_t count) { time_Wait(count * 1000); }
  void advanceTicks(uint64_t count = 1);
  // The ticks that it was advanced by, and those that waited on it took, such as a script's wait for a transition.
  uint64_t ticksPassed() const;

 private:
  uint64_t ticks_ = 0;
  uint64_t waitedBefore_;
  bool wasStepped_;
};

}  // namespace ruvi
