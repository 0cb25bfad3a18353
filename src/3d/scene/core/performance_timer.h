// 128 stopwatches over the world's millisecond clock, for measuring the engine's own work.
#pragma once

#include <array>
#include <cstdint>

#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/scene/core/services.h"

namespace ruvi {

class QLXPerformanceTimer : virtual public QLXUnknown {
 public:
  static constexpr uint32_t kTimers = 128;
  // Ids at or beyond kTimers are refused with 0x80000006.
  virtual QLXRESULT StartTimer(uint32_t id) = 0;
  virtual QLXRESULT StopTimer(uint32_t id) = 0;
  // The time so far of a running stopwatch, which keeps running; else the time it last measured.
  virtual QLXRESULT GetElapsed(uint32_t id, uint32_t* milliseconds) = 0;
};

class CQLXPerformanceTimer final : public QLXPerformanceTimer {
 public:
  explicit CQLXPerformanceTimer(QLXMillisecondClock clock = {});

  QLXRESULT StartTimer(uint32_t id) override;
  QLXRESULT StopTimer(uint32_t id) override;
  QLXRESULT GetElapsed(uint32_t id, uint32_t* milliseconds) override;

 private:
  struct Stopwatch {
    uint32_t elapsed = 0, start = 0, stop = 0;
    bool running = false;
  };
  static uint32_t between(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

  QLXMillisecondClock clock_;
  std::array<Stopwatch, kTimers> watches_{};
};

}  // namespace ruvi
