/*
 * Builds a table with one entry per ink, holding the row loops for the pixel formats that the ink
 * supports and flags for what it depends on. Each loop is a template instantiated for one ink, so
 * the choice of formula is made at compile time and not per pixel. The 32-bit loop serves every
 * ink, while the 8-bit and 16-bit loops serve some. A caller gets an entry from findInkRoutines,
 * fills in an InkConstants in the working format and runs the chosen routine on each row.
 */
#include "graphics/blit/ink_rows.h"

#include <algorithm>

#include "graphics/blit/row_routine.h"

namespace ruvi {
namespace {

using enum Ink;

// Takes the bits of `set` where `selector` has ones, and those of `clear` elsewhere.
constexpr uint32_t selectBits(uint32_t selector, uint32_t set, uint32_t clear) {
  return (selector & set) | (~selector & clear);
}

// The logical inks on direct colour, where white is all ones. With black and white they are the plain inks.
template <Ink I>
constexpr uint32_t logicalInk(uint32_t d, uint32_t s, uint32_t fore, uint32_t back) {
  if constexpr (I == NotCopy) return selectBits(s, fore, back);
  if constexpr (I == Transparent) return selectBits(s, d, fore);
  if constexpr (I == NotTransparent) return selectBits(s, fore, d);
  if constexpr (I == Reverse) return ~d ^ s;
  if constexpr (I == NotReverse) return d ^ s;
  if constexpr (I == Ghost) return selectBits(s, d, back);
  if constexpr (I == NotGhost) return selectBits(s, back, d);
  // Copy, the background-transparent ink and both blends end here. With fore all zeros and back
  // all ones the result is the source itself.
  return selectBits(s, back, fore);
}

// Works on one channel of 0 to 255. Adding 200 and 100 wraps to 44 with Add and stops at 255 with
// AddPin.
template <Ink I>
constexpr uint32_t arithmeticInk(uint32_t d, uint32_t s) {
  if constexpr (I == Add) return (d + s) & 0xFF;
  if constexpr (I == Subtract) return (d - s) & 0xFF;
  if constexpr (I == AddPin) return std::min(d + s, 255u);
  // Taking the larger first keeps the unsigned difference from wrapping: 50 less 80 gives 0.
  if constexpr (I == SubtractPin) return std::max(d, s) - s;
  if constexpr (I == Darkest) return std::min(d, s);
  return std::max(d, s);
}

// A factor of 256 keeps a channel as it is. With factor 128 and addend 64, a value of 200 becomes
// 100 + 64 = 164.
constexpr uint32_t lighten(uint32_t s, const InkConstants& c) {
  const auto channel = [&c](uint32_t value, size_t i) {
    return std::min(c.lightenAddend[i] + (c.lightenFactor[i] * value >> 8), 255u);
  };
  return packRgb(channel(redOf(s), 0), channel(greenOf(s), 1), channel(blueOf(s), 2));
}

// The order of the tests matters: Lighten and Darken also have codes above Add, so they must be
// caught first. They share one formula, and any difference between them has to come from the
// constants.
template <Ink I, bool Colorizing>
constexpr uint32_t inkColor32(uint32_t d, uint32_t s, const InkConstants& c) {
  if constexpr (I == Lighten || I == Darken) {
    return lighten(s, c);
  } else if constexpr (I >= Add) {
    return eachChannel([](uint32_t a, uint32_t b) { return arithmeticInk<I>(a, b); }, d, s);
  } else {
    const uint32_t inked = logicalInk<I>(d, s, Colorizing ? c.foreColor : 0, Colorizing ? c.backColor : ~0u);
    return isBlendInk(I) ? mixColors<256>(d, inked, c.blendLevel) : inked & kColorBits;
  }
}

template <Ink I, bool Colorizing>
RUVI_ROW_ROUTINE void inkRow32(uint32_t* __restrict dst, const uint32_t* __restrict src, int count,
                               const InkConstants& constants) {
  // Stores through dst cannot change a local copy, so the constants need not be read again for
  // each pixel.
  const InkConstants c = constants;
  for (int i = 0; i < count; ++i) {
    const uint32_t d = dst[i];
    const uint32_t s = src[i];
    const uint32_t inked = inkColor32<I, Colorizing>(d, s, c) | (s & kAlphaBits) | c.sourceAlphaFill;
    // The key is compared without alpha, and a skipped pixel keeps the destination's own alpha.
    dst[i] = isKeyedInk(I) && (s & kColorBits) == c.keyColor ? d : inked;
  }
}

// White is all zeros among indices, so an ink looks the same when everything is complemented.
template <Ink I, bool Colorizing>
RUVI_ROW_ROUTINE void inkRow8(uint8_t* __restrict dst, const uint8_t* __restrict src, int count,
                              const InkConstants& constants) {
  // For Transparent, a source index of 0 becomes all ones and selects the destination; a source of
  // 255 selects fore, which is complemented back to 255, or to the fore index when colourising.
  const uint32_t fore = Colorizing ? ~constants.foreColor : 0;
  const uint32_t back = Colorizing ? ~constants.backColor : ~0u;
  const auto key = static_cast<uint8_t>(constants.keyColor);
  for (int i = 0; i < count; ++i) {
    const uint8_t d = dst[i];
    const auto inked = static_cast<uint8_t>(~logicalInk<I>(~uint32_t{d}, ~uint32_t{src[i]}, fore, back));
    dst[i] = isKeyedInk(I) && src[i] == key ? d : inked;
  }
}

// Unlike the 32-bit blend, its weights sum to 255.
void blendKeyedRow8(uint8_t* dst, const uint8_t* src, int count, const InkConstants& c) {
  // Source indices are looked up in the destination's palette, so they must already be translated
  // to it. The mix returns to an index through the inverse table, so both tables must be set.
  for (int i = 0; i < count; ++i) {
    if (src[i] == c.keyColor) continue;
    dst[i] = c.dstInverse[narrowTo15(mixColors<255>(c.dstPalette32[dst[i]], c.dstPalette32[src[i]], c.blendLevel))];
  }
}

// Serves plain copies and keyed copies only. The key must be a 15-bit colour, since the source's
// top bit is masked off for the comparison, though it is still written.
template <Ink I>
RUVI_ROW_ROUTINE void inkRow16(uint16_t* __restrict dst, const uint16_t* __restrict src, int count,
                               const InkConstants& constants) {
  const auto key = static_cast<uint16_t>(constants.keyColor);
  for (int i = 0; i < count; ++i) {
    const uint16_t d = dst[i];
    dst[i] = isKeyedInk(I) && (src[i] & kColorBits15) == key ? d : src[i];
  }
}

// What an ink depends on and where it works: kReads if the result needs the old destination, kFore
// and kBack if that colour can change it, kOnIndices and kOn16 for the narrower formats.
enum Trait : unsigned { kReads = 1, kFore = 2, kBack = 4, kOnIndices = 8, kOn16 = 16 };

// Pointers that no trait fills stay null. An ink with kFore alone still gets a colourising loop
// that may read backColor, as BackgroundTransparent's does, so that constant must be filled in
// too.
template <Ink I, unsigned Traits>
constexpr InkRoutines routines() {
  constexpr bool kColorizes = (Traits & (kFore | kBack)) != 0;
  InkRoutines r{};
  r.ink = I;
  r.readsDestination = (Traits & kReads) != 0;
  r.usesForeColor = (Traits & kFore) != 0;
  r.usesBackColor = (Traits & kBack) != 0;
  r.plain32 = inkRow32<I, false>;
  r.colorizing32 = inkRow32<I, kColorizes>;
  if constexpr ((Traits & kOnIndices) != 0) {
    r.plain8 = inkRow8<I, false>;
    r.colorizing8 = inkRow8<I, kColorizes>;
  }
  // This ink has no kOnIndices, so its colourising 8-bit pointer stays null.
  if constexpr (I == BlendBackgroundTransparent) r.plain8 = blendKeyedRow8;
  if constexpr ((Traits & kOn16) != 0) r.plain16 = inkRow16<I>;
  return r;
}

// Entries are found by their ink field, so their order is free.
const InkRoutines kInkRoutines[] = {
    routines<Copy, kFore | kBack | kOnIndices | kOn16>(),
    routines<NotCopy, kFore | kBack>(),
    routines<BackgroundTransparent, kReads | kFore | kOnIndices | kOn16>(),
    routines<Transparent, kReads | kFore | kOnIndices>(),
    routines<NotTransparent, kReads | kFore | kOnIndices>(),
    routines<Reverse, kReads | kOnIndices>(),
    routines<NotReverse, kReads | kOnIndices>(),
    routines<Ghost, kReads | kBack | kOnIndices>(),
    routines<NotGhost, kReads | kBack | kOnIndices>(),
    routines<Blend, kReads | kFore | kBack>(),
    // Its back colour is the key, as for the unblended ink, so only a fore colour colourises.
    routines<BlendBackgroundTransparent, kReads | kFore>(),
    routines<Add, kReads>(),
    routines<Subtract, kReads>(),
    routines<AddPin, kReads>(),
    routines<SubtractPin, kReads>(),
    routines<Darkest, kReads>(),
    routines<Lightest, kReads>(),
    routines<Lighten, 0>(),
    routines<Darken, 0>(),
};

}  // namespace

// The result points into a constant table and stays valid for the whole run.
const InkRoutines* findInkRoutines(Ink ink) {
  const auto* found = std::ranges::find(kInkRoutines, ink, &InkRoutines::ink);
  return found == std::end(kInkRoutines) ? nullptr : found;
}

}  // namespace ruvi
