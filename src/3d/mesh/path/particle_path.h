// A path through points in 3D, evaluated at a fraction of its length: along straight segments, or along a smooth
// curve through the points that closes on itself. Particles follow it.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/vector.h"

namespace ruvi {

class QLXParticlePath {
 public:
  static constexpr uint32_t kStraight = 0;
  static constexpr uint32_t kSmooth = 1;  // a Catmull-Rom curve whose neighbours wrap around
  static constexpr uint32_t kMaxPoints = 0x15555555;

  // Copies the points; none empties the path. kNullPointer for missing points, kOutOfMemory for too many.
  QLXRESULT SetPoints(uint32_t count, const QLXVector3* points);
  void SetMode(uint32_t mode) { mode_ = mode; }
  uint32_t GetMode() const { return mode_; }
  uint32_t GetNumPoints() const { return uint32_t(points_.size()); }

  // The point at fraction t (clamped to 0..1) of the path's length; kNotInitialised for an empty path.
  QLXRESULT Evaluate(float t, QLXVector3* out) const;

 private:
  std::vector<QLXVector3> points_;
  std::vector<float> lengths_;  // of each segment
  uint32_t mode_ = kStraight;
};

}  // namespace ruvi
