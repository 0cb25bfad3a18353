/*
 * Turns a copy request into a BlitState, or refuses it. planBlit first settles the ink and the
 * flags that follow from it, then picks the narrowest working format that can still give the
 * result, and only then loads palettes and computes constants, because their values depend on that
 * format. The palettes are shared by all plans and a state merely points at them, so a state must
 * be used up before the next request is planned.
 */
#include "graphics/blit/blit_state.h"

#include <algorithm>

#include "graphics/blit/blitter.h"
#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

// They outlive a copy, since the next one mostly has the same tables.
RowPalette sourcePalette;
RowPalette destinationPalette;

int maskDepth(const BlitRequest& r) { return r.mask ? r.mask->depth : 0; }

// A mask below 32 bits has to be indexed, since its values are read as coverage levels and not as
// colours.
bool hasKnownDepths(const BlitRequest& r) {
  const bool maskIsKnown = !r.mask || r.mask->depth == 32 || (isPixelDepth(r.mask->depth) && r.mask->isIndexed());
  return isPixelDepth(r.src.depth) && isPixelDepth(r.dst.depth) && maskIsKnown;
}

// At full opacity a blend gives the same result as its plain counterpart, which needs no mixing
// and may therefore run in a narrow format.
Ink effectiveInk(const InkParams& params) {
  if (!isBlendInk(params.ink) || params.blendLevel < kOpaqueBlend) return params.ink;
  return params.ink == Ink::Blend ? Ink::Copy : Ink::BackgroundTransparent;
}

// Black as foreground and white as background change nothing, so they count as no colouring and
// leave the plain routines in use. An index beyond the destination's table turns colouring off
// altogether.
bool colorizes(const BlitRequest& r, const InkRoutines& ink) {
  const auto isUnknown = [&r](ColorRecord c) { return !c.isRgb() && c.index() >= clr_GetColorCount(r.dstTable); };
  if ((ink.usesForeColor && isUnknown(r.colors.fore)) || (ink.usesBackColor && isUnknown(r.colors.back))) return false;
  return (ink.usesForeColor && blt_ColorToPixel32(r.colors.fore, r.dstTable) != 0) ||
         (ink.usesBackColor && blt_ColorToPixel32(r.colors.back, r.dstTable) != kColorBits);
}

// Averaging would smear a mask's edge or a key colour, so those copies pick rows instead.
void planAveraging(const BlitRequest& r, BlitState& state) {
  // A quadrilateral is sampled by the resampler, one source pixel for each destination pixel, so
  // there are no groups to average.
  if (r.quad) return;
  const bool shorter = int64_t{r.dstRect.bottom} - r.dstRect.top < r.srcRect.height();
  const bool narrower = int64_t{r.dstRect.right} - r.dstRect.left < r.srcRect.width();
  const bool staysSharp = r.mask || isKeyedInk(state.ink->ink);
  state.averagesRows = shorter && !staysSharp;
  // A masked copy from 100x100 to 50x50 averages nothing, but one to 50x100 still averages its
  // columns. Only read32 looks at this flag, so it has no effect in the narrow formats.
  state.averagesColumns = narrower && !(shorter && staysSharp) && r.src.depth >= 8;
}

// Tables are compared by address: two tables with equal colours still count as different.
bool sharesIndices(const BlitRequest& r) { return r.src.depth == r.dst.depth && r.srcTable == r.dstTable; }

// Indices cannot be mixed, so only a mask of one bit will do. Dithering matters only if colours
// have to be converted, which shared indices avoid.
bool canWorkOnIndices(const BlitRequest& r, const BlitState& state) {
  if (r.dst.depth != 8 || r.dither == DitherMode::ExactMatch || maskDepth(r) > 1) return false;
  if (state.dithers && !sharesIndices(r)) return false;
  if (!state.colorizes) return state.ink->plain8 != nullptr;
  return state.ink->colorizing8 && (state.ink->ink != Ink::Copy || r.src.depth == 1);
}

bool canWorkOn16(const BlitRequest& r, const BlitState& state) {
  if (r.dst.depth != 16 || !state.ink->plain16 || state.colorizes) return false;
  // A 16-bit source loses nothing on the way, so dithering does not stand in its way. For it an
  // 8-bit mask is also possible, because drawNarrow can mix 16-bit pixels.
  return r.src.depth == 16 ? maskDepth(r) <= 1 || maskDepth(r) == 8 : maskDepth(r) <= 1 && !state.dithers;
}

WorkFormat chooseFormat(const BlitRequest& r, const BlitState& state) {
  if (r.src.hasAlpha() || state.averagesRows) return WorkFormat::Rgb32;
  if (canWorkOnIndices(r, state)) return WorkFormat::Indices;
  return canWorkOn16(r, state) ? WorkFormat::Rgb16 : WorkFormat::Rgb32;
}

// Fails when a table has fewer colours than the depth can address, such as 15 colours for 4 bits,
// since the row routines look up whatever index a pixel holds.
bool loadTables(const BlitRequest& r, BlitState& state) {
  state.srcPalette = &sourcePalette;
  state.dstPalette = &destinationPalette;
  // Indices that go through unchanged need no colours. The palettes then keep what an earlier copy
  // loaded, and nothing may read them.
  if (state.format == WorkFormat::Indices && sharesIndices(r) && !isBlendInk(state.ink->ink)) return true;

  const auto covers = [](const ColorTable* table, int depth) { return clr_GetColorCount(table) >= 1 << depth; };
  if (r.src.isIndexed()) {
    if (!covers(r.srcTable, r.src.depth)) return false;
    sourcePalette.load(*r.srcTable);
  }
  if (r.dst.isIndexed()) {
    if (!covers(r.dstTable, r.dst.depth) || !r.dstInverse) return false;
    destinationPalette.load(*r.dstTable);
    state.constants.dstPalette32 = destinationPalette.pixels32;
    state.constants.dstInverse = r.dstInverse->cells.data();
  }
  return true;
}

// Under a shared table, a shallow index spreads over the byte, so that white and black stay at the ends.
void buildIndexMap(const BlitRequest& r, BlitState& state) {
  // Without a map, readIndices takes the indices as they are, or converts through the inverse
  // table if the source has none.
  if (!r.src.isIndexed() || sharesIndices(r)) return;
  auto& map = state.indexMap.emplace();
  const int last = (1 << r.src.depth) - 1;
  for (int i = 0; i <= last; ++i) {
    // Two bits under a shared table become 0, 85, 170 and 255. With different tables each index
    // goes by way of its 15-bit colour, so loadTables must have filled the source palette before.
    map[i] = r.srcTable == r.dstTable ? static_cast<uint8_t>(i * 255 / last)
                                      : r.dstInverse->cells[sourcePalette.pixels15[i]];
  }
}

// All three are destination indices, because the source row is already mapped to those when the
// ink sees it.
void setIndexConstants(const BlitRequest& r, InkConstants& c) {
  c.foreColor = blt_ColorToIndex(r.colors.fore, r.dstTable, r.dstInverse);
  c.backColor = blt_ColorToIndex(r.colors.back, r.dstTable, r.dstInverse);
  c.keyColor = blt_ColorToIndex(r.ink.keyColor, r.dstTable, r.dstInverse);
}

// Each channel on a scale of 0 to 256.
std::array<uint32_t, 3> blt_ColorToLightenChannels(ColorRecord color, const ColorTable* table) {
  const uint32_t pixel = blt_ColorToPixel32(color, table);
  // With 255 raised to 256, a full channel multiplies without loss: 256 * 200 >> 8 is still 200.
  return {redOf(pixel) * 256 / 255, greenOf(pixel) * 256 / 255, blueOf(pixel) * 256 / 255};
}

void setLightenConstants(const InkParams& ink, const ColorTable* table, InkConstants& c) {
  c.lightenFactor = blt_ColorToLightenChannels(ink.tintColor, table);
  c.lightenAddend = blt_ColorToLightenChannels(ink.offsetColor, table);
  if (ink.ink == Ink::Lighten) {
    // Raises black by what the tint takes away from white. A tint channel of 51 gives a factor of
    // 51 and adds 205, so 0 becomes 205 and 255 stays 255.
    for (size_t i = 0; i < c.lightenAddend.size(); ++i) c.lightenAddend[i] += 256 - c.lightenFactor[i];
  }
}

void setColorConstants(const BlitRequest& r, WorkFormat format, InkConstants& c) {
  c.foreColor = blt_ColorToPixel32(r.colors.fore, r.dstTable);
  c.backColor = blt_ColorToPixel32(r.colors.back, r.dstTable);
  // A destination without a table leaves the source's table to explain an indexed key colour.
  c.keyColor = blt_ColorToPixel32(r.ink.keyColor, r.dstTable ? r.dstTable : r.srcTable);
  if (format == WorkFormat::Rgb16) {
    c.keyColor = narrowTo15(c.keyColor);
  } else if (r.src.depth == 16) {
    // The key loses the same low bits as the 16-bit source pixels did, or else it would never
    // equal them once they are widened.
    c.keyColor = widenFrom15(narrowTo15(c.keyColor));
  }
  c.sourceAlphaFill = r.src.hasAlpha() ? 0 : kAlphaBits;

  setLightenConstants(r.ink, r.dstTable, c);
}

RowWriter chooseWriter(const BlitRequest& r, const BlitState& state) {
  // No writer is needed when the working row already has the destination's format; draw32 and
  // drawNarrow then write straight into it.
  if (state.format != WorkFormat::Rgb32 || r.dst.depth == 32) return nullptr;
  // The noise pattern needs whole rows, which a quadrilateral does not have.
  if (state.dithers) return chooseDitherWriter(r.dst.depth, r.dither == DitherMode::Patterned && !r.quad);
  return blt_ChooseWriter(r.dst.depth, r.dither == DitherMode::ExactMatch);
}

}  // namespace

// Refuses an ink without routines, an unknown depth, a table that is too short and an indexed
// destination whose inverse table is needed but absent.
std::optional<BlitState> planBlit(const BlitRequest& r) {
  BlitState state;
  state.ink = findInkRoutines(effectiveInk(r.ink));
  if (!state.ink || !hasKnownDepths(r)) return std::nullopt;

  state.colorizes = colorizes(r, *state.ink);
  // A destination with its own alpha takes the source's alpha bits as data, so nothing is
  // composited.
  state.compositesAlpha = r.src.hasAlpha() && !r.dst.hasAlpha();
  state.dithers = (r.dst.depth == 8 || r.dst.depth == 16) &&
                  (r.dither == DitherMode::Diffusion || r.dither == DitherMode::Patterned);
  planAveraging(r, state);
  // Reads the flags for colouring, dithering and row averaging, so they must be settled by now.
  state.format = chooseFormat(r, state);
  if (!loadTables(r, state)) return std::nullopt;

  state.writer = chooseWriter(r, state);
  state.constants.blendLevel = static_cast<uint8_t>(r.ink.blendLevel);
  if (state.format == WorkFormat::Indices) {
    buildIndexMap(r, state);
    setIndexConstants(r, state.constants);
  } else {
    setColorConstants(r, state.format, state.constants);
  }
  return state;
}

// Gives a single colour the same arithmetic as the pixels of a copy; other inks leave it alone.
// With a tint channel of 128 and a black offset, a value of 100 becomes 50 under Darken and 128 +
// 50 = 178 under Lighten.
ColorRecord blt_TintColor(const InkParams& ink, ColorRecord color, const ColorTable* table) {
  if (ink.ink != Ink::Lighten && ink.ink != Ink::Darken) return color;
  InkConstants c;
  setLightenConstants(ink, table, c);
  const uint32_t pixel = blt_ColorToPixel32(color, table);
  const auto channel = [&](size_t i, int shift) {
    const uint32_t value = (pixel >> shift) & 0xFF;
    return static_cast<uint8_t>(std::min(c.lightenAddend[i] + (c.lightenFactor[i] * value >> 8), 255u));
  };
  return ColorRecord::fromRgb(channel(0, 16), channel(1, 8), channel(2, 0));
}

}  // namespace ruvi
