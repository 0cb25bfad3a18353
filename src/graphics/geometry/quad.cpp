#include "graphics/geometry/quad.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ruvi {
namespace {

constexpr double kIntMin = std::numeric_limits<int32_t>::min();
constexpr double kIntMax = std::numeric_limits<int32_t>::max();
// Moves an integer point off the edges that run through it, to the same side for all of them.
constexpr double kEdgeNudge = 1e-9;
// A smaller coefficient counts as zero.
constexpr double kNegligible = 1e-5;
// A point nearer an edge than this many pixels lies on it.
constexpr double kOnEdge = 1e-6;

int32_t truncated(double value) {
  return std::isnan(value) ? 0 : static_cast<int32_t>(std::clamp(value, kIntMin, kIntMax));
}

GfxPointD operator-(GfxPointD a, GfxPointD b) { return {a.x - b.x, a.y - b.y}; }
double cross(GfxPointD a, GfxPointD b) { return a.x * b.y - a.y * b.x; }
GfxPointD cornerBefore(const GfxQuad& quad, size_t i) { return quad[(i + quad.size() - 1) % quad.size()]; }

bool liesOnEdge(GfxPointD point, GfxPointD from, GfxPointD to) {
  const GfxPointD edge = to - from;
  if (std::abs(cross(edge, point - from)) > kOnEdge * std::hypot(edge.x, edge.y)) return false;
  return point.x >= std::min(from.x, to.x) - kOnEdge && point.x <= std::max(from.x, to.x) + kOnEdge &&
         point.y >= std::min(from.y, to.y) - kOnEdge && point.y <= std::max(from.y, to.y) + kOnEdge;
}

bool edgesCross(GfxPointD p1, GfxPointD p2, GfxPointD p3, GfxPointD p4) {
  const auto overlap = [](double a1, double a2, double b1, double b2) {
    return std::max(a1, a2) >= std::min(b1, b2) && std::max(b1, b2) >= std::min(a1, a2);
  };
  if (!overlap(p1.x, p2.x, p3.x, p4.x) || !overlap(p1.y, p2.y, p3.y, p4.y)) return false;
  const double denominator = cross(p3 - p4, p2 - p1);
  const auto isOnEdge = [=](double n) { return n >= std::min(0.0, denominator) && n <= std::max(0.0, denominator); };
  return isOnEdge(cross(p1 - p3, p3 - p4)) && isOnEdge(cross(p2 - p1, p1 - p3));
}

// point(u, v) = origin + u * alongU + v * alongV + u * v * twist.
struct Bilinear {
  explicit Bilinear(const GfxQuad& q)
      : origin(q[0]), alongU(q[1] - q[0]), alongV(q[3] - q[0]), twist((q[2] - q[3]) - alongU) {}
  GfxPointD origin, alongU, alongV, twist;
};

bool isUnit(double t) { return t >= 0 && t <= 1; }

// The root of a t^2 + b t + c that lies in 0..1, or else the nearer to it.
double unitRoot(double a, double b, double c) {
  if (std::abs(a) <= kNegligible) return b == 0 ? 0 : -c / b;
  const double root = std::sqrt(std::max(b * b - 4 * a * c, 0.0));
  const double first = (-b + root) / (2 * a);
  const double second = (-b - root) / (2 * a);
  return isUnit(first) || std::abs(first - 0.5) <= std::abs(second - 0.5) ? first : second;
}

// Solves offset = t * along + s * (other + t * twist) for t.
double solveAlong(GfxPointD offset, GfxPointD along, GfxPointD other, GfxPointD twist) {
  return unitRoot(cross(along, twist), cross(along, other) - cross(offset, twist), -cross(offset, other));
}

}  // namespace

GfxQuad geo_QuadFromRect(const GfxRect& rect) {
  const GfxRectD r{double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)};
  return {{{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}}};
}

GfxRectD geo_QuadBounds(const GfxQuad& quad) {
  GfxRectD b{kIntMax, kIntMax, kIntMin, kIntMin};
  for (const auto [x, y] : quad)
    b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
  return b;
}

GfxRect geo_QuadBoundsRect(const GfxQuad& quad) {
  const GfxRectD b = geo_QuadBounds(quad);
  return {truncated(std::floor(b.left)), truncated(std::floor(b.top)), truncated(std::ceil(b.right)),
          truncated(std::ceil(b.bottom))};
}

void geo_OffsetQuad(GfxQuad& quad, double dx, double dy) {
  for (GfxPointD& corner : quad) corner = {corner.x + dx, corner.y + dy};
}

void geo_MapQuad(GfxQuad& quad, const GfxRect& from, const GfxRect& to) {
  const auto map = [](double c, double fromStart, double fromEnd, double toStart, double toEnd) {
    if (fromEnd == fromStart) return toStart + (c - fromStart);
    return toStart + (c - fromStart) * (toEnd - toStart) / (fromEnd - fromStart);
  };
  for (GfxPointD& corner : quad) {
    corner = {map(corner.x, from.left, from.right, to.left, to.right),
              map(corner.y, from.top, from.bottom, to.top, to.bottom)};
  }
}

bool geo_PointInQuadD(const GfxQuad& quad, GfxPointD point) {
  bool inside = false;
  for (size_t i = 0; i < quad.size(); ++i) {
    const GfxPointD a = quad[i];
    const GfxPointD b = cornerBefore(quad, i);
    if ((point.y <= a.y) == (point.y <= b.y)) continue;
    const bool onOneSide = (a.x >= point.x) == (b.x >= point.x);
    const double crossing = onOneSide ? a.x : a.x - (a.y - point.y) * (b.x - a.x) / (b.y - a.y);
    inside ^= crossing >= point.x;
  }
  return inside;
}

bool geo_PointInQuad(const GfxQuad& quad, GfxPoint point) {
  return geo_PointInQuadD(quad, {point.x + kEdgeNudge, point.y + kEdgeNudge});
}

// Edges count as inside, as a rectangle's do when one lies within another, so that a quad lies within itself.
bool geo_QuadInQuad(const GfxQuad& outer, const GfxQuad& inner) {
  const auto onOuterEdge = [&outer](GfxPointD corner) {
    for (size_t i = 0; i < outer.size(); ++i) {
      if (liesOnEdge(corner, cornerBefore(outer, i), outer[i])) return true;
    }
    return false;
  };
  return std::ranges::all_of(inner,
                             [&](GfxPointD corner) { return geo_PointInQuadD(outer, corner) || onOuterEdge(corner); });
}

bool geo_QuadsIntersect(const GfxQuad& a, const GfxQuad& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (geo_PointInQuadD(a, b[i]) || geo_PointInQuadD(b, a[i])) return true;
    for (size_t j = 0; j < b.size(); ++j) {
      if (edgesCross(cornerBefore(a, i), a[i], cornerBefore(b, j), b[j])) return true;
    }
  }
  return false;
}

GfxPoint geo_MapPointRectToQuad(const GfxRect& rect, const GfxQuad& quad, GfxPoint point) {
  const auto unit = [](double c, double start, double end) { return end == start ? 0 : (c - start) / (end - start); };
  const double u = unit(point.x, rect.left, rect.right);
  const double v = unit(point.y, rect.top, rect.bottom);
  const Bilinear m(quad);
  return {truncated(m.origin.x + u * m.alongU.x + v * m.alongV.x + u * v * m.twist.x + 0.5),
          truncated(m.origin.y + u * m.alongU.y + v * m.alongV.y + u * v * m.twist.y + 0.5)};
}

GfxPointD unitPointInQuad(const GfxQuad& quad, GfxPointD point) {
  const Bilinear m(quad);
  const GfxPointD offset = point - m.origin;
  const double u = solveAlong(offset, m.alongU, m.alongV, m.twist);
  if (const double divisor = m.alongV.x + u * m.twist.x; std::abs(divisor) > kNegligible) {
    if (const double v = (offset.x - u * m.alongU.x) / divisor; isUnit(v)) return {u, v};
  }
  return {u, solveAlong(offset, m.alongV, m.alongU, m.twist)};
}

GfxPoint geo_MapPointQuadToRect(const GfxQuad& quad, const GfxRect& rect, GfxPoint point) {
  const GfxPointD unit = unitPointInQuad(quad, {double(point.x), double(point.y)});
  return {truncated(rect.left + unit.x * (double(rect.right) - rect.left) + 0.5),
          truncated(rect.top + unit.y * (double(rect.bottom) - rect.top) + 0.5)};
}

}  // namespace ruvi
