// A wait that is tested, never slept through. Times are readings of the millisecond clock, and may wrap.
#pragma once

#include <cstdint>

namespace ruvi {

// Speeds multiply durations, in 1/256.
constexpr uint16_t kNormalSpeed = 256;

class DeadlineTimer {
 public:
  void start(uint32_t now, uint32_t duration, uint16_t speed = kNormalSpeed) {
    start_ = now;
    duration_ = static_cast<uint32_t>(uint64_t{duration} * speed / kNormalSpeed);
    expired_ = false;
  }

  // 0 once it has expired.
  uint32_t remaining(uint32_t now) {
    expired_ = expired_ || now - start_ >= duration_;
    return expired_ ? 0 : deadline() - now;
  }

  uint32_t startTime() const { return start_; }
  uint32_t deadline() const { return start_ + duration_; }

 private:
  bool expired_ = false;
  uint32_t start_ = 0;
  uint32_t duration_ = 0;
};

}  // namespace ruvi
