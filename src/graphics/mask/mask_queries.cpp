/*
 * Answers yes-or-no questions about 1-bit masks: whether pixels are set, whether two masks share a
 * set pixel, and whether one covers the other. Unscaled questions go through windowAt and
 * anyBitIn, which test up to 56 pixels at a time. When either mask is scaled, both are read pixel
 * by pixel through ScaledMask. Masks on quadrilaterals are read through MappedMask, whose rows
 * must be asked for from the top down. Containment is tested by looking for a counterexample, a
 * set pixel of B over a clear or absent pixel of A.
 */
#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "graphics/blit/resampler.h"
#include "graphics/mask/mask.h"
#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

bool isMask(const Pixmap* pixmap) { return pixmap && pixmap->depth == 1; }

// Eight bytes are loaded and shifted left by up to 7 bits to reach the first pixel, which leaves
// at least 57 good bits; 56 is the whole-byte step below that.
constexpr int kWindowBits = 56;

// The count must stay below 64, as a shift by the full width is undefined. A count of 0 gives 0.
uint64_t leadingOnes(int count) { return ~(~uint64_t{0} >> count); }

// The pixels from x on in the top bits of a word; those outside the mask are clear.
uint64_t windowAt(const Pixmap& mask, int64_t x, int64_t y) {
  // Refusing x at -56 or less also keeps the shift on the next line in range.
  if (y < 0 || y >= mask.height || x >= mask.width || x <= -kWindowBits) return 0;
  // For x = -3 the row's first pixel lands in the fourth bit from the top, behind three clear
  // ones.
  if (x < 0) return windowAt(mask, 0, y) >> -x;
  const uint8_t* row = mask.row(static_cast<int>(y));
  uint64_t bits = 0;
  // Bytes past the end of the row are taken as 0, so a window near the right edge reads nothing
  // beyond it.
  for (int64_t i = x / 8; i < x / 8 + 8; ++i) bits = bits << 8 | (i < mask.rowBytes ? row[i] : 0);
  // For x = 13 the load starts at byte 1 and is shifted by 5. The mask then drops the padding bits
  // after the last pixel: with a width of 20, only 7 bits remain.
  return bits << x % 8 & leadingOnes(static_cast<int>(std::min<int64_t>(mask.width - x, kWindowBits)));
}

// Whether `bitsAt(x, y)` gives a set bit anywhere in the area.
template <typename BitsAt>
bool anyBitIn(const GfxRect& area, BitsAt bitsAt) {
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; x += kWindowBits) {
      // Cuts the window at the area's right edge, so an area 100 wide is tested as 56 and then 44
      // pixels. Callers that pass inverted windows depend on this, because their bits beyond the
      // window are set.
      if (bitsAt(x, y) & leadingOnes(std::min(area.right - x, kWindowBits))) return true;
    }
  }
  return false;
}

// Two unscaled masks, seen in B's coordinates.
struct Placement {
  // With A at left 10 and 20 wide, and B at left 14 and 30 wide, dx is 4 and the overlap runs from
  // 0 to 16 in B. Masks that lie apart clamp to an empty overlap.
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

// A mask drawn upright from its source rectangle into its destination rectangle, as a scaled copy draws it, read row
// by row across `area`: each destination pixel shows the first source pixel of the group it stands for, which is also
// the pixel a point hit picks.
class ScaledMask {
 public:
  // Works out the source column of each destination column once, so the division is not repeated
  // for every row. The mask is held by reference and must outlive this object.
  ScaledMask(const Pixmap& mask, const GfxRect& src, const GfxRect& dst, const GfxRect& area)
      : mask_(mask), src_(src), dst_(dst), area_(area) {
    columns_.reserve(static_cast<size_t>(std::max(area.width(), 0)));
    for (int x = area.left; x < area.right; ++x) {
      // The range test comes first, so sourceOf never divides by the width of an empty
      // destination.
      columns_.push_back(x >= dst.left && x < dst.right
                             ? sourceOf(x - int64_t{dst.left}, src.left, src.width(), dst.width(), mask.width)
                             : -1);
    }
  }

  void moveTo(int y) {
    const int row = y >= dst_.top && y < dst_.bottom
                        ? sourceOf(y - int64_t{dst_.top}, src_.top, src_.height(), dst_.height(), mask_.height)
                        : -1;
    bits_ = row >= 0 ? mask_.row(row) : nullptr;
  }
  bool hasRow() const { return bits_ != nullptr; }
  // Requires x to lie inside the area given to the constructor, since it indexes columns_
  // directly.
  bool isSet(int x) const {
    const int column = columns_[static_cast<size_t>(x - area_.left)];
    return bits_ && column >= 0 && (bits_[column >> 3] & (0x80 >> (column & 7)));
  }

 private:
  // The source pixel under a destination offset; -1 outside the mask.
  static int sourceOf(int64_t offset, int32_t start, int32_t from, int32_t to, int size) {
    // Enlarging 4 pixels to 8, offsets 2 and 3 both give source pixel 1. Shrinking 8 to 4, offset
    // 1 gives pixel 2, and pixel 3 is not seen.
    const int64_t at = start + offset * from / to;
    return at >= 0 && at < size ? static_cast<int>(at) : -1;
  }

  const Pixmap& mask_;
  GfxRect src_, dst_, area_;
  std::vector<int> columns_;
  const uint8_t* bits_ = nullptr;
};

// Whether `test(x)` holds at some pixel of the area, once both masks are on its row.
template <typename Test>
bool anyPixelIn(const GfxRect& area, ScaledMask& a, ScaledMask& b, Test test) {
  for (int y = area.top; y < area.bottom; ++y) {
    a.moveTo(y);
    b.moveTo(y);
    // Only B's missing row can be skipped. A row that A lacks must still be tested, because for
    // containment it counts as clear.
    if (!b.hasRow()) continue;
    for (int x = area.left; x < area.right; ++x) {
      if (test(x)) return true;
    }
  }
  return false;
}

// A mask drawn onto a quadrilateral, read from the top down. Without a mask the quadrilateral is solid. A mask drawn
// upright fills the quadrilateral's bounds as a scaled copy fills them.
class MappedMask {
 public:
  // The upright case reads through a ScaledMask limited to the clipped bounds; otherwise the
  // resampler walks the quadrilateral, with a 1 by 1 source standing in when there is no mask.
  MappedMask(const Pixmap* mask, const GfxQuad& quad, const GfxRect& clip, MaskDrawing drawing) : mask_(mask) {
    if (mask && drawing == MaskDrawing::Upright) {
      const GfxRect shown = geo_QuadBoundsRect(quad);
      area_ = shown.intersection(clip);
      upright_.emplace(*mask, mask->bounds(), shown, area_);
      return;
    }
    walking_ = rsm_Setup(walk_, quad, clip, mask ? mask->bounds() : GfxRect{0, 0, 1, 1}, true);
  }

  // False once the quadrilateral has been passed.
  bool moveTo(int y) {
    // Emptying the row first makes right() equal left(), so a row with no span reports no set
    // pixels.
    pixels_.clear();
    if (upright_) return moveUprightTo(y);
    while (walking_ && walk_.scanline < y) walking_ = rsm_NextScanline(walk_);
    // The walk may already be below y when the quadrilateral starts lower down. The row is then
    // empty, yet the result is still true so that the caller goes on.
    if (walking_ && walk_.scanline == y && rsm_Span(walk_)) {
      pixels_.assign(static_cast<size_t>(walk_.spanWidth()), 1);
      if (mask_) rsm_FetchSpan(walk_, pixels_.data(), *mask_);
    }
    return walking_;
  }

  int scanline() const { return upright_ ? area_.top : walk_.scanline; }
  int left() const { return upright_ ? area_.left : walk_.spanStart; }
  int right() const { return left() + static_cast<int>(pixels_.size()); }
  bool spans(int x) const { return x >= left() && x < right(); }
  bool isSet(int x) const { return spans(x) && pixels_[static_cast<size_t>(x - left())]; }

 private:
  bool moveUprightTo(int y) {
    if (area_.empty() || y >= area_.bottom) return false;
    if (y < area_.top) return true;
    upright_->moveTo(y);
    pixels_.resize(static_cast<size_t>(area_.width()));
    for (int x = area_.left; x < area_.right; ++x) pixels_[static_cast<size_t>(x - area_.left)] = upright_->isSet(x);
    return true;
  }

  const Pixmap* mask_;
  ResampleContext walk_;
  bool walking_ = false;
  std::optional<ScaledMask> upright_;
  GfxRect area_;
  std::vector<uint8_t> pixels_;
};

// Whether `test(maskA, x)` holds under any set pixel of B inside the clip.
template <typename Test>
bool anyUnderB(MappedMask&& mappedA, MappedMask&& mappedB, Test test) {
  // B decides which rows are visited and when to stop. The result of A's moveTo is ignored on
  // purpose: once A has been passed it reads as clear, which a containment test must still see.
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

bool touches(const Pixmap* a, const GfxQuad& quadA, MaskDrawing drawA, const Pixmap* b, const GfxQuad& quadB,
             MaskDrawing drawB) {
  const GfxRect clip = sharedBounds(quadA, quadB);
  return anyUnderB(MappedMask(a, quadA, clip, drawA), MappedMask(b, quadB, clip, drawB),
                   [](const MappedMask& m, int x) { return m.isSet(x); });
}

}  // namespace

bool pix_MaskPixel(const Pixmap* mask, int x, int y) {
  return isMask(mask) && pix_GetRawPixel(*mask, x, y).value_or(0) != 0;
}

// Parts of the rectangle outside the mask count as clear.
bool pix_MaskAnyInRect(const Pixmap* mask, const GfxRect& rect) {
  return isMask(mask) &&
         anyBitIn(rect.intersection(mask->bounds()), [mask](int x, int y) { return windowAt(*mask, x, y); });
}

// Looks for a clear pixel in the part of the rectangle that lies on the mask. What sticks out is
// ignored, but a rectangle wholly outside gives false.
bool pix_MaskAllInRect(const Pixmap* mask, const GfxRect& rect) {
  if (!isMask(mask)) return false;
  const GfxRect area = rect.intersection(mask->bounds());
  return !area.empty() && !anyBitIn(area, [mask](int x, int y) { return ~windowAt(*mask, x, y); });
}

bool pix_MasksIntersect(const Pixmap* a, const Pixmap* b, const GfxRect& srcA, const GfxRect& srcB, const GfxRect& dstA,
                        const GfxRect& dstB) {
  if (!isMask(a) || !isMask(b)) return false;
  if (!isUnscaled(srcA, dstA) || !isUnscaled(srcB, dstB)) {
    const GfxRect area = dstA.intersection(dstB);
    ScaledMask shownA(*a, srcA, dstA, area), shownB(*b, srcB, dstB, area);
    return anyPixelIn(area, shownA, shownB, [&](int x) { return shownA.isSet(x) && shownB.isSet(x); });
  }
  const Placement p(*a, *b, dstA, dstB);
  return anyBitIn(p.overlap, [&](int x, int y) { return windowAt(*b, x, y) & windowAt(*a, x + p.dx, y + p.dy); });
}

bool pix_MaskWithin(const Pixmap* a, const Pixmap* b, const GfxRect& srcA, const GfxRect& srcB, const GfxRect& dstA,
                    const GfxRect& dstB) {
  if (!isMask(a) || !isMask(b)) return false;
  if (!isUnscaled(srcA, dstA) || !isUnscaled(srcB, dstB)) {
    // The area is all of B's destination, not the overlap, so that a set pixel of B beside A is
    // found and fails the test.
    ScaledMask shownA(*a, srcA, dstA, dstB), shownB(*b, srcB, dstB, dstB);
    return dstA.intersects(dstB) &&
           !anyPixelIn(dstB, shownA, shownB, [&](int x) { return shownB.isSet(x) && !shownA.isSet(x); });
  }
  const Placement p(*a, *b, dstA, dstB);
  // Scans the whole of B for the same reason: windowAt gives 0 outside A, and its inverse keeps
  // B's bit. A mask B without set pixels is within A as long as the two overlap.
  return !p.overlap.empty() &&
         !anyBitIn(b->bounds(), [&](int x, int y) { return windowAt(*b, x, y) & ~windowAt(*a, x + p.dx, y + p.dy); });
}

bool pix_MasksIntersectMapped(const Pixmap* a, const Pixmap* b, const GfxQuad& quadA, const GfxQuad& quadB,
                              MaskDrawing drawA, MaskDrawing drawB) {
  return isMask(a) && isMask(b) && touches(a, quadA, drawA, b, quadB, drawB);
}

bool pix_MaskWithinMapped(const Pixmap* a, const Pixmap* b, const GfxQuad& quadA, const GfxQuad& quadB,
                          MaskDrawing drawA, MaskDrawing drawB) {
  // Clips to B's full bounds rather than the shared ones, so pixels of B that A does not reach are
  // still visited.
  const GfxRect clip = geo_QuadBoundsRect(quadB);
  return isMask(a) && isMask(b) && !sharedBounds(quadA, quadB).empty() &&
         !anyUnderB(MappedMask(a, quadA, clip, drawA), MappedMask(b, quadB, clip, drawB),
                    [](const MappedMask& m, int x) { return !m.isSet(x); });
}

bool pix_MaskPixelMapped(const Pixmap* mask, const GfxQuad& quad, int x, int y) {
  const GfxRect bounds = geo_QuadBoundsRect(quad);
  // With x and y below the right and bottom bounds, x + 1 and y + 1 cannot overflow in the clip.
  if (!isMask(mask) || x >= bounds.right || y >= bounds.bottom) return false;
  MappedMask mapped(mask, quad, {x, y, x + 1, y + 1}, MaskDrawing::Mapped);
  return mapped.moveTo(y) && mapped.isSet(x);
}

bool pix_MaskAnyInQuad(const Pixmap* mask, const GfxQuad& maskQuad, const GfxQuad& area, MaskDrawing drawing) {
  return isMask(mask) && touches(mask, maskQuad, drawing, nullptr, area, MaskDrawing::Mapped);
}

// A pixel of the area beside the mask's quad, though inside its bounds, is as uncovered as one over a clear pixel.
bool pix_MaskCoversQuad(const Pixmap* mask, const GfxQuad& maskQuad, const GfxQuad& area, MaskDrawing drawing) {
  const GfxRect bounds = geo_QuadBoundsRect(area);
  const auto isHole = [](const MappedMask& m, int x) { return !m.isSet(x); };
  // The bounds must match because an area reaching beyond the mask's bounds is taken as uncovered
  // without reading a pixel.
  return isMask(mask) && sharedBounds(maskQuad, area) == bounds &&
         !anyUnderB(MappedMask(mask, maskQuad, bounds, drawing), MappedMask(nullptr, area, bounds, MaskDrawing::Mapped),
                    isHole);
}

}  // namespace ruvi
