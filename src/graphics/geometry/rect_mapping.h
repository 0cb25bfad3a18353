// Rescales points and rectangles from one frame to another. Halves round away from zero, and along an axis on which
// the first frame has no extent they only move.
#pragma once

#include "platform/base/geometry.h"

namespace ruvi {

void geo_MapPoint(GfxPoint& point, const GfxRect& from, const GfxRect& to);
void geo_MapRect(GfxRect& rect, const GfxRect& from, const GfxRect& to);

}  // namespace ruvi
