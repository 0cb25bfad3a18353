#include <algorithm>
#include <span>
#include <vector>

#include "graphics/blit/resampler.h"
#include "graphics/mask/mask.h"
#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

bool isMask(const Pixmap* pixmap) { return pixmap && pixmap->depth == 1; }

constexpr int kWindowBits = 56;

uint64_t leadingOnes(int count) { return ~(~uint64_t{0} >> count); }

// The pixels from x on in the top bits of a word; those outside the mask are clear.
uint64_t windowAt(const Pixmap& mask, int64_t x, int64_t y) {
  if (y < 0 || y >= mask.height || x >= mask.width || x <= -kWindowBits) return 0;
  if (x < 0) return windowAt(mask, 0, y) >> -x;
  const uint8_t* row = mask.row(static_cast<int>(y));
  uint64_t bits = 0;
  for (int64_t i = x / 8; i < x / 8 + 8; ++i) bits = bits << 8 | (i < mask.rowBytes ? row[i] : 0);
  return bits << x % 8 & leadingOnes(static_cast<int>(std::min<int64_t>(mask.width - x, kWindowBits)));
}

// Whether `bitsAt(x, y)` gives a set bit anywhere in the area.
template <typename BitsAt>
bool anyBitIn(const GfxRect& area, BitsAt bitsAt) {
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; x += kWindowBits) {
      if (bitsAt(x, y) & leadingOnes(std::min(area.right - x, kWindowBits))) return true;
    }
  }
  return false;
}

// Two unscaled masks, seen in B's coordinates.
struct Placement {
  Placement(const Pixmap& a, const Pixmap& b, const GfxRect& dstA, const GfxRect& dstB)
      : dx(int64_t{dstB.left} - dstA.left), dy(int64_t{dstB.top} - dstA.top) {
    const auto inB = [](int64_t c, int size) { return static_cast<int>(std::clamp<int64_t>(c, 0, size)); };
    overlap = {inB(-dx, b.width), inB(-dy, b.height), inB(a.width - dx, b.width), inB(a.height - dy, b.height)};
  }
  int64_t dx, dy;  // From B's coordinates to A's.
  GfxRect overlap;
};

bool isUnscaled(const GfxRect& src, const GfxRect& dst) {
  return int64_t{src.right} - src.left == int64_t{dst.right} - dst.left &&
         int64_t{src.bottom} - src.top == int64_t{dst.bottom} - dst.top;
}

// A mask drawn upright from its source rectangle into its destination rectangle, as a scaled copy draws it: each
// destination pixel shows the first source pixel of the group it stands for, which is also the pixel a point hit picks.
class ScaledMask {
 public:
  ScaledMask(const Pixmap& mask, const GfxRect& src, const GfxRect& dst) : mask_(mask), src_(src), dst_(dst) {}

  bool isSet(int x, int y) const {
    if (!dst_.contains(GfxPoint{x, y})) return false;
    const auto at = [](int64_t offset, int32_t from, int32_t to) { return offset * from / to; };
    return pix_MaskPixel(&mask_, static_cast<int>(src_.left + at(int64_t{x} - dst_.left, src_.width(), dst_.width())),
                         static_cast<int>(src_.top + at(int64_t{y} - dst_.top, src_.height(), dst_.height())));
  }

 private:
  const Pixmap& mask_;
  GfxRect src_, dst_;
};

// Whether `test(x, y)` holds at some pixel of the area.
template <typename Test>
bool anyPixelIn(const GfxRect& area, Test test) {
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (test(x, y)) return true;
    }
  }
  return false;
}

// A mask drawn onto a quadrilateral, read from the top down. Without a mask the quadrilateral is solid.
class MappedMask {
 public:
  MappedMask(const Pixmap* mask, const GfxQuad& quad, const GfxRect& clip) : mask_(mask) {
    walking_ = rsm_Setup(walk_, quad, clip, mask ? mask->bounds() : GfxRect{0, 0, 1, 1}, true);
  }

  // False once the quadrilateral has been passed.
  bool moveTo(int y) {
    while (walking_ && walk_.scanline < y) walking_ = rsm_NextScanline(walk_);
    pixels_.clear();
    if (walking_ && walk_.scanline == y && rsm_Span(walk_)) {
      pixels_.assign(static_cast<size_t>(walk_.spanWidth()), 1);
      if (mask_) rsm_FetchSpan(walk_, pixels_.data(), *mask_);
    }
    return walking_;
  }

  int scanline() const { return walk_.scanline; }
  int left() const { return walk_.spanStart; }
  int right() const { return left() + static_cast<int>(pixels_.size()); }
  bool spans(int x) const { return x >= left() && x < right(); }
  bool isSet(int x) const { return spans(x) && pixels_[static_cast<size_t>(x - left())]; }

 private:
  const Pixmap* mask_;
  ResampleContext walk_;
  bool walking_ = false;
  std::vector<uint8_t> pixels_;
};

// Whether `test(maskA, x)` holds under any set pixel of B inside the clip.
template <typename Test>
bool anyUnderB(const Pixmap* a, const GfxQuad& quadA, const Pixmap* b, const GfxQuad& quadB, const GfxRect& clip,
               Test test) {
  MappedMask mappedA(a, quadA, clip);
  MappedMask mappedB(b, quadB, clip);
  for (int y = mappedB.scanline(); mappedB.moveTo(y); ++y) {
    mappedA.moveTo(y);
    for (int x = mappedB.left(); x < mappedB.right(); ++x) {
      if (mappedB.isSet(x) && test(mappedA, x)) return true;
    }
  }
  return false;
}

GfxRect sharedBounds(const GfxQuad& a, const GfxQuad& b) {
  return geo_QuadBoundsRect(a).intersection(geo_QuadBoundsRect(b));
}

bool touches(const Pixmap* a, const GfxQuad& quadA, const Pixmap* b, const GfxQuad& quadB) {
  return anyUnderB(a, quadA, b, quadB, sharedBounds(quadA, quadB),
                   [](const MappedMask& m, int x) { return m.isSet(x); });
}

}  // namespace

bool pix_MaskPixel(const Pixmap* mask, int x, int y) {
  return isMask(mask) && pix_GetRawPixel(*mask, x, y).value_or(0) != 0;
}

bool pix_MaskAnyInRect(const Pixmap* mask, const GfxRect& rect) {
  return isMask(mask) &&
         anyBitIn(rect.intersection(mask->bounds()), [mask](int x, int y) { return windowAt(*mask, x, y); });
}

bool pix_MaskAllInRect(const Pixmap* mask, const GfxRect& rect) {
  if (!isMask(mask)) return false;
  const GfxRect area = rect.intersection(mask->bounds());
  return !area.empty() && !anyBitIn(area, [mask](int x, int y) { return ~windowAt(*mask, x, y); });
}

bool pix_MasksIntersect(const Pixmap* a, const Pixmap* b, const GfxRect& srcA, const GfxRect& srcB, const GfxRect& dstA,
                        const GfxRect& dstB) {
  if (!isMask(a) || !isMask(b)) return false;
  if (!isUnscaled(srcA, dstA) || !isUnscaled(srcB, dstB)) {
    const ScaledMask shownA(*a, srcA, dstA), shownB(*b, srcB, dstB);
    return anyPixelIn(dstA.intersection(dstB), [&](int x, int y) { return shownA.isSet(x, y) && shownB.isSet(x, y); });
  }
  const Placement p(*a, *b, dstA, dstB);
  return anyBitIn(p.overlap, [&](int x, int y) { return windowAt(*b, x, y) & windowAt(*a, x + p.dx, y + p.dy); });
}

bool pix_MaskWithin(const Pixmap* a, const Pixmap* b, const GfxRect& srcA, const GfxRect& srcB, const GfxRect& dstA,
                    const GfxRect& dstB) {
  if (!isMask(a) || !isMask(b)) return false;
  if (!isUnscaled(srcA, dstA) || !isUnscaled(srcB, dstB)) {
    const ScaledMask shownA(*a, srcA, dstA), shownB(*b, srcB, dstB);
    return dstA.intersects(dstB) &&
           !anyPixelIn(dstB, [&](int x, int y) { return shownB.isSet(x, y) && !shownA.isSet(x, y); });
  }
  const Placement p(*a, *b, dstA, dstB);
  return !p.overlap.empty() &&
         !anyBitIn(b->bounds(), [&](int x, int y) { return windowAt(*b, x, y) & ~windowAt(*a, x + p.dx, y + p.dy); });
}

bool pix_MasksIntersectMapped(const Pixmap* a, const Pixmap* b, const GfxQuad& quadA, const GfxQuad& quadB) {
  return isMask(a) && isMask(b) && touches(a, quadA, b, quadB);
}

bool pix_MaskWithinMapped(const Pixmap* a, const Pixmap* b, const GfxQuad& quadA, const GfxQuad& quadB) {
  return isMask(a) && isMask(b) && !sharedBounds(quadA, quadB).empty() &&
         !anyUnderB(a, quadA, b, quadB, geo_QuadBoundsRect(quadB),
                    [](const MappedMask& m, int x) { return !m.isSet(x); });
}

bool pix_MaskPixelMapped(const Pixmap* mask, const GfxQuad& quad, int x, int y) {
  const GfxRect bounds = geo_QuadBoundsRect(quad);
  if (!isMask(mask) || x >= bounds.right || y >= bounds.bottom) return false;
  MappedMask mapped(mask, quad, {x, y, x + 1, y + 1});
  return mapped.moveTo(y) && mapped.isSet(x);
}

bool pix_MaskAnyInQuad(const Pixmap* mask, const GfxQuad& maskQuad, const GfxQuad& area) {
  return isMask(mask) && touches(mask, maskQuad, nullptr, area);
}

// A pixel of the area beside the mask's quad, though inside its bounds, is as uncovered as one over a clear pixel.
bool pix_MaskCoversQuad(const Pixmap* mask, const GfxQuad& maskQuad, const GfxQuad& area) {
  const GfxRect bounds = geo_QuadBoundsRect(area);
  const auto isHole = [](const MappedMask& m, int x) { return !m.isSet(x); };
  return isMask(mask) && sharedBounds(maskQuad, area) == bounds &&
         !anyUnderB(mask, maskQuad, nullptr, area, bounds, isHole);
}

}  // namespace ruvi
