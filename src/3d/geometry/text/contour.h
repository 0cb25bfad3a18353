// Closed contours of a glyph, and the generator that builds them from pen commands. A contour is a list of straight
// segments in the glyph plane, stored as pairs of nodes (start and end) that both carry the segment's in-plane
// normal: the direction of travel turned left. Curves are flattened into a fixed number of steps.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/geometry/text/glyph_commands.h"

namespace ruvi {

struct QLXPoint3d {
  double x = 0, y = 0, z = 0;
  friend bool operator==(const QLXPoint3d&, const QLXPoint3d&) = default;
};

class CQLXContour final : public QLXUnknown {
 public:
  // Makes room for that many nodes; 0 is kOutOfRange, a second call kWrongState.
  QLXRESULT Initialize(uint32_t slots);
  QLXRESULT AddNode(const QLXPoint3d& position, const QLXPoint3d& normal, uint32_t* index);
  QLXRESULT GetNode(uint32_t index, QLXPoint3d* position, QLXPoint3d* normal) const;
  QLXRESULT GetCount(uint32_t* out) const;
  QLXRESULT GetPosition(uint32_t index, QLXPoint3d* out) const;
  QLXRESULT GetNormal(uint32_t index, QLXPoint3d* out) const;
  QLXRESULT SetPosition(uint32_t index, const QLXPoint3d& position);
  QLXRESULT SetNormal(uint32_t index, const QLXPoint3d& normal);

  uint32_t count() const { return uint32_t(positions_.size()); }
  const QLXPoint3d& position(uint32_t i) const { return positions_[i]; }
  const QLXPoint3d& normal(uint32_t i) const { return normals_[i]; }

 private:
  QLXRESULT check(uint32_t index) const;

  bool initialised_ = false;
  std::vector<QLXPoint3d> positions_, normals_;
};

using QLXContourList = std::vector<Ref<CQLXContour>>;

struct QLXBoundingBox2d {
  double minX = std::numeric_limits<double>::max(), minY = std::numeric_limits<double>::max();
  double maxX = -std::numeric_limits<double>::max(), maxY = -std::numeric_limits<double>::max();
};

class CQLXContourGenerator final : public QLXUnknown {
 public:
  QLXRESULT Initialize();
  // Appends the finished contours, in order, to the list.
  QLXRESULT GetContours(QLXContourList* destination) const;
  // Ends an open path first.
  QLXRESULT StartPath();
  QLXRESULT LineTo(double x, double y);
  // Moves the pen; the flag is carried by the recorded commands only.
  QLXRESULT MoveTo(double x, double y, bool flag);
  QLXRESULT CurveTo(const QLXCurve& curve);
  // Closes the open path back to its first node and keeps it, unless it has no nodes.
  QLXRESULT EndPath();
  QLXRESULT GetBoundingBox(QLXBoundingBox2d* out) const;

 private:
  QLXRESULT add(const QLXPoint3d& position, const QLXPoint3d& normal);

  bool initialised_ = false;
  QLXContourList contours_;
  Ref<CQLXContour> current_;
  QLXPoint3d pen_;
  QLXBoundingBox2d bounds_;
};

}  // namespace ruvi
