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

bool liesOnBoundary(const GfxQuad& quad, GfxPointD point) {
  for (size_t i = 0; i < quad.size(); ++i) {
    if (liesOnEdge(point, cornerBefore(quad, i), quad[i])) return true;
  }
  return false;
}

bool liesInside(const GfxQuad& quad, GfxPointD point) {
  return geo_PointInQuadD(quad, point) && !liesOnBoundary(quad, point);
}

GfxPointD midpoint(GfxPointD a, GfxPointD b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Each edge passes through the other away from its ends; edges that only touch, or run along each other, do not.
bool edgesCross(GfxPointD p1, GfxPointD p2, GfxPointD p3, GfxPointD p4) {
  const GfxPointD first = p2 - p1;
  const GfxPointD second = p4 - p3;
  const double firstLength = std::hypot(first.x, first.y);
  const double secondLength = std::hypot(second.x, second.y);
  const double denominator = cross(first, second);
  if (std::abs(denominator) <= kNegligible * firstLength * secondLength) return false;
  const auto awayFromEnds = [](double t, double length) { return t * length > kOnEdge && (1 - t) * length > kOnEdge; };
  return awayFromEnds(cross(p3 - p1, second) / denominator, firstLength) &&
         awayFromEnds(cross(p3 - p1, first) / denominator, secondLength);
}

// A point that lies inside both quads: a corner or an edge's middle of one inside the other, or the centre of one
// inside both. Where convex quads overlap and no edges cross, one of these does.
bool sharesAnInsidePoint(const GfxQuad& a, const GfxQuad& b) {
  const auto centre = [](const GfxQuad& q) {
    return GfxPointD{(q[0].x + q[1].x + q[2].x + q[3].x) / 4, (q[0].y + q[1].y + q[2].y + q[3].y) / 4};
  };
  for (size_t i = 0; i < a.size(); ++i) {
    if (liesInside(a, b[i]) || liesInside(b, a[i])) return true;
    if (liesInside(a, midpoint(cornerBefore(b, i), b[i])) || liesInside(b, midpoint(cornerBefore(a, i), a[i]))) {
      return true;
    }
  }
  const GfxPointD middleOfA = centre(a);
  const GfxPointD middleOfB = centre(b);
  return (liesInside(a, middleOfA) && liesInside(b, middleOfA)) ||
         (liesInside(a, middleOfB) && liesInside(b, middleOfB));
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
  return std::ranges::all_of(
      inner, [&](GfxPointD corner) { return geo_PointInQuadD(outer, corner) || liesOnBoundary(outer, corner); });
}

// The insides must overlap: quads that only touch along an edge or at a corner do not intersect, as rectangles that
// only touch do not, so that a sprite's answer stays the same when it is turned onto the square it covered upright.
bool geo_QuadsIntersect(const GfxQuad& a, const GfxQuad& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < b.size(); ++j) {
      if (edgesCross(cornerBefore(a, i), a[i], cornerBefore(b, j), b[j])) return true;
    }
  }
  return sharesAnInsidePoint(a, b);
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
