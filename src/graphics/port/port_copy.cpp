/*
 * Copies pixels between ports along one of two paths. gfx_CopyBits moves whole rows when isRowCopy
 * finds nothing to scale, convert or ink. Otherwise it trims the source to the pixels that exist,
 * pulls in the target to match and calls blit, which hands the work to the blitter.
 * gfx_CopyBitsToQuad goes straight to blit after moving the corners in the same way. The two
 * stencil functions wrap a pixmap in a temporary port and use these same copies with an inverting
 * ink.
 */
#include "graphics/port/port_copy.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "graphics/blit/blitter.h"
#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

// Rectangles come from scripts, so their sizes need more than 32 bits.
int64_t widthOf(const GfxRect& r) { return int64_t{r.right} - r.left; }
int64_t heightOf(const GfxRect& r) { return int64_t{r.bottom} - r.top; }

GfxRect movedBy(const GfxRect& r, int64_t dx, int64_t dy) {
  using Limits = std::numeric_limits<int32_t>;
  // A side moved out of the 32-bit range stops at its end instead of wrapping round to the other
  // side.
  const auto limit = [](int64_t c) {
    return static_cast<int32_t>(std::clamp<int64_t>(c, Limits::min(), Limits::max()));
  };
  return {limit(r.left + dx), limit(r.top + dy), limit(r.right + dx), limit(r.bottom + dy)};
}

// The part of the source rectangle that has pixels, in the source and in the mask.
GfxRect readableRect(const Pixmap& src, const GfxRect& srcRect, const CopyOptions& options) {
  const GfxRect inside = srcRect.intersection(src.bounds());
  if (!options.mask) return inside;
  // The mask's bounds are moved into source coordinates: a mask 10 wide with its origin at x 5
  // covers source columns 5 to 14.
  return inside.intersection(movedBy(options.mask->bounds(), options.maskOrigin.x, options.maskOrigin.y));
}

// Pulls in the sides of `target` in the proportion in which `part` lies inside `whole`.
GfxRect shrinkInProportion(const GfxRect& target, const GfxRect& whole, const GfxRect& part) {
  // The inset and the size can each take 32 bits, so the product fits unsigned 64 bits but not
  // always signed. `from` must not be 0. With a whole 100 wide, a part that starts at 25 and a
  // target 10 wide, the left side moves in by 25 * 10 / 100 = 2.
  const auto scaled = [](int64_t inset, int64_t to, int64_t from) { return int64_t(uint64_t(inset) * to / from); };
  const auto across = [&](int64_t inset) { return scaled(inset, widthOf(target), widthOf(whole)); };
  const auto down = [&](int64_t inset) { return scaled(inset, heightOf(target), heightOf(whole)); };
  return {static_cast<int32_t>(target.left + across(int64_t{part.left} - whole.left)),
          static_cast<int32_t>(target.top + down(int64_t{part.top} - whole.top)),
          static_cast<int32_t>(target.right - across(int64_t{whole.right} - part.right)),
          static_cast<int32_t>(target.bottom - down(int64_t{whole.bottom} - part.bottom))};
}

bool leavesColorsAlone(ColorPair colors, const ColorTable* table) {
  const auto is = [table](ColorRecord color, ColorRecord rgb) {
    if (color.isRgb()) return color == rgb;
    // An index beyond the table counts as a colour that changes the source, which sends the copy
    // to the blitter.
    return color.index() < clr_GetColorCount(table) &&
           ColorRecord::fromPixel32(blt_ColorToPixel32(color, table)) == rgb;
  };
  return is(colors.fore, kBlackColor) && is(colors.back, kWhiteColor);
}

bool isRowCopy(const GfxPort& dst, const GfxRect& dstRect, const GfxPort& src, const GfxRect& srcRect,
               const CopyOptions& options) {
  const Pixmap& from = *src.pixmap();
  // Each test rules out something that moving rows cannot do. The tables are compared by address,
  // so two tables with equal entries still go through the blitter. Dithering needs no test,
  // because equal formats and tables leave nothing to convert.
  return options.ink.ink == Ink::Copy && !options.mask && widthOf(dstRect) == widthOf(srcRect) &&
         heightOf(dstRect) == heightOf(srcRect) && from.format() == dst.pixmap()->format() && !from.hasAlpha() &&
         src.colorTable() == dst.colorTable() && leavesColorsAlone(options.colors, dst.colorTable());
}

// The blitter reads while it writes, so a source or a mask that is also the destination is read from a snapshot.
bool blit(GfxPort& dst, const GfxRect& dstRect, const GfxQuad* quad, const GfxPort& src, const GfxRect& srcRect,
          const CopyOptions& options) {
  const Pixmap& target = *dst.pixmap();
  Ref<Pixmap> snapshot;
  if (src.pixmap() == &target || options.mask == &target) {
    snapshot = pix_Duplicate(&target);
    if (!snapshot) return false;
  }
  // A null mask comes back as null, since the target is never null.
  const auto readable = [&](const Pixmap* pixmap) { return pixmap == &target ? snapshot.get() : pixmap; };
  // The inverse table is requested only for an indexed target, because the request may build it.
  return blt_CopyPixels({.dst = target,
                         .src = *readable(src.pixmap()),
                         .dstRect = dstRect,
                         .srcRect = srcRect,
                         .clip = dstRect.intersection(dst.clip()),
                         .quad = quad,
                         .forceAffine = options.forceAffine,
                         .mask = readable(options.mask),
                         .maskOrigin = options.maskOrigin,
                         .ink = options.ink,
                         .colors = options.colors,
                         .dither = options.dither,
                         .dstTable = dst.colorTable(),
                         .dstInverse = target.isIndexed() ? dst.inverseTable() : nullptr,
                         .srcTable = src.colorTable()});
}

void copyPackedRow(uint8_t* dst, int dstX, const uint8_t* src, int srcX, int count, int depth) {
  const int perByte = 8 / depth;
  int done = 0;
  // Whole bytes can move only when both rows start on a byte boundary. At depth 2, 10 pixels from
  // such a start move as 2 bytes, and the last 2 pixels go one at a time. The pixel loop runs from
  // left to right, so it must not be used to shift a row right over itself.
  if (dstX % perByte == 0 && srcX % perByte == 0) {
    std::memmove(dst + dstX / perByte, src + srcX / perByte, static_cast<size_t>(count / perByte));
    done = count - count % perByte;
  }
  for (; done < count; ++done) storeIndex(dst, dstX + done, depth, loadIndex(src, srcX + done, depth));
}

// The C library copies a long block with the processor's string instruction, which on some processors runs from two
// to more than ten times slower when the target lies up to 31 bytes past the source modulo a page, as it often does
// between two pixmaps of one size. Such rows go in short vector moves.
constexpr uintptr_t kPageBytes = 4096;
constexpr uintptr_t kSlowBand = 32;
constexpr size_t kMove = 32;

void copyBytes(uint8_t* out, const uint8_t* in, size_t size) {
  // Unsigned subtraction keeps the remainder right even when out lies below in. With out at 0x5010
  // and in at 0x3000 the distance modulo a page is 16, which is inside the slow band.
  const uintptr_t ahead = (reinterpret_cast<uintptr_t>(out) - reinterpret_cast<uintptr_t>(in)) % kPageBytes;
  if (ahead == 0 || ahead >= kSlowBand) {
    std::memcpy(out, in, size);
    return;
  }
  // The stores go to aligned addresses.
  size_t done = std::min(size, (kMove - reinterpret_cast<uintptr_t>(out) % kMove) % kMove);
  std::memcpy(out, in, done);
  // For 100 bytes to an address 20 past a multiple of 32, 12 bytes go first, then two moves of 32,
  // then the last 24.
  for (; done + kMove <= size; done += kMove) std::memcpy(out + done, in + done, kMove);
  std::memcpy(out + done, in + done, size - done);
}

void gfx_CopyRowsSameFormat(const Pixmap& dst, const GfxRect& area, const Pixmap& src, GfxPoint from) {
  // Alpha that has been switched off is still in the pixels, and must not travel with them.
  const bool clearsAlpha = dst.format() == kFormatRgb32 && (src.creationAlphaDepth != 0 || dst.creationAlphaDepth != 0);
  // Moving down inside one pixmap starts at the last row. Moving rows 0 to 9 down by 5 from the
  // top would overwrite row 5 before it was read.
  const bool upwards = &dst == &src && area.top > from.y;
  const int pixelBytes = dst.depth / 8;
  for (int i = 0; i < area.height(); ++i) {
    const int line = upwards ? area.height() - 1 - i : i;
    uint8_t* out = dst.row(area.top + line);
    const uint8_t* in = src.row(from.y + line);
    if (pixelBytes == 0) {
      copyPackedRow(out, area.left, in, from.x, area.width(), dst.depth);
      continue;
    }
    const auto size = static_cast<size_t>(area.width() * pixelBytes);
    // Inside one pixmap the two stretches of a row may overlap, which memcpy, and so copyBytes,
    // does not allow.
    if (&dst == &src) {
      std::memmove(out + area.left * pixelBytes, in + from.x * pixelBytes, size);
    } else {
      copyBytes(out + area.left * pixelBytes, in + from.x * pixelBytes, size);
    }
    for (int x = area.left; clearsAlpha && x < area.right; ++x) reinterpret_cast<uint32_t*>(out)[x] |= kAlphaBits;
  }
}

// With black for 0 and white for 1, the exclusive-or ink inverts under the set pixels.
constexpr CopyOptions kInvertingCopy{.ink = {.ink = Ink::NotReverse}};

void attachStencil(GfxPort& port, const Pixmap& pixmap) {
  Ref<ColorTable> table = clr_NewColorTable(2);
  clr_ReverseEntries(*table);
  // The cast is needed because a port holds a pixmap that is not const; this port serves only as a
  // source.
  gfx_SetPortPixmap(port, Ref<Pixmap>(const_cast<Pixmap*>(&pixmap)));
  gfx_SetPortColorTable(port, std::move(table));
}

}  // namespace

bool gfx_CopyBits(GfxPort& dst, const GfxRect& dstRect, const GfxPort& src, const GfxRect& srcRect,
                  const CopyOptions& options) {
  if (dstRect.empty() || srcRect.empty()) return true;
  if (!dst.pixmap() || !src.pixmap()) return false;
  if (isRowCopy(dst, dstRect, src, srcRect, options)) {
    return gfx_CopyRectSameFormat(dst, {dstRect.left, dstRect.top}, src, srcRect);
  }
  const GfxRect readable = readableRect(*src.pixmap(), srcRect, options);
  if (readable.empty()) return true;
  // The target shrinks with the source so that the scale stays the same. Otherwise the readable
  // part would be stretched over the whole of dstRect.
  const GfxRect target = readable == srcRect ? dstRect : shrinkInProportion(dstRect, srcRect, readable);
  return target.intersection(dst.clip()).empty() || blit(dst, target, nullptr, src, readable, options);
}

bool gfx_CopyBitsToQuad(GfxPort& dst, const GfxQuad& dstQuad, const GfxPort& src, const GfxRect& srcRect,
                        const CopyOptions& options) {
  if (!dst.pixmap() || !src.pixmap()) return false;
  const GfxRect readable = readableRect(*src.pixmap(), srcRect, options);
  if (readable.empty() || dst.clip().empty()) return true;
  GfxQuad quad = dstQuad;
  if (readable != srcRect) {
    quad = geo_QuadFromRect(readable);
    // Each corner of the readable part goes where the full mapping from srcRect to dstQuad puts
    // it. The corners come from an integer rectangle, so the casts to int lose nothing.
    for (GfxPointD& corner : quad) {
      const GfxPoint mapped = geo_MapPointRectToQuad(srcRect, dstQuad, {int(corner.x), int(corner.y)});
      corner = {double(mapped.x), double(mapped.y)};
    }
  }
  // The quadrilateral sets the place, so the whole of the port's bounds is passed and only the
  // clip limits the drawing.
  return blit(dst, dst.bounds(), &quad, src, readable, options);
}

bool gfx_CopyRectSameFormat(GfxPort& dst, GfxPoint dstTopLeft, const GfxPort& src, const GfxRect& srcRect) {
  if (!dst.pixmap() || !src.pixmap() || dst.pixmap()->format() != src.pixmap()->format()) return false;
  const int64_t dx = int64_t{dstTopLeft.x} - srcRect.left;
  const int64_t dy = int64_t{dstTopLeft.y} - srcRect.top;
  const GfxRect area = movedBy(srcRect.intersection(src.bounds()), dx, dy).intersection(dst.clip());
  if (area.empty()) return true;
  // Going down, or right along the same rows, can write pixels before they are read. Below 8 bits
  // such a move is refused by its direction alone, whether or not the areas overlap; deeper pixels
  // rely on the row order and memmove.
  const bool overtakesSource = dst.pixmap() == src.pixmap() && (dy > 0 || (dy == 0 && dx > 0));
  if (dst.pixmap()->depth < 8 && overtakesSource) return false;
  gfx_CopyRowsSameFormat(*dst.pixmap(), area, *src.pixmap(), {int(area.left - dx), int(area.top - dy)});
  return true;
}

bool gfx_DrawPixmapInRect(GfxPort& dst, const GfxRect& rect, const Pixmap& pixmap) {
  GfxPort stencil;
  attachStencil(stencil, pixmap);
  // An empty rectangle gives false here, although gfx_CopyBits would answer true.
  return !rect.empty() && gfx_CopyBits(dst, rect, stencil, stencil.bounds(), kInvertingCopy);
}

bool gfx_DrawPixmapInQuad(GfxPort& dst, const GfxQuad& quad, const Pixmap* pixmap, bool forceAffine) {
  Ref<Pixmap> dot;
  if (!pixmap) {
    // A single pixel is stretched over the quadrilateral, so that all of it is inverted.
    dot = pix_NewPixmap({1}, {}, 1, 1);
    pix_FillBlackOrWhite(*dot, FillShade::Black);
  }
  GfxPort stencil;
  attachStencil(stencil, pixmap ? *pixmap : *dot);
  CopyOptions options = kInvertingCopy;
  options.forceAffine = forceAffine;
  return gfx_CopyBitsToQuad(dst, quad, stencil, stencil.bounds(), options);
}

}  // namespace ruvi
