/*
 * Compares and normalises scene graph vectors with one shared tolerance, leaving w out of both.
 */
#include "3d/base/vector.h"

namespace ruvi {

namespace {
constexpr float kTolerance = 1e-4f;
}

bool QLXSGVector::operator==(const QLXSGVector& other) const {
  return std::fabs(x - other.x) <= kTolerance && std::fabs(y - other.y) <= kTolerance &&
         std::fabs(z - other.z) <= kTolerance;
}

void QLXSGVector::normalize() {
  const float size = length();
  if (size < kTolerance) {
    x = y = z = 0;
    return;
  }
  x /= size, y /= size, z /= size;
}

QLXSGVector QLXSGVector::unit() const {
  QLXSGVector copy = *this;
  // Lengths above 0 but below the tolerance still come back as (0, 0, 0), through `normalize`.
  if (copy.length() > 0) copy.normalize();
  return copy;
}

}  // namespace ruvi
