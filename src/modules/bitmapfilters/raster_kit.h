// The pixel routines that the bitmap filters share. A pixel is a 32-bit word in native order, alpha in the top byte,
// then red, green and blue; colours are straight on entry and on exit. Rectangles are in surface pixels, and a
// surface's rows may lie further apart than its width.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/geometry.h"

namespace ruvi::filters {

using Pixel = uint32_t;

constexpr uint8_t alphaOf(Pixel p) { return static_cast<uint8_t>(p >> 24); }
constexpr Pixel withAlpha(Pixel p, uint32_t alpha) { return (p & 0x00FFFFFF) | alpha << 24; }
constexpr Pixel kOpaque = 0xFF000000;

// Pixels that a filter reads or writes: a surface, or a buffer of its own.
struct Raster {
  Pixel* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  ptrdiff_t rowPixels = 0;

  GfxRect bounds() const { return {0, 0, width, height}; }
  Pixel* row(int32_t y) const { return pixels + rowPixels * y; }
  Pixel& at(int32_t x, int32_t y) const { return row(y)[x]; }
};

// A raster that owns its pixels, with no gaps between rows.
struct PixelBuffer {
  std::vector<Pixel> storage;
  Raster raster;

  PixelBuffer(int32_t width, int32_t height);
  // A copy of the whole of `from`.
  static PixelBuffer copyOf(const Raster& from);
};

// True when `out` is not empty.
bool RectIntersect(GfxRect& out, const GfxRect& a, const GfxRect& b);
GfxRect RectSet(int32_t left, int32_t top, int32_t right, int32_t bottom);
void RectOffset(int32_t dx, int32_t dy, GfxRect* rect);
// The parts of b outside a: left of a, right of a, then above and below a over the columns that they share.
int RectSubtract(const GfxRect& a, const GfxRect& b, GfxRect out[4]);

Pixel* PixelAddress(const Raster& raster, const GfxRect& rect, ptrdiff_t* rowPixels = nullptr);
void FillRect(const Raster& raster, const GfxRect& rect, Pixel pixel);

Pixel AlphaScale(Pixel p, uint32_t alpha);
Pixel BlendOver(Pixel dst, Pixel src, uint32_t alpha);
void CompositeRow(Pixel* dst, const Pixel* src, size_t count);

// What CompositeRow makes of one pixel: src over dst, each channel's products rounded to their top byte.
inline Pixel CompositePixel(Pixel dst, Pixel src) {
  constexpr uint32_t kByte = 0xFF;
  const auto roundedHigh = [](uint32_t product) {  // rounded half up, unless that would pass 255
    const uint32_t kept = product >> 8;
    return kept + ((product & kByte) >= 128 && kept != kByte ? 1 : 0);
  };
  const uint32_t as = alphaOf(src), ad = alphaOf(dst);
  if (as == kByte || ad == 0) return src;
  if (as == 0) return dst;
  const uint32_t w = as * 256 / kByte;
  Pixel out = std::min(as + ad, kByte) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t sum = roundedHigh((src >> shift & kByte) * w) + roundedHigh((dst >> shift & kByte) * (256 - w));
    out |= std::min(sum, kByte) << shift;
  }
  return out;
}
void CopyRow(Pixel* dst, const Pixel* src, size_t count);
void MaskRow(Pixel* dst, const uint8_t* mask, size_t count);

// The alpha of every pixel of `rect`, 255 - alpha with `invert`, into rows of a mask `stride` bytes apart.
void CopyAlphaToMask(const Raster& source, uint8_t* mask, const GfxRect& rect, ptrdiff_t stride, bool invert);

struct MaskPlace {
  const uint8_t* mask = nullptr;
  GfxRect bounds;  // of the mask
  GfxPoint at;     // where the source rectangle's top left falls in it
};

// Copies, or composites with CompositeRow, a rectangle of one raster onto another at a point; both rectangles are
// clipped together so that they stay the same size. A mask scales each source row first.
void CopyOrComposite(const Raster& source, const Raster& target, const GfxRect& sourceRect, GfxPoint targetPoint,
                     const MaskPlace* mask, bool copy, GfxRect* copied = nullptr);

// Box passes per direction as a size of blur spreads.
float QualityFactor(int64_t quality);

// One direction of a separable fractional box blur: each of `rows` rows of `length` elements is blurred `passes`
// times and written as a column of the destination, so that a second call blurs the other direction. The four
// channels of a pixel blur apart; phase 0 premultiplies the rows before the passes, phase 1 takes it back after.
void BoxBlur32(const Pixel* src, ptrdiff_t srcStride, Pixel* dst, ptrdiff_t dstStride, int32_t length, int32_t rows,
               int32_t passes, int phase, double size);
// The same blur of a byte mask of `width` x `height`, in place: its rows `passes` times, then its columns. `scratch`
// is room to reuse, whatever it holds.
void BoxBlurMask(uint8_t* mask, int32_t width, int32_t height, int32_t passes, double sizeX, double sizeY,
                 std::vector<uint8_t>& scratch);

// A stored or computed number as a 32-bit integer: truncated, limited to the range, and 0 for not a number.
int32_t truncToInt(double value);

}  // namespace ruvi::filters
