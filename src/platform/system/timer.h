// Timers on the main loop. They read the engine's clock and fire on the main thread, between ticks.
#pragma once

#include <cstdint>
#include <functional>

namespace ruvi {

// Repeats until it is destroyed, which its own action may do. Periods that were missed are not made up.
class Timer {
 public:
  Timer(uint32_t periodMilliseconds, std::function<void()> action);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

 private:
  uint64_t id_;
};

// Runs the action once, at the next turn of the main loop. May be called from any thread.
void time_PostToMainLoop(std::function<void()> action);

// One turn: runs what was posted and the timers that are due.
void time_RunTimers();

}  // namespace ruvi
