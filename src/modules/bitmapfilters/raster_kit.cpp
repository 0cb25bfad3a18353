/*
 * Blurs, clips, copies and composites rows of 32-bit pixels and byte masks. The blurs rest on
 * BoxWeights, which turns a fractional size into integer weights, and on a running sum that
 * boxPass keeps along rows and columnPass keeps down columns. BoxBlur32 writes its rows out as
 * columns, so a caller runs phase 0 and then phase 1 to blur both directions and get the picture
 * upright again, while BoxBlurMask does both directions itself, in place. CopyOrComposite clips
 * source, target and mask together, then works row by row through CopyRow, MaskRow and
 * CompositeRow. The functions share no state: buffers come from the caller or live for one call.
 */
#include "modules/bitmapfilters/raster_kit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/base/wide_vectors.h"

namespace ruvi::filters {
namespace {

constexpr uint32_t kByte = 0xFF;
constexpr int kHighQuality = 10;
constexpr std::array<float, kHighQuality + 1> kQualityFactors = {0.0f, 1.0f, 2.1f, 2.7f, 3.1f, 3.5f,
                                                                 3.8f, 4.0f, 4.2f, 4.4f, 4.6f};
// With this cap the radius f is at most 126, since 254 x 0.5 - 0.5 = 126.5.
constexpr double kLargestBlur = 254;
constexpr int kFractionBits = 24;

constexpr uint32_t byteAt(Pixel p, int channel) { return (p >> (8 * channel)) & kByte; }

// alpha x a / 255, rounded.
constexpr uint32_t scaleRounded(uint32_t value, uint32_t by) {
  // Two shifts stand in for the division by 255. For 128 x 128, t = 16384, and (16384 + 64 + 128)
  // >> 8 = 64, where the exact value is 64.25. 255 x 255 gives back 255.
  const uint32_t t = value * by;
  return (t + ((t + 127) >> 8) + 128) >> 8;
}

void premultiplyRow(Pixel* row, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t a = alphaOf(row[i]);
    // Dividing by 256 instead of 255 would turn an opaque 255 into 254, so opaque pixels are left
    // out of it.
    if (a == kByte) continue;
    Pixel p = row[i] & kOpaque;
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) p |= ((byteAt(row[i], c) * a) >> 8) << (8 * c);
    row[i] = p;
  }
}

// Undoes premultiplyRow along a column whose elements lie `stride` pixels apart. Alpha 0 has
// nothing to divide by, and alpha 255 was never scaled.
void unpremultiplyColumn(Pixel* column, ptrdiff_t stride, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    Pixel& pixel = column[static_cast<ptrdiff_t>(i) * stride];
    const uint32_t a = alphaOf(pixel);
    if (a == 0 || a == kByte) continue;
    Pixel p = pixel & kOpaque;
#pragma GCC unroll 3
    // The limit matters when a channel equals alpha, as when opaque white blurs into transparent
    // pixels: 128 x 256 / 128 = 256, which would spill into the next channel.
    for (int c = 0; c < 3; ++c) p |= std::min<uint32_t>(kByte, byteAt(pixel, c) * 256 / a) << (8 * c);
    pixel = p;
  }
}

// The weights of one fractional box: the whole radius f at weight e, and the two elements beyond it at weight h.
struct BoxWeights {
  int32_t f = 0;
  uint32_t e = 0;
  uint32_t h = 0;
  uint64_t m = 0;  // 2^24 / total weight, rounded up so that a full-weight sum never falls short

  // Size 4 at first precision 64: e halves at limits 2 and 4 to 16, r = 1.5, f = 1 and h = 24 - 16
  // = 8. The weights are then 8, 16, 16, 16, 8, and g = 64, four whole elements of 16. The size
  // must be at least 1, as a smaller one makes r negative and f -1; the callers build weights only
  // for sizes above 1.
  BoxWeights(double size, uint32_t firstPrecision) {
    e = firstPrecision;
    for (double limit = 2; e > 1 && size >= limit; limit *= 2) e /= 2;
    const double r = size * 0.5 - 0.5;
    f = static_cast<int32_t>(std::floor(r));
    // Once e is down to 1 no fraction can be held, and h is 0. A pixel blur of size 100 has r =
    // 49.5 and f = 49, so it covers 99 elements.
    h = static_cast<uint32_t>(std::floor(r * e - f * static_cast<double>(e)));
    const uint64_t g = e * (2 * static_cast<uint64_t>(f) + 1) + 2 * h;
    // For g = 64 this is 262145. A full sum of 255 x 64 = 16320 times it, shifted down by 24 bits,
    // gives 255 again.
    m = (uint64_t{1} << kFractionBits) / g + 1;
  }
};

// Elements as sets of byte channels.
template <class T>
struct Channels;
template <>
struct Channels<Pixel> {
  static constexpr int kCount = 4;
  static uint32_t get(Pixel p, int c) { return byteAt(p, c); }
  static Pixel pack(const uint32_t* v) { return v[0] | v[1] << 8 | v[2] << 16 | v[3] << 24; }
};
template <>
struct Channels<uint8_t> {
  static constexpr int kCount = 1;
  static uint32_t get(uint8_t p, int) { return p; }
  static uint8_t pack(const uint32_t* v) { return static_cast<uint8_t>(v[0]); }
};

// One pass over a row, keeping a running sum so that the cost does not depend on the radius. Indexes outside the row
// read its end elements; only the ends of the row clamp them, the middle reads straight.
template <class T>
void boxPass(const T* in, T* out, ptrdiff_t outStride, int32_t length, const BoxWeights& w) {
  using Ch = Channels<T>;
  constexpr int kN = Ch::kCount;
  const int32_t last = length - 1;
  // The index is 64 bits wide and is limited to 0..last, so a box that hangs over an end repeats
  // the end element. The row must have at least one element.
  const auto at = [&](int64_t i) { return in[std::clamp<int64_t>(i, 0, last)]; };
  // Before each step at x, inner holds the plain sum of the elements x - f to x + f; this loop
  // sets it up for x = 0.
  uint32_t inner[kN] = {};
  for (int64_t k = -w.f; k <= w.f; ++k) {
    for (int c = 0; c < kN; ++c) inner[c] += Ch::get(at(k), c);
  }
  // A full-weight sum is at most 255 g, and m at most 2^24 / g + 1, so sum x m stays below 255 x 2^24 + 255 g. The
  // weight e halves as the size doubles, which keeps g within a few hundred, so 32 bits hold it.
  const uint32_t e = w.e, h = w.h, m = static_cast<uint32_t>(w.m);
  // Writes the result at x, then moves the sum on to x + 1. The input must not be the output,
  // because elements behind x are read again as `before` and `leaving` after their results have
  // been written.
  const auto step = [&](int32_t x, T before, T after, T leaving) {
    uint32_t result[kN];
#pragma GCC unroll 4
    for (int c = 0; c < kN; ++c) {
      const uint32_t sum = e * inner[c] + h * (Ch::get(before, c) + Ch::get(after, c));
      result[c] = (sum * m) >> kFractionBits;
      // The difference may wrap below zero, but unsigned arithmetic brings the sum out right,
      // since the true sum is never negative.
      inner[c] += Ch::get(after, c) - Ch::get(leaving, c);
    }
    out[x * outStride] = Ch::pack(result);
  };
  const auto clamped = [&](int32_t x) {
    step(x, at(int64_t{x} - w.f - 1), at(int64_t{x} + w.f + 1), at(int64_t{x} - w.f));
  };
  // The middle: x - f - 1 >= 0 and x + f + 1 <= last.
  const int32_t middleStart = std::min(w.f + 1, length), middleEnd = std::max(middleStart, last - w.f);
  int32_t x = 0;
  for (; x < middleStart; ++x) clamped(x);
  if (x < middleEnd) {
    // The running sums in locals, so that they stay in registers through the loop.
    uint32_t sums[kN];
    std::copy_n(inner, kN, sums);
    const T* before = in + x - w.f - 1;
    const T* after = in + x + w.f + 1;
    T* put = out + x * outStride;
    for (; x < middleEnd; ++x, ++before, ++after, put += outStride) {
      // before[1] is the element at x - f, the one that leaves the sum.
      const T b = *before, a = *after, l = before[1];
      uint32_t result[kN];
#pragma GCC unroll 4
      for (int c = 0; c < kN; ++c) {
        const uint32_t ac = Ch::get(a, c);
        result[c] = ((e * sums[c] + h * (Ch::get(b, c) + ac)) * m) >> kFractionBits;
        sums[c] += ac - Ch::get(l, c);
      }
      *put = Ch::pack(result);
    }
    // The tail goes on from where the middle stopped, so the sums have to be handed back to the
    // array that step uses.
    std::copy_n(sums, kN, inner);
  }
  for (; x < length; ++x) clamped(x);
}

template <class T>
void transpose(const T* src, ptrdiff_t srcStride, T* dst, ptrdiff_t dstStride, int32_t length, int32_t rows) {
  for (int32_t j = 0; j < rows; ++j) {
    const T* in = src + j * srcStride;
    for (int32_t i = 0; i < length; ++i) dst[i * dstStride + j] = in[i];
  }
}

// Blurs each row in passes and lets the last pass write with the destination's stride, which turns
// the row into a column without a separate transpose. The source and destination must not overlap.
template <class T>
void boxBlur(const T* src, ptrdiff_t srcStride, T* dst, ptrdiff_t dstStride, int32_t length, int32_t rows,
             int32_t passes, int phase, double size, uint32_t firstPrecision) {
  if (length <= 0 || rows <= 0) return;
  // Half the length is a whole-number division, so rows of fewer than four elements never blur: 3
  // / 2 = 1, and a blur needs a size above 1.
  size = std::min({size, kLargestBlur, static_cast<double>(length / 2)});
  constexpr bool kPixels = sizeof(T) == sizeof(Pixel);
  const bool blurs = size > 1;
  // With a size that would blur but no passes, the destination is left unwritten; a size of 1 or
  // less still gets transposed, whatever the number of passes.
  if (blurs && passes <= 0) return;
  if (!blurs) {
    transpose(src, srcStride, dst, dstStride, length, rows);
    // The two phases of a blur premultiply and take back the same pixels, whether or not this direction blurs.
    if constexpr (kPixels) {
      for (int32_t j = 0; j < rows; ++j) {
        if (phase == 0) {
          for (int32_t i = 0; i < length; ++i) premultiplyRow(&dst[i * dstStride + j], 1);
        } else if (phase == 1) {
          unpremultiplyColumn(dst + j, dstStride, static_cast<size_t>(length));
        }
      }
    }
    return;
  }
  const BoxWeights weights(size, firstPrecision);
  // Two rows of room let the passes go back and forth, so that none reads the row it writes.
  std::vector<T> scratch(2 * static_cast<size_t>(length));
  T* const first = scratch.data();
  T* const second = first + length;
  for (int32_t j = 0; j < rows; ++j) {
    T* const column = dst + j;
    const T* in = src + j * srcStride;
    if constexpr (kPixels) {
      if (phase == 0) {
        // The source is read-only and premultiplyRow works in place, so the row is copied. It goes
        // to `second` because the first pass may write to `first`.
        std::copy_n(in, length, second);
        premultiplyRow(second, static_cast<size_t>(length));
        in = second;
      }
    }
    for (int32_t pass = 0; pass < passes; ++pass) {
      const bool lastPass = pass == passes - 1;
      // Three passes write to `first`, then `second`, then the column.
      T* out = lastPass ? column : (pass % 2 == 0 ? first : second);
      boxPass(in, out, lastPass ? dstStride : 1, length, weights);
      in = out;
    }
    if constexpr (kPixels) {
      // This has to wait for the last pass: a blur of straight colours would let the colour of
      // transparent pixels bleed into their neighbours.
      if (phase == 1) unpremultiplyColumn(column, dstStride, static_cast<size_t>(length));
    }
  }
}

}  // namespace

// Negative sizes become 0. The raster points into `storage`, so anything that resizes the vector
// must set the raster again, as copyOf does.
PixelBuffer::PixelBuffer(int32_t width, int32_t height)
    : storage(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0))),
      raster{storage.data(), std::max(width, 0), std::max(height, 0), std::max(width, 0)} {}

PixelBuffer PixelBuffer::copyOf(const Raster& from) {
  // Assigning the whole run skips the zero fill that the sized constructor does. Rows with gaps,
  // and empty rasters, take the loop below.
  if (from.rowPixels == from.width && from.width > 0 && from.height > 0) {  // one run of pixels, copied as it is
    PixelBuffer copy(0, 0);
    copy.storage.assign(from.pixels, from.pixels + static_cast<size_t>(from.width) * static_cast<size_t>(from.height));
    copy.raster = {copy.storage.data(), from.width, from.height, from.width};
    return copy;
  }
  PixelBuffer copy(from.width, from.height);
  for (int32_t y = 0; y < from.height; ++y) CopyRow(copy.raster.row(y), from.row(y), static_cast<size_t>(from.width));
  return copy;
}

// Rectangles that only touch do not intersect. `out` is written even when the result is false, and
// may then have its edges crossed. It may be the same object as a or b, because the new value is
// built whole before it is assigned.
bool RectIntersect(GfxRect& out, const GfxRect& a, const GfxRect& b) {
  out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return out.left < out.right && out.top < out.bottom;
}

GfxRect RectSet(int32_t left, int32_t top, int32_t right, int32_t bottom) { return {left, top, right, bottom}; }

void RectOffset(int32_t dx, int32_t dy, GfxRect* rect) {
  if (rect) *rect = rect->offset(dx, dy);
}

// Returns how many parts it wrote; `out` needs room for four. With b from 0,0 to 10,10 and a from
// 2,2 to 5,5 the parts hold 20, 50, 6 and 15 pixels, which is 100 less the 9 shared. When a covers
// b the count is 0.
int RectSubtract(const GfxRect& a, const GfxRect& b, GfxRect out[4]) {
  GfxRect common;
  if (!RectIntersect(common, a, b)) {
    out[0] = b;
    return 1;
  }
  int count = 0;
  const auto add = [&](const GfxRect& part) {
    if (!part.empty()) out[count++] = part;
  };
  add({b.left, b.top, common.left, b.bottom});
  add({common.right, b.top, b.right, b.bottom});
  add({common.left, b.top, common.right, common.top});
  add({common.left, common.bottom, common.right, b.bottom});
  return count;
}

// Nothing is clipped here, so the rectangle's top left must lie in the raster before the address
// is read.
Pixel* PixelAddress(const Raster& raster, const GfxRect& rect, ptrdiff_t* rowPixels) {
  if (rowPixels) *rowPixels = raster.rowPixels;
  return raster.pixels + raster.rowPixels * rect.top + rect.left;
}

void FillRect(const Raster& raster, const GfxRect& rect, Pixel pixel) {
  GfxRect inside;
  if (!RectIntersect(inside, rect, raster.bounds())) return;
  for (int32_t y = inside.top; y < inside.bottom; ++y)
    std::fill(&raster.at(inside.left, y), &raster.at(inside.right, y), pixel);
}

// Colours are straight, so only the alpha byte is scaled; an alpha of 0 clears the colour as well.
Pixel AlphaScale(Pixel p, uint32_t alpha) {
  if (alpha == 0) return 0;
  if (alpha == kByte) return p;
  return withAlpha(p, scaleRounded(alphaOf(p), alpha));
}

Pixel BlendOver(Pixel dst, Pixel src, uint32_t alpha) {
  const uint32_t a = alphaOf(src);
  Pixel premultiplied = src;
  if (a == 0) {
    premultiplied = 0;
  } else if (a != kByte) {
    const uint32_t red = (byteAt(src, 2) * a * 257 + 32895) >> 16;
    premultiplied =
        (src & kOpaque) | red << 16 | scaleRounded(byteAt(src, 1), a) << 8 | scaleRounded(byteAt(src, 0), a);
  }
  // The share of dst that is kept, in 256ths: alpha 255 keeps none, 128 keeps 128 and 0 keeps all
  // 256. The premultiplied src is added whole, whatever alpha is, hence the limit on each sum.
  const uint32_t k = 256 - alpha * 256 / kByte;
  Pixel result = 0;
  for (int c = 0; c < 4; ++c) {
    const uint32_t sum = byteAt(premultiplied, c) + (k * byteAt(dst, c)) / 256;
    result |= std::min(sum, kByte) << (8 * c);
  }
  return result;
}

void CompositeRow(Pixel* dst, const Pixel* src, size_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = CompositePixel(dst[i], src[i]);
}

void CopyRow(Pixel* dst, const Pixel* src, size_t count) { std::copy_n(src, count, dst); }

void MaskRow(Pixel* dst, const uint8_t* mask, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t m = mask[i];
    // The division by 256 would take 255 down to 254, so a full mask leaves the pixel as it is.
    // Other values scale all four channels, rounding down: 200 under a mask of 128 becomes 100.
    if (m == kByte) continue;
    Pixel out = 0;
    if (m != 0) {
      for (int c = 0; c < 4; ++c) out |= (byteAt(dst[i], c) * m / 256) << (8 * c);
    }
    dst[i] = out;
  }
}

namespace {

RUVI_WIDE_VECTORS void alphaRow(const Pixel* __restrict in, uint8_t* __restrict out, int32_t count, uint8_t flip) {
  for (int32_t x = 0; x < count; ++x) out[x] = alphaOf(in[x]) ^ flip;
}

}  // namespace

// `mask` receives the rectangle's top left first, not the surface's. The rectangle must lie within
// the source, as it is not clipped.
void CopyAlphaToMask(const Raster& source, uint8_t* mask, const GfxRect& rect, ptrdiff_t stride, bool invert) {
  if (!source.pixels || !mask || rect.empty()) return;
  // An exclusive or with 255 is the same as 255 - alpha, as 80 becomes 175, and with 0 it changes
  // nothing, so one loop serves both.
  const uint8_t flip = invert ? kByte : 0;
  const int32_t width = rect.width();
  for (int32_t y = rect.top; y < rect.bottom; ++y)
    alphaRow(&source.at(rect.left, y), mask + (y - rect.top) * stride, width, flip);
}

void CopyOrComposite(const Raster& source, const Raster& target, const GfxRect& sourceRect, GfxPoint targetPoint,
                     const MaskPlace* mask, bool copy, GfxRect* copied) {
  if (!source.pixels || !target.pixels || sourceRect.empty()) return;
  // Each clip is carried back to the other rectangle by this shift. A source from 0 to 10 placed
  // at -3 covers 0 to 7 of the target, so `from` becomes 3 to 10.
  const GfxPoint shift = targetPoint - sourceRect.topLeft();
  GfxRect from, to;
  if (!RectIntersect(from, sourceRect, source.bounds())) return;
  if (!RectIntersect(to, from.offset(shift), target.bounds())) return;
  from = to.offset(-shift);
  GfxPoint maskShift;
  if (mask) {
    maskShift = mask->at - sourceRect.topLeft();
    GfxRect inMask;
    if (!mask->mask || !RectIntersect(inMask, from.offset(maskShift), mask->bounds)) return;
    from = inMask.offset(-maskShift);
    to = from.offset(shift);
  }
  // Set only when there is something to draw; the returns above leave the caller's rectangle
  // untouched.
  if (copied) *copied = to;
  const auto count = static_cast<size_t>(from.width());
  std::vector<Pixel> scratch(mask ? count : 0);
  for (int32_t y = 0; y < from.height(); ++y) {
    const Pixel* in = &source.at(from.left, from.top + y);
    Pixel* out = &target.at(to.left, to.top + y);
    if (mask) {
      const GfxRect& bounds = mask->bounds;
      const uint8_t* maskRow = mask->mask + (from.top + y + maskShift.y - bounds.top) * bounds.width() +
                               (from.left + maskShift.x - bounds.left);
      CopyRow(scratch.data(), in, count);
      MaskRow(scratch.data(), maskRow, count);
      in = scratch.data();
    }
    // Where the mask is 0, copying overwrites the target with transparent pixels, while
    // compositing keeps a target pixel that has any alpha.
    copy ? CopyRow(out, in, count) : CompositeRow(out, in, count);
  }
}

float QualityFactor(int64_t quality) {
  if (quality >= 0 && quality <= kHighQuality) return kQualityFactors[static_cast<size_t>(quality)];
  // The halving is done in whole numbers before the conversion, so 11 gives 5.
  return static_cast<float>(quality / 2);
}

void BoxBlur32(const Pixel* src, ptrdiff_t srcStride, Pixel* dst, ptrdiff_t dstStride, int32_t length, int32_t rows,
               int32_t passes, int phase, double size) {
  constexpr uint32_t kPixelPrecision = 64;
  boxBlur(src, srcStride, dst, dstStride, length, rows, passes, phase, size, kPixelPrecision);
}

namespace {

// One pass of a mask's columns, row by row: each column keeps its running sum in `sums`, and every sum of a row steps
// together, so that the pass reads and writes whole rows. The arithmetic is the row pass's, element for element.
RUVI_WIDE_VECTORS void columnPass(const uint8_t* in, uint8_t* __restrict out, int32_t width, int32_t height,
                                  const BoxWeights& w, uint32_t* __restrict sums) {
  const int64_t last = height - 1;
  const auto row = [&](int64_t y) { return in + std::clamp<int64_t>(y, 0, last) * width; };
  // sums[x] holds column x over the rows y - f to y + f, here for y = 0. `in` and `out` must be
  // different buffers, since rows above y are read again.
  std::fill_n(sums, width, 0u);
  for (int64_t k = -w.f; k <= w.f; ++k) {
    const uint8_t* r = row(k);
    for (int32_t x = 0; x < width; ++x) sums[x] += r[x];
  }
  const uint32_t e = w.e, h = w.h, m = static_cast<uint32_t>(w.m);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* __restrict before = row(int64_t{y} - w.f - 1);
    const uint8_t* __restrict after = row(int64_t{y} + w.f + 1);
    const uint8_t* __restrict leaving = row(int64_t{y} - w.f);
    uint8_t* __restrict put = out + static_cast<ptrdiff_t>(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t a = after[x];
      put[x] = static_cast<uint8_t>(((e * sums[x] + h * (before[x] + a)) * m) >> kFractionBits);
      sums[x] += a - leaving[x];
    }
  }
}

}  // namespace

void BoxBlurMask(uint8_t* mask, int32_t width, int32_t height, int32_t passes, double sizeX, double sizeY,
                 std::vector<uint8_t>& scratch) {
  if (width <= 0 || height <= 0 || passes <= 0) return;
  constexpr uint32_t kMaskPrecision = 128;
  const auto area = static_cast<size_t>(width) * static_cast<size_t>(height);
  // The first `area` bytes take whole passes down the columns, and the two rows after them serve
  // the passes across. The room only grows, so a smaller mask later needs no allocation.
  if (scratch.size() < area + 2 * static_cast<size_t>(width)) scratch.resize(area + 2 * static_cast<size_t>(width));
  uint8_t* const other = scratch.data();
  // Across: each row through its passes in two rows of room, the last pass writing the row back.
  if (const double size = std::min({sizeX, kLargestBlur, static_cast<double>(width / 2)}); size > 1) {
    const BoxWeights weights(size, kMaskPrecision);
    uint8_t* const first = other + area;
    uint8_t* const second = first + width;
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* const line = mask + static_cast<ptrdiff_t>(y) * width;
      // The last pass writes to `line`, so the passes must start from a copy of it.
      std::copy_n(line, width, second);
      const uint8_t* in = second;
      for (int32_t pass = 0; pass < passes; ++pass) {
        uint8_t* out = pass == passes - 1 ? line : (pass % 2 == 0 ? first : second);
        boxPass(in, out, 1, width, weights);
        in = out;
      }
    }
  }
  // Down: whole passes over the mask, from one buffer to the other, ending in the mask.
  if (const double size = std::min({sizeY, kLargestBlur, static_cast<double>(height / 2)}); size > 1) {
    const BoxWeights weights(size, kMaskPrecision);
    std::vector<uint32_t> sums(static_cast<size_t>(width));
    uint8_t* in = mask;
    uint8_t* out = other;
    for (int32_t pass = 0; pass < passes; ++pass) {
      columnPass(in, out, width, height, weights, sums.data());
      std::swap(in, out);
    }
    // After an odd number of passes the result lies in the scratch buffer; after an even number it
    // is already in the mask.
    if (in != mask) std::copy_n(in, area, mask);
  }
}

int32_t truncToInt(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLowest = std::numeric_limits<int32_t>::min(), kHighest = std::numeric_limits<int32_t>::max();
  // The limits come before the cast, because casting a double outside the integer's range is
  // undefined. 3.9 gives 3, -3.9 gives -3 and 1e10 gives 2147483647.
  return static_cast<int32_t>(std::clamp(std::trunc(value), kLowest, kHighest));
}

}  // namespace ruvi::filters
