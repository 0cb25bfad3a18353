/*
 * Scales a point's offset from the first frame's corner and adds it to the second's; a rectangle
 * goes by two corners.
 */
#include "graphics/geometry/rect_mapping.h"

namespace ruvi {
namespace {

int32_t rescale(int64_t offset, int64_t fromExtent, int64_t toExtent) {
  if (fromExtent == 0 || fromExtent == toExtent) return static_cast<int32_t>(offset);
  const int64_t product = offset * toExtent;
  // Division truncates, so half the divisor is first added away from zero: an offset of 5 from
  // extent 10 to 3 gives (15 + 5) / 10 = 2, and -5 gives -2.
  const int64_t half = std::max(fromExtent, -fromExtent) / 2;
  return static_cast<int32_t>((product + (product < 0 ? -half : half)) / fromExtent);
}

GfxPoint mapped(GfxPoint point, const GfxRect& from, const GfxRect& to) {
  const GfxPoint offset = point - from.topLeft();
  return to.topLeft() +
         GfxPoint{rescale(offset.x, from.width(), to.width()), rescale(offset.y, from.height(), to.height())};
}

}  // namespace

void geo_MapPoint(GfxPoint& point, const GfxRect& from, const GfxRect& to) { point = mapped(point, from, to); }

void geo_MapRect(GfxRect& rect, const GfxRect& from, const GfxRect& to) {
  const GfxPoint topLeft = mapped(rect.topLeft(), from, to);
  const GfxPoint bottomRight = mapped({rect.right, rect.bottom}, from, to);
  rect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

}  // namespace ruvi
