/*
 * Measures spans of milliseconds with numbered stopwatches that share one clock: a start stamps
 * it, a stop turns the stamp into a kept time, and a query reads a running or a finished span.
 */
#include "3d/scene/core/performance_timer.h"

#include <utility>

#include "platform/base/clock.h"

namespace ruvi {

CQLXPerformanceTimer::CQLXPerformanceTimer(QLXMillisecondClock clock)
    : clock_(clock ? std::move(clock) : QLXMillisecondClock(time_Milliseconds)) {}

QLXRESULT CQLXPerformanceTimer::StartTimer(uint32_t id) {
  if (id >= kTimers) return qlx::kOutOfRange;
  watches_[id].running = true;
  watches_[id].start = clock_();
  return qlx::kOk;
}

QLXRESULT CQLXPerformanceTimer::StopTimer(uint32_t id) {
  if (id >= kTimers) return qlx::kOutOfRange;
  Stopwatch& watch = watches_[id];
  if (watch.running) {
    watch.stop = clock_();
    watch.elapsed = between(watch.stop, watch.start);
    watch.running = false;
  } else {
    // A stop with no start since the last one clears the kept time: started at 100 and stopped at
    // 130 gives 30, a second stop gives 0.
    watch.elapsed = 0;
  }
  return qlx::kOk;
}

QLXRESULT CQLXPerformanceTimer::GetElapsed(uint32_t id, uint32_t* milliseconds) {
  if (id >= kTimers) return qlx::kOutOfRange;
  if (!milliseconds) return qlx::kNullPointer;
  Stopwatch& watch = watches_[id];
  if (watch.running) {
    watch.stop = clock_();
    *milliseconds = between(watch.stop, watch.start);
  } else {
    *milliseconds = watch.elapsed;
  }
  return qlx::kOk;
}

}  // namespace ruvi
