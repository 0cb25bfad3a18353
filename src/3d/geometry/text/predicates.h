// Exact orientation and in-circle tests for the contour tessellator. Each runs a floating-point filter first and
// falls back to exact expansion arithmetic only when the filter cannot be sure of the sign, so the sign is always
// right, even for the huge coordinates of the triangulation's bounding square.
#pragma once

namespace ruvi::predicates {

struct Point {
  double x, y;
};

// Positive when a, b, c turn counterclockwise, negative when clockwise, zero when they are collinear.
double orient2d(Point a, Point b, Point c);
// Positive when d lies inside the circle through the counterclockwise triangle a, b, c, negative outside.
double incircle(Point a, Point b, Point c, Point d);

// The same tests computed exactly, without the filter, for tests of the filter.
double orient2dExact(Point a, Point b, Point c);
double incircleExact(Point a, Point b, Point c, Point d);

}  // namespace ruvi::predicates
