/*
 * Turns pen commands into closed contours made of node pairs. After Initialize, StartPath opens a
 * contour, LineTo and CurveTo append nodes to it from the current pen position, and EndPath closes
 * it and moves it to the finished list that GetContours copies from. The pen and the bounding box
 * belong to the generator, not to a path, so both carry over from one path to the next. Failures
 * come back as result codes, and running out of memory while a contour grows is turned into one as
 * well.
 */
#include "3d/geometry/text/contour.h"

#include <cmath>
#include <new>

namespace ruvi {

namespace {

// Tolerance per axis, in the units of the pen coordinates, for treating two points as one.
constexpr double kSamePoint = 0.0001;
constexpr double kFlatTangent = 0.000001;
constexpr uint32_t kInitialNodes = 5;
constexpr uint32_t kMaxSlots = 0x1FFFFFFF;

// The direction turned left and made unit in single precision; a zero direction gives a zero normal.
QLXPoint3d normalOf(double dx, double dy) {
  // A direction of (3, 4) becomes (-4, 3), has length 5 and gives (-0.8, 0.6, 0).
  const float x = float(-dy), y = float(dx);
  const float size = std::sqrt(x * x + y * y);
  if (size == 0) return {};
  return {double(x / size), double(y / size), 0};
}

}  // namespace

QLXRESULT CQLXContour::Initialize(uint32_t slots) {
  if (slots == 0) return qlx::kOutOfRange;
  if (initialised_) return qlx::kWrongState;
  if (slots > kMaxSlots) return qlx::kOutOfMemory;
  try {
    positions_.reserve(slots);
    normals_.reserve(slots);
  } catch (const std::bad_alloc&) {
    return qlx::kOutOfMemory;
  }
  // Set only after both reservations succeed, so a call that ran out of memory can be repeated.
  initialised_ = true;
  return qlx::kOk;
}

QLXRESULT CQLXContour::AddNode(const QLXPoint3d& position, const QLXPoint3d& normal, uint32_t* index) {
  if (!initialised_) return qlx::kNotInitialised;
  if (!index) return qlx::kNullPointer;
  if (positions_.size() >= kMaxSlots) return qlx::kOutOfMemory;
  try {
    positions_.push_back(position);
    normals_.push_back(normal);
  } catch (const std::bad_alloc&) {
    return qlx::kOutOfMemory;
  }
  *index = uint32_t(positions_.size() - 1);
  return qlx::kOk;
}

// The index is tested against the nodes added, not the slots reserved: after Initialize(5) and two
// AddNode calls, index 2 is out of range.
QLXRESULT CQLXContour::check(uint32_t index) const {
  if (!initialised_) return qlx::kNotInitialised;
  return index < positions_.size() ? qlx::kOk : qlx::kOutOfRange;
}

QLXRESULT CQLXContour::GetNode(uint32_t index, QLXPoint3d* position, QLXPoint3d* normal) const {
  if (const QLXRESULT checked = check(index); qlxFailed(checked)) return checked;
  if (!position || !normal) return qlx::kNullPointer;
  *position = positions_[index], *normal = normals_[index];
  return qlx::kOk;
}

// Works before Initialize too and then reports 0.
QLXRESULT CQLXContour::GetCount(uint32_t* out) const {
  if (!out) return qlx::kNullPointer;
  *out = count();
  return qlx::kOk;
}

QLXRESULT CQLXContour::GetPosition(uint32_t index, QLXPoint3d* out) const {
  if (const QLXRESULT checked = check(index); qlxFailed(checked)) return checked;
  if (!out) return qlx::kNullPointer;
  *out = positions_[index];
  return qlx::kOk;
}

QLXRESULT CQLXContour::GetNormal(uint32_t index, QLXPoint3d* out) const {
  if (const QLXRESULT checked = check(index); qlxFailed(checked)) return checked;
  if (!out) return qlx::kNullPointer;
  *out = normals_[index];
  return qlx::kOk;
}

// Changes this node alone. The other node of its segment and both normals stay as they were, so
// moving a shared corner takes several calls.
QLXRESULT CQLXContour::SetPosition(uint32_t index, const QLXPoint3d& position) {
  if (const QLXRESULT checked = check(index); qlxFailed(checked)) return checked;
  positions_[index] = position;
  return qlx::kOk;
}

QLXRESULT CQLXContour::SetNormal(uint32_t index, const QLXPoint3d& normal) {
  if (const QLXRESULT checked = check(index); qlxFailed(checked)) return checked;
  normals_[index] = normal;
  return qlx::kOk;
}

QLXRESULT CQLXContourGenerator::Initialize() {
  initialised_ = true;
  contours_.clear();
  return qlx::kOk;
}

QLXRESULT CQLXContourGenerator::GetContours(QLXContourList* destination) const {
  if (!initialised_) return qlx::kNotInitialised;
  if (!destination) return qlx::kNullPointer;
  destination->insert(destination->end(), contours_.begin(), contours_.end());
  return qlx::kOk;
}

QLXRESULT CQLXContourGenerator::StartPath() {
  if (!initialised_) return qlx::kNotInitialised;
  if (current_) {
    if (const QLXRESULT ended = EndPath(); qlxFailed(ended)) return ended;
  }
  current_ = makeRef<CQLXContour>();
  return current_->Initialize(kInitialNodes);
}

// Callers must have checked that a path is open. The box grows by nodes only, so control points of
// a curve that lie outside it do not count.
QLXRESULT CQLXContourGenerator::add(const QLXPoint3d& position, const QLXPoint3d& normal) {
  uint32_t index;
  if (const QLXRESULT added = current_->AddNode(position, normal, &index); qlxFailed(added)) return added;
  bounds_.minX = std::min(bounds_.minX, position.x), bounds_.minY = std::min(bounds_.minY, position.y);
  bounds_.maxX = std::max(bounds_.maxX, position.x), bounds_.maxY = std::max(bounds_.maxY, position.y);
  return qlx::kOk;
}

QLXRESULT CQLXContourGenerator::LineTo(double x, double y) {
  if (!initialised_) return qlx::kNotInitialised;
  if (!current_) return qlx::kFailed;
  // A skipped line leaves the pen where it was, so tiny steps add up instead of getting lost:
  // after two steps of 0.00006 along x, the second is 0.00012 from the pen and is stored.
  if (std::fabs(x - pen_.x) < kSamePoint && std::fabs(y - pen_.y) < kSamePoint) return qlx::kOk;
  const QLXPoint3d normal = normalOf(x - pen_.x, y - pen_.y);
  if (const QLXRESULT added = add(pen_, normal); qlxFailed(added)) return added;
  if (const QLXRESULT added = add({x, y, 0}, normal); qlxFailed(added)) return added;
  pen_ = {x, y, 0};
  return qlx::kOk;
}

QLXRESULT CQLXContourGenerator::MoveTo(double x, double y, bool) {
  if (!initialised_) return qlx::kNotInitialised;
  if (!current_) return qlx::kFailed;
  // Adds no node and does not end the path; the next segment simply starts here.
  pen_ = {x, y, 0};
  return qlx::kOk;
}

QLXRESULT CQLXContourGenerator::CurveTo(const QLXCurve& curve) {
  if (!initialised_) return qlx::kNotInitialised;
  if (!current_) return qlx::kFailed;
  if (curve.steps == 0) return qlx::kOutOfRange;
  const QLXPoint3d start = pen_;
  QLXRESULT result = qlx::kOk;
  // With equal ends and equal controls the curve runs out and back along one line and encloses
  // nothing, so no nodes are made, though the pen is still set.
  const bool closedLoop = std::fabs(start.x - curve.endX) < kSamePoint && std::fabs(start.y - curve.endY) < kSamePoint;
  const bool flatControls = std::fabs(curve.control1X - curve.control2X) < kSamePoint &&
                            std::fabs(curve.control1Y - curve.control2Y) < kSamePoint;
  if (!(closedLoop && flatControls)) {
    // Stands in where the tangent vanishes, as at t = 0 when the first control point equals the
    // start.
    const QLXPoint3d chord = normalOf(curve.endX - start.x, curve.endY - start.y);
    double t = 0;
    for (uint32_t i = 0; i <= curve.steps; ++i, t += 1.0 / curve.steps) {
      const double u = 1 - t;
      // Cubic Bezier weights for the point, then for its derivative. At t = 0.5 they are 0.125,
      // 0.375, 0.375, 0.125 and -0.75, -0.75, 0.75, 0.75.
      const double b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
      const double d0 = -3 * u * u, d1 = 3 * u * u - 6 * t * u, d2 = 6 * t * u - 3 * t * t, d3 = 3 * t * t;
      const QLXPoint3d point{b0 * start.x + b1 * curve.control1X + b2 * curve.control2X + b3 * curve.endX,
                             b0 * start.y + b1 * curve.control1Y + b2 * curve.control2Y + b3 * curve.endY, 0};
      const double tx = d0 * start.x + d1 * curve.control1X + d2 * curve.control2X + d3 * curve.endX;
      const double ty = d0 * start.y + d1 * curve.control1Y + d2 * curve.control2Y + d3 * curve.endY;
      const QLXPoint3d normal = std::fabs(tx) > kFlatTangent || std::fabs(ty) > kFlatTangent ? normalOf(tx, ty) : chord;
      result = add(point, normal);
      // An inner point ends one segment and starts the next, so it is stored twice: 4 steps give 5
      // points and 8 nodes. Unlike in LineTo, each node carries the normal at its own point, so
      // the two of a segment can differ.
      if (qlxSucceeded(result) && i > 0 && i < curve.steps) result = add(point, normal);
      if (qlxFailed(result)) break;
    }
  }
  pen_.x = curve.endX, pen_.y = curve.endY;
  return result;
}

QLXRESULT CQLXContourGenerator::EndPath() {
  if (!initialised_) return qlx::kNotInitialised;
  if (!current_) return qlx::kOk;
  // Taken out of current_ first, so no path is left open whichever way the method returns.
  const Ref<CQLXContour> contour = std::move(current_);
  current_ = nullptr;
  if (contour->count() == 0) return qlx::kOk;
  // A copy, because adding nodes below can reallocate the storage that a reference would point
  // into.
  const QLXPoint3d first = contour->position(0);
  if (std::fabs(pen_.x - first.x) > kSamePoint || std::fabs(pen_.y - first.y) > kSamePoint) {
    const QLXPoint3d normal = normalOf(first.x - pen_.x, first.y - pen_.y);
    // Put back for a moment because add writes to current_. If closing fails, the contour is not
    // kept.
    current_ = contour;
    QLXRESULT closed = add(pen_, normal);
    if (qlxSucceeded(closed)) closed = add(first, normal);
    current_ = nullptr;
    if (qlxFailed(closed)) return closed;
  }
  contours_.push_back(contour);
  return qlx::kOk;
}

// Before the first node the box is inverted, with its minimum above its maximum, so callers can
// tell it is empty.
QLXRESULT CQLXContourGenerator::GetBoundingBox(QLXBoundingBox2d* out) const {
  if (!initialised_) return qlx::kNotInitialised;
  if (!out) return qlx::kNullPointer;
  *out = bounds_;
  return qlx::kOk;
}

}  // namespace ruvi
