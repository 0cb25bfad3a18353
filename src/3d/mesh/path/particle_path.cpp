/*
 * Keeps a list of points with the lengths of the segments between them, and turns a fraction of
 * the total length into a position. Evaluate needs a successful SetPoints with at least one point;
 * it walks the stored lengths to find the segment, then blends two points or, in smooth mode,
 * four.
 */
#include "3d/mesh/path/particle_path.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "3d/mesh/support/allocation.h"

namespace ruvi {

QLXRESULT QLXParticlePath::SetPoints(uint32_t count, const QLXVector3* points) {
  if (count == 0) {
    points_.clear();
    lengths_.clear();
    return qlx::kOk;
  }
  if (!points) return qlx::kNullPointer;
  if (count > kMaxPoints) return qlx::kOutOfMemory;
  const bool made = qlxAllocated([&] {
    points_.assign(points, points + count);
    lengths_.resize(count - 1);
  });
  // Both vectors are emptied together, since Evaluate relies on one length fewer than points.
  if (!made) {
    points_.clear();
    lengths_.clear();
    return qlx::kOutOfMemory;
  }
  for (uint32_t i = 0; i + 1 < count; ++i) lengths_[i] = (points_[i + 1] - points_[i]).length();
  return qlx::kOk;
}

QLXRESULT QLXParticlePath::Evaluate(float t, QLXVector3* out) const {
  if (!out) return qlx::kNullPointer;
  if (points_.empty()) return qlx::kNotInitialised;
  const uint32_t n = uint32_t(points_.size());
  if (n == 1) {
    *out = points_[0];
    return qlx::kOk;
  }
  t = std::clamp(t, 0.0f, 1.0f);
  // u: the point's place counted in segments, the integer part naming the segment it lies on.
  float u = float(n - 1);
  // At t = 1 the search is skipped, so the last point comes out exactly, without rounding.
  if (t < 1) {
    const float total = std::accumulate(lengths_.begin(), lengths_.end(), 0.0f);
    // For lengths 2 and 6 and t = 0.5, wanted is 4: the loop passes segment 0, and u = 1 + (4 - 2)
    // / 6 = 1.33.
    const float wanted = t * total;
    float before = 0;
    uint32_t segment = 0;
    while (segment + 1 < n - 1 && before + lengths_[segment] < wanted) before += lengths_[segment++];
    u = float(segment) + (lengths_[segment] > 0 ? (wanted - before) / lengths_[segment] : 0);
  }
  const uint32_t i = std::min(uint32_t(u), n - 1);
  const float s = u - float(i);
  if (mode_ != kSmooth) {
    *out = i + 1 < n ? QLXVector3::lerp(points_[i], points_[i + 1], s) : points_[i];
    return qlx::kOk;
  }
  // Adding n first keeps the unsigned index from wrapping below zero: with n = 4, point 0 has
  // point 3 before it.
  const QLXVector3& p0 = points_[(i + n - 1) % n];
  const QLXVector3& p1 = points_[i];
  const QLXVector3& p2 = points_[(i + 1) % n];
  const QLXVector3& p3 = points_[(i + 2) % n];
  const float s2 = s * s, s3 = s2 * s;
  *out = p0 * ((-s3 + 2 * s2 - s) / 2) + p1 * ((3 * s3 - 5 * s2 + 2) / 2) + p2 * ((-3 * s3 + 4 * s2 + s) / 2) +
         p3 * ((s3 - s2) / 2);
  return qlx::kOk;
}

}  // namespace ruvi
