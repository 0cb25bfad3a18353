/*
 * Decides for one triangle whether to split, keep or fold it, first against the four side planes
 * of the view, then by weighing a curvature term against a threshold that grows with distance.
 * SetCamera has to run before Evaluate, as the eye, the axes and the planes come from it, while
 * the tolerance and field-of-view setters derive the threshold. Evaluate takes normals from
 * normalOf and the two error terms from errorOf, which also caches the curvature in the triangle
 * and normalises its vertex normals in place.
 */
#include "3d/geometry/subdivision/screen_metric.h"

#include <cmath>

namespace ruvi {

namespace {

constexpr double kMargin = 0.95;
constexpr float kFacingAway = -0.2f, kFarAway = -0.5f, kParentShare = 0.9f;

// v turned by `angle` radians about the unit axis k.
QLXVector3 rotated(const QLXVector3& v, float angle, const QLXVector3& k) {
  const float c = std::cos(angle), s = std::sin(angle);
  return v * c + k.cross(v) * s + k * (k.dot(v) * (1 - c));
}

}  // namespace

void QLXScreenSpaceMetric::computeThreshold() {
  // With a factor of 0.0001 and 30 degrees this gives 4e-8 / 0.0718, about 5.57e-7. A zero tangent
  // is replaced by 1 to keep the division finite.
  float tangent = std::tan(fieldOfView_ * 0.5f);
  if (tangent == 0) tangent = 1;
  threshold_ = 4 * toleranceFactor_ * toleranceFactor_ / (tangent * tangent);
}

float QLXScreenSpaceMetric::GetTolerance() const { return toleranceFactor_ == 0 ? 1 : 0.1f / toleranceFactor_; }

// The factor is the reciprocal, so a larger tolerance lowers the threshold and splits more: 400
// gives 0.00025, 100 gives 0.001. Zero acts like 1.
void QLXScreenSpaceMetric::SetTolerance(float tolerance) {
  toleranceFactor_ = tolerance == 0 ? 0.1f : 0.1f / tolerance;
  computeThreshold();
}

void QLXScreenSpaceMetric::SetFieldOfView(float degrees) {
  fieldOfView_ = degrees * kDegrees;
  SetTolerance(GetTolerance());
}

void QLXScreenSpaceMetric::SetBounds(const QLXVector3& a, const QLXVector3& b) {
  diagonal_ = (a - b).length();
  if (diagonal_ == 0) diagonal_ = 500;
  centre_ = (a + b) * 0.5f;
  SetTolerance(GetTolerance());
}

void QLXScreenSpaceMetric::SetCamera(float aspect, float fieldOfView, const QLXVector3& right, const QLXVector3& up,
                                     const QLXVector3& forward, const QLXVector3& eye) {
  if (!cameraLocked_) {
    right_ = right.normalized(), up_ = up.normalized(), forward_ = forward.normalized();
    eye_ = eye;
  }
  const float h = fieldOfView * kDegrees * 0.5f;
  // The planes pass through the eye and their normals point inwards. For right, up and forward
  // along x, y and z they lean towards -z, so the visible side lies against forward_.
  planeNormal_[0] = -rotated(up_, h, right_);
  planeNormal_[1] = -rotated(-up_, -h, right_);
  planeNormal_[2] = -rotated(right_, -h * aspect, up_);
  planeNormal_[3] = -rotated(-right_, h * aspect, up_);
  for (int i = 0; i < 4; ++i) planeDistance_[i] = planeNormal_[i].dot(eye_);
  fieldOfView_ = fieldOfView * kDegrees;
}

bool QLXScreenSpaceMetric::normalOf(const QLXTQTTriangle& t, QLXVector3& out) {
  const QLXVector3 p0 = t.vertex[0]->position, p1 = t.vertex[1]->position, p2 = t.vertex[2]->position;
  const QLXVector3 n = (p0 - p1).cross(p2 - p1);
  if (n.lengthSquared() == 0) return false;
  out = t.orientation == 0 ? -n.normalized() : n.normalized();
  return true;
}

bool QLXScreenSpaceMetric::errorOf(QLXTQTTriangle& t, const QLXVector3& n, float& a, float& b) {
  QLXVector3 p[3];
  for (int i = 0; i < 3; ++i) p[i] = t.vertex[i]->position;
  const QLXVector3 centroid = (p[0] + p[1] + p[2]) * (1.0f / 3);
  // A negative curvature means not yet computed. Each corner adds its distance from the centroid
  // times the tangent of the angle between its normal and n; at 45 degrees that is the distance
  // itself. Corners whose normal points away from n add nothing.
  if (t.curvature < 0) {
    float sum = 0;
    for (int i = 0; i < 3; ++i) {
      QLXVector3& normal = t.vertex[i]->normal;
      normal = normal.normalized();
      const float along = normal.dot(n);
      if (along > 0) sum += ((p[i] - centroid).length() / along) * normal.cross(n).length();
    }
    t.curvature = sum / 3;
  }
  const QLXVector3 d = centroid - eye_;
  const float distance = d.lengthSquared();
  for (uint32_t k = 0; k < 3; ++k) {
    // An edge on the open border of the base mesh is judged by its squared length instead of the
    // curvature; the first one found settles the terms.
    if (t.base && !t.base->neighbor[k] && qlxTqtOnBaseEdge(t.address, k)) {
      const float length = (p[(k + 1) % 3] - p[(k + 2) % 3]).lengthSquared();
      a = length / diagonal_;
      b = distance * threshold_;
      return true;
    }
  }
  const float along = d.dot(n);
  // The bracket is the squared distance times the squared sine of the viewing angle, so a triangle
  // seen straight on has no error and one seen at its silhouette has the most.
  a = (distance - along * along) * t.curvature;
  b = distance * distance * threshold_;
  return true;
}

QLXRESULT QLXScreenSpaceMetric::Evaluate(QLXTQTTriangle* t, uint32_t* decision) {
  if (!t || !decision) return qlx::kNullPointer;
  if (!t->vertex[0] || !t->vertex[1] || !t->vertex[2]) return qlx::kNullPointer;
  uint32_t margins[3] = {0, 0, 0};
  for (int plane = 0; plane < 4; ++plane) {
    uint32_t inside = 0;
    for (int v = 0; v < 3; ++v) {
      const float along = planeNormal_[plane].dot(t->vertex[v]->position);
      if (along < planeDistance_[plane]) continue;
      ++inside;
      if (double(along) * kMargin >= double(planeDistance_[plane])) ++margins[v];
    }
    // One plane with all three corners outside is enough to fold; a corner exactly on the plane
    // counts as inside.
    if (inside == 0) {
      *decision = tqt::kCollapse;
      return qlx::kOk;
    }
  }
  QLXVector3 n;
  if (!normalOf(*t, n)) {
    *decision = tqt::kKeep;
    return qlx::kOk;
  }
  const float facing = forward_.dot(n);
  uint32_t tentative = tqt::kSubdivide;
  // Turned away, a triangle is never split; turned further away, it folds if its parent is turned
  // away too.
  if (facing < kFacingAway) {
    tentative = tqt::kKeep;
    if (facing < kFarAway && t->parent) {
      QLXVector3 parentNormal;
      if (!normalOf(*t->parent, parentNormal)) {
        *decision = tqt::kKeep;
        return qlx::kOk;
      }
      if (forward_.dot(parentNormal) < kFacingAway) {
        *decision = tqt::kCollapse;
        return qlx::kOk;
      }
    }
  }
  float a = 0, b = 0;
  errorOf(*t, n, a, b);
  uint32_t result = tqt::kKeep;
  // Folding needs both a clear margin and a parent that would not split again. With b at 10, an a
  // of 9.5 keeps the triangle, while 8 folds it if the parent's own terms allow, which stops it
  // from alternating near the limit.
  if (b <= a) {
    result = tentative;
  } else if (a < kParentShare * b && t->parent) {
    QLXVector3 parentNormal;
    float pa = 0, pb = 0;
    if (normalOf(*t->parent, parentNormal) && errorOf(*t->parent, parentNormal, pa, pb) && pa < pb) {
      result = tqt::kCollapse;
    }
  }
  // Splitting needs at least one corner that passes the tighter test on all four planes.
  if (result == tqt::kSubdivide && margins[0] < 4 && margins[1] < 4 && margins[2] < 4) result = tqt::kKeep;
  *decision = result;
  return qlx::kOk;
}

}  // namespace ruvi
