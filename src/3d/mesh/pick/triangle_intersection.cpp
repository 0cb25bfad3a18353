/*
 * Answers whether a ray hits a triangle and whether two triangles meet. The ray test solves for
 * the hit weights and the ray parameter together, and divides only once a hit is certain. The
 * triangle test first tries to separate the pair by the plane of either one, then sends coplanar
 * pairs to a 2D overlap test. The remaining pairs are compared by the intervals they cut from the
 * line where their planes cross. Nothing is kept between calls.
 */
#include "3d/mesh/pick/triangle_intersection.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ruvi {

namespace {

constexpr float kEpsilon = 1e-6f;

// Signed distances of a triangle's vertices to a plane, with those very near it taken as on it.
struct PlaneDistances {
  float d[3];
  bool coplanar() const { return d[0] == 0 && d[1] == 0 && d[2] == 0; }
  bool oneSide() const { return (d[0] > 0 && d[1] > 0 && d[2] > 0) || (d[0] < 0 && d[1] < 0 && d[2] < 0); }
};

// The normal is not of unit length, so the distances are scaled by its length; later steps use
// just their signs and ratios, which the scale leaves alone.
PlaneDistances distancesTo(const QLXVector3& normal, const QLXVector3& onPlane, const QLXVector3 (&t)[3]) {
  PlaneDistances out;
  const float offset = normal.dot(onPlane);
  for (int k = 0; k < 3; ++k) {
    out.d[k] = normal.dot(t[k]) - offset;
    // Snapping to exactly 0 is what lets coplanar() and interval() compare with == 0.
    if (std::fabs(out.d[k]) < kEpsilon) out.d[k] = 0;
  }
  return out;
}

// Where the triangle crosses the other's plane along the projection axis, from the vertex that lies alone on one
// side; false when the triangle lies in the plane.
bool interval(const float (&p)[3], const float (&d)[3], float& from, float& to) {
  // Each crossing is interpolated along an edge leaving the lone vertex. For p = {0, 4, 4} and d =
  // {1, -1, -3} vertex 0 is alone: the crossings are 0 + 4 * 1 / 2 = 2 and 0 + 4 * 1 / 4 = 1,
  // sorted below to 1..2.
  auto from0 = [&](int alone, int b, int c) {
    from = p[alone] + (p[b] - p[alone]) * d[alone] / (d[alone] - d[b]);
    to = p[alone] + (p[c] - p[alone]) * d[alone] / (d[alone] - d[c]);
  };
  // Callers must have ruled out oneSide() first: then the lone vertex's distance differs from the
  // other two in every branch, and from0 never divides by zero.
  if (d[0] * d[1] > 0)
    from0(2, 0, 1);
  else if (d[0] * d[2] > 0)
    from0(1, 0, 2);
  else if (d[1] * d[2] > 0 || d[0] != 0)
    from0(0, 1, 2);
  else if (d[1] != 0)
    from0(1, 0, 2);
  else if (d[2] != 0)
    from0(2, 0, 1);
  else
    return false;
  if (from > to) std::swap(from, to);
  return true;
}

struct Point2 {
  float x, y;
};

// Twice the signed area of abc: positive when c lies left of a to b, 0 when the three are in line.
float orient(Point2 a, Point2 b, Point2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// A bounding-box check, which proves that p is on the segment only when orient has already given
// 0.
bool within(Point2 a, Point2 b, Point2 p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

bool segmentsMeet(Point2 p1, Point2 p2, Point2 q1, Point2 q2) {
  const float o1 = orient(p1, p2, q1), o2 = orient(p1, p2, q2), o3 = orient(q1, q2, p1), o4 = orient(q1, q2, p2);
  if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return true;
  return (o1 == 0 && within(p1, p2, q1)) || (o2 == 0 && within(p1, p2, q2)) || (o3 == 0 && within(q1, q2, p1)) ||
         (o4 == 0 && within(q1, q2, p2));
}

bool inside(Point2 p, const Point2 (&t)[3]) {
  const float a = orient(t[0], t[1], p), b = orient(t[1], t[2], p), c = orient(t[2], t[0], p);
  // Either sign is accepted because the projection may reverse the winding.
  return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

// Triangles in one plane: projected onto the coordinate plane that the normal stands most upright on, they meet
// when an edge of one crosses an edge of the other or one lies inside the other.
bool overlapInPlane(const QLXVector3& normal, const QLXVector3 (&a)[3], const QLXVector3 (&b)[3]) {
  const float nx = std::fabs(normal.x), ny = std::fabs(normal.y), nz = std::fabs(normal.z);
  auto project = [&](const QLXVector3& v) -> Point2 {
    // Dropping the axis of the largest normal component keeps the projected triangles from
    // collapsing into lines.
    if (nx > ny && nx > nz) return {v.y, v.z};
    if (ny > nz) return {v.x, v.z};
    return {v.x, v.y};
  };
  const Point2 pa[3] = {project(a[0]), project(a[1]), project(a[2])};
  const Point2 pb[3] = {project(b[0]), project(b[1]), project(b[2])};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (segmentsMeet(pa[i], pa[(i + 1) % 3], pb[j], pb[(j + 1) % 3])) return true;
  // With no edges meeting, one triangle is wholly inside or wholly outside the other, so testing a
  // single corner of each is enough.
  return inside(pa[0], pb) || inside(pb[0], pa);
}

}  // namespace

bool IntersectRayTriangle(const QLXVector3& origin, const QLXVector3& direction, const QLXVector3& v0,
                          const QLXVector3& v1, const QLXVector3& v2, QLXRayHitParameters& hit) {
  const QLXVector3 e1 = v1 - v0, e2 = v2 - v0;
  const QLXVector3 p = direction.cross(e2);
  const float det = e1.dot(p);
  // The determinant is minus the direction dotted with the normal, so back faces come out
  // negative. Written negated, the test also turns away NaN.
  if (!(det >= kEpsilon)) return false;
  const QLXVector3 t = origin - v0;
  // Until the end u, v and along are all scaled by det, hence the comparisons with det instead of
  // 1. For corners (0,0,0), (1,0,0), (0,1,0) and a ray from (0.25,0.25,1) along (0,0,-1), det is
  // 1, u and v are 0.25 and along is 1.
  const float u = t.dot(p);
  if (u < 0 || u > det) return false;
  const QLXVector3 q = t.cross(e1);
  const float v = direction.dot(q);
  if (v < 0 || u + v > det) return false;
  const float along = e2.dot(q);
  if (along < 0) return false;
  const float inverse = 1 / det;
  hit = {u * inverse, v * inverse, along * inverse};
  return true;
}

bool IntersectTriangles(const QLXVector3 (&a)[3], const QLXVector3 (&b)[3]) {
  const QLXVector3 n1 = (a[1] - a[0]).cross(a[2] - a[0]);
  const PlaneDistances db = distancesTo(n1, a[0], b);
  if (db.oneSide()) return false;
  const QLXVector3 n2 = (b[1] - b[0]).cross(b[2] - b[0]);
  const PlaneDistances da = distancesTo(n2, b[0], a);
  if (da.oneSide()) return false;
  // The longer normal picks the projection, as a triangle of almost no area gives no dependable
  // direction.
  if (db.coplanar() || da.coplanar()) return overlapInPlane(n1.lengthSquared() >= n2.lengthSquared() ? n1 : n2, a, b);

  const QLXVector3 line = n1.cross(n2);
  const float lx = std::fabs(line.x), ly = std::fabs(line.y), lz = std::fabs(line.z);
  auto along = [&](const QLXVector3& v) {
    // Reading the coordinate on the line's largest axis keeps the order of points along the line,
    // which is all the interval comparison needs.
    if (lz > lx && lz > ly) return v.z;
    return ly > lx ? v.y : v.x;
  };
  const float pa[3] = {along(a[0]), along(a[1]), along(a[2])};
  const float pb[3] = {along(b[0]), along(b[1]), along(b[2])};
  float a0, a1, b0, b1;
  if (!interval(pa, da.d, a0, a1) || !interval(pb, db.d, b0, b1)) return true;
  // Intervals that just touch count as meeting: 1..2 and 2..5 overlap.
  return !(a1 < b0 || b1 < a0);
}

}  // namespace ruvi
