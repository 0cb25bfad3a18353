/*
 * Repaints a connected area span by span, driven by a stack of seed points. A probe write first
 * finds out whether the value would change the start pixel's colour at all, and the pixel is put
 * back before the fill begins. A seed that still matches is widened to a full horizontal span and
 * painted, then the rows above and below are searched for more. Painted pixels no longer match the
 * region colour, which is what ends the loop.
 */
#include "script/image/flood_fill.h"

#include <vector>

#include "graphics/pixmap/pixmap.h"

namespace ruvi {
namespace {

constexpr uint32_t kColorBits = 0xFFFFFF;

class RegionFiller {
 public:
  RegionFiller(const PixmapInfo& pixels, uint32_t regionColor, uint32_t value)
      : pixels_(pixels), regionColor_(regionColor), value_(value) {}

  void fillFrom(GfxPoint start) {
    seeds_.push_back(start);
    while (!seeds_.empty()) {
      const GfxPoint seed = seeds_.back();
      seeds_.pop_back();
      // Another span may have painted this seed since it was pushed, so it is tested again.
      if (belongs(seed.x, seed.y)) fillSpanAt(seed);
    }
  }

 private:
  bool belongs(int x, int y) const {
    const auto pixel = pix_GetRawPixel(pixels_, x, y);
    return pixel && (*pixel & kColorBits) == regionColor_;
  }

  void fillSpanAt(GfxPoint seed) {
    int left = seed.x;
    int right = seed.x + 1;
    while (belongs(left - 1, seed.y)) --left;
    while (belongs(right, seed.y)) ++right;
    for (int x = left; x < right; ++x) pix_SetRawPixel(pixels_, x, seed.y, value_);
    seedRuns(left, right, seed.y - 1);
    seedRuns(left, right, seed.y + 1);
  }

  // One seed per unbroken run is enough, since fillSpanAt widens it: with left 2, right 7 and
  // matches at 2, 3 and 5, the seeds are 2 and 5.
  void seedRuns(int left, int right, int y) {
    bool inRun = false;
    for (int x = left; x < right; ++x) {
      const bool inside = belongs(x, y);
      if (inside && !inRun) seeds_.push_back({x, y});
      inRun = inside;
    }
  }

  const PixmapInfo& pixels_;
  uint32_t regionColor_;
  uint32_t value_;
  std::vector<GfxPoint> seeds_;
};

}  // namespace

void floodFill(const PixmapInfo& pixels, GfxPoint start, uint32_t value) {
  const auto original = pix_GetRawPixel(pixels, start.x, start.y);
  if (!original) return;

  // A shallow pixmap keeps only part of the value, and filling with the region's own colour would never end.
  pix_SetRawPixel(pixels, start.x, start.y, value);
  const uint32_t stored = *pix_GetRawPixel(pixels, start.x, start.y);
  pix_SetRawPixel(pixels, start.x, start.y, *original);
  if ((stored ^ *original) & kColorBits) RegionFiller(pixels, *original & kColorBits, value).fillFrom(start);
}

}  // namespace ruvi
