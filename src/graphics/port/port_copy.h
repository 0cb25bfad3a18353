// Copies between ports. Each answers true when it drew or clipping left nothing to draw, and false when it refused.
#pragma once

#include "graphics/blit/ink.h"
#include "graphics/geometry/quad.h"
#include "graphics/port/port.h"

namespace ruvi {

struct CopyOptions {
  const Pixmap* mask = nullptr;  // Of 1, 2, 4, 8 or 32 bits; it scales with the source.
  GfxPoint maskOrigin{};         // The source pixel that the mask's top left lies on.
  InkParams ink{};
  ColorPair colors{};  // Black and white leave the source as it is.
  DitherMode dither = DitherMode::None;
  bool forceAffine = false;  // Treats a quadrilateral as a parallelogram.
};

// Clipped, scaled and inked: `gfx_CopyBits(stage, where, art, art.bounds(), {.mask = matte, .ink = ink})`.
bool gfx_CopyBits(GfxPort& dst, const GfxRect& dstRect, const GfxPort& src, const GfxRect& srcRect,
                  const CopyOptions& options = {});
bool gfx_CopyBitsToQuad(GfxPort& dst, const GfxQuad& dstQuad, const GfxPort& src, const GfxRect& srcRect,
                        const CopyOptions& options = {});
// Moves rows as they are between pixmaps of one depth and alpha depth.
bool gfx_CopyRectSameFormat(GfxPort& dst, GfxPoint dstTopLeft, const GfxPort& src, const GfxRect& srcRect);

// Inverts the destination under the set pixels of a 1-bit pixmap; without a pixmap, the whole quadrilateral.
bool gfx_DrawPixmapInRect(GfxPort& dst, const GfxRect& rect, const Pixmap& pixmap);
bool gfx_DrawPixmapInQuad(GfxPort& dst, const GfxQuad& quad, const Pixmap* pixmap, bool forceAffine);

}  // namespace ruvi
