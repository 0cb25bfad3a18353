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
  // Moves the clock on to the start of the count'th tick after the one that it reads.
  void advanceTicks(uint64_t count = 1);
  // The whole ticks that have passed since it began, however they passed: by advancing it, by waits on it, or by
  // readings of it, such as a script's loop that waits for the ticks to reach some value.
  uint64_t ticksPassed() const;

 private:
  uint64_t origin_ = 0;
  bool wasStepped_;
};

}  // namespace ruvi
