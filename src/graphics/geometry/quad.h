// The quadrilaterals that rotated, skewed and distorted sprites are drawn into.
#pragma once

#include <array>

#include "platform/base/geometry.h"

namespace ruvi {

struct GfxPointD {
  double x = 0;
  double y = 0;
  bool operator==(const GfxPointD&) const = default;
};

// Where an image's top-left, top-right, bottom-right and bottom-left corners go.
using GfxQuad = std::array<GfxPointD, 4>;

struct GfxRectD {
  double left = 0, top = 0, right = 0, bottom = 0;
};

GfxQuad geo_QuadFromRect(const GfxRect& rect);
GfxRectD geo_QuadBounds(const GfxQuad& quad);
// The bounds, rounded outwards.
GfxRect geo_QuadBoundsRect(const GfxQuad& quad);
void geo_OffsetQuad(GfxQuad& quad, double dx, double dy);
// Rescales the corners from one frame to another.
void geo_MapQuad(GfxQuad& quad, const GfxRect& from, const GfxRect& to);

bool geo_PointInQuadD(const GfxQuad& quad, GfxPointD point);
bool geo_PointInQuad(const GfxQuad& quad, GfxPoint point);
bool geo_QuadInQuad(const GfxQuad& outer, const GfxQuad& inner);
bool geo_QuadsIntersect(const GfxQuad& a, const GfxQuad& b);

// The bilinear mapping of a rectangle onto a quadrilateral, and its inverse.
GfxPoint geo_MapPointRectToQuad(const GfxRect& rect, const GfxQuad& quad, GfxPoint point);
GfxPoint geo_MapPointQuadToRect(const GfxQuad& quad, const GfxRect& rect, GfxPoint point);
// The inverse onto the unit square.
GfxPointD unitPointInQuad(const GfxQuad& quad, GfxPointD point);

}  // namespace ruvi
