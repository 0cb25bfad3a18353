/*
 * Mixes working rows into a destination row in place, and stores 32-bit pixels at smaller depths.
 * blt_ChooseWriter picks the storing routine for a depth, and the caller then hands that routine a
 * RowTarget and the pixels. The mixing routines differ in where the weight comes from: coverage
 * bytes, a mask for each channel, or the source's own alpha. Weights count in 255ths, and the two
 * ends, 0 and 255, are handled apart from the mix.
 */
#include "graphics/blit/row_writers.h"

#include <algorithm>

#include "graphics/blit/row_routine.h"

namespace ruvi {
namespace {

constexpr uint32_t kFull = 255;

// With so few colours to choose from, channels are rounded to five bits rather than cut.
void writePackedIndices(const RowTarget& target, const uint32_t* pixels, int count) {
  for (int i = 0; i < count; ++i) {
    // Adding 4, half a five-bit step, before the cut rounds to the nearest: 100 becomes 104 and
    // gives 13 rather than 12. The cap stops 252 and above from passing 255.
    const uint32_t rounded = eachChannel([](uint32_t c) { return std::min(c + 4, kFull); }, pixels[i]);
    storeIndex(target.row, target.x + i, target.depth, target.inverse[narrowTo15(rounded)]);
  }
}

void writeNearestIndices(const RowTarget& target, const uint32_t* pixels, int count) {
  // No masked colour equals this value, so the first pixel is always looked up. Later pixels
  // search the table only when the colour changes.
  uint32_t lastColor = ~0u;
  uint8_t index = 0;
  for (int i = 0; i < count; ++i) {
    if (const uint32_t color = pixels[i] & kColorBits; color != lastColor) {
      lastColor = color;
      index = clr_NearestIndex(*target.table, color);
    }
    storeIndex(target.row, target.x + i, target.depth, index);
  }
}

void write8(const RowTarget& target, const uint32_t* pixels, int count) {
  uint8_t* __restrict out = target.row + target.x;
  const uint8_t* inverse = target.inverse;
  for (int i = 0; i < count; ++i) out[i] = inverse[narrowTo15(pixels[i])];
}

RUVI_ROW_ROUTINE void write16(const RowTarget& target, const uint32_t* pixels, int count) {
  uint16_t* out = reinterpret_cast<uint16_t*>(target.row) + target.x;
  for (int i = 0; i < count; ++i) out[i] = narrowTo15(pixels[i]);
}

void write24(const RowTarget& target, const uint32_t* pixels, int count) {
  for (int i = 0; i < count; ++i) storePixel24(target.row, target.x + i, pixels[i]);
}

template <typename Pixel>
RUVI_ROW_ROUTINE void selectPixels(Pixel* __restrict dst, const Pixel* __restrict src,
                                   const uint8_t* __restrict coverage, int count) {
  // Uncovered pixels are written back unchanged, which leaves the loop without a branch. Any
  // coverage but 0 takes the source whole.
  for (int i = 0; i < count; ++i) {
    const Pixel d = dst[i];
    const Pixel s = src[i];
    dst[i] = coverage[i] ? s : d;
  }
}

RUVI_ROW_ROUTINE void mixRow32(uint32_t* __restrict dst, const uint32_t* __restrict src,
                               const uint8_t* __restrict coverage, int count, uint32_t keptBits) {
  for (int i = 0; i < count; ++i) {
    const uint32_t d = dst[i];
    const uint32_t s = src[i];
    const uint32_t a = coverage[i];
    // With keptBits 0 a fully covered pixel takes the source's alpha too; with kAlphaBits it takes
    // only the colour.
    const uint32_t whole = (s & ~keptBits) | (d & keptBits);
    const uint32_t mixed = mixColorsBy255(d, s, a) | (d & kAlphaBits);
    dst[i] = a == 0 ? d : a == kFull ? whole : mixed;
  }
}

}  // namespace

RowWriter blt_ChooseWriter(int depth, bool exactMatching) {
  if (depth == 24) return write24;
  if (depth == 16) return write16;
  if (exactMatching) return writeNearestIndices;
  return depth == 8 ? write8 : writePackedIndices;
}

template <typename Pixel>
void copyWhereCovered(Pixel* dst, const Pixel* src, const uint8_t* coverage, int count) {
  selectPixels(dst, src, coverage, count);
}
// The template's body is in this source file, so other files can link only against the pixel types
// instantiated here.
template void copyWhereCovered(uint8_t*, const uint8_t*, const uint8_t*, int);
template void copyWhereCovered(uint16_t*, const uint16_t*, const uint8_t*, int);
template void copyWhereCovered(uint32_t*, const uint32_t*, const uint8_t*, int);

void mixByCoverage(uint32_t* dst, const uint32_t* src, const uint8_t* coverage, int count, bool keepAlpha) {
  mixRow32(dst, src, coverage, count, keepAlpha ? kAlphaBits : 0);
}

void mixByCoverage(uint16_t* dst, const uint16_t* src, const uint8_t* coverage, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t a = coverage[i];
    if (a == 0) continue;
    dst[i] = a == kFull ? src[i] : narrowTo15(mixColorsBy255(spreadFrom15(dst[i]), spreadFrom15(src[i]), a));
  }
}

// A channel with mask 51, destination 200 and source 100 becomes (51 * 200 + 204 * 100) / 255 =
// 120. Unless the whole mask word is set, alpha comes from the source.
void mixByChannelMask(uint32_t* dst, const uint32_t* src, const uint32_t* mask, int count) {
  const auto mix = [](uint32_t d, uint32_t s, uint32_t m) {
    return m == kFull ? d : m == 0 ? s : divideBy255(m * d + s * (kFull - m));
  };
  for (int i = 0; i < count; ++i) {
    if (mask[i] != ~0u) dst[i] = eachChannel(mix, dst[i], src[i], mask[i]) | (src[i] & kAlphaBits);
  }
}

RUVI_ROW_ROUTINE void compositeStraight(uint32_t* __restrict dst, const uint32_t* __restrict src, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t d = dst[i];
    const uint32_t s = src[i];
    const uint32_t a = alphaOf(s);
    // At full alpha the mix is the source's colour itself.
    const uint32_t mixed = mixColorsBy255(d, s, a) | kAlphaBits;
    // A fully transparent source must leave the destination's alpha alone, while the mix would
    // make it opaque.
    dst[i] = a == 0 ? d : mixed;
  }
}

RUVI_ROW_ROUTINE void compositePremultiplied(uint32_t* __restrict dst, const uint32_t* __restrict src, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t d = dst[i];
    const uint32_t s = src[i];
    const uint32_t a = alphaOf(s);
    // The source is already scaled by its alpha, so only the destination is weighted: alpha 128,
    // source 128 and destination 200 give 128 + 100 = 228. The cap holds channels that exceed
    // their alpha.
    const auto over = [a](uint32_t dc, uint32_t sc) { return std::min(sc + divideBy255(dc * (kFull - a)), kFull); };
    const uint32_t mixed = eachChannel(over, d, s) | kAlphaBits;
    dst[i] = a == 0 ? d : a == kFull ? s : mixed;
  }
}

}  // namespace ruvi
