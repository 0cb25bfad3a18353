// The software blitter's one operation. Ports clip a copy and hand it over here.
#pragma once

#include "graphics/blit/ink.h"
#include "graphics/geometry/quad.h"
#include "graphics/pixmap/pixmap.h"

namespace ruvi {

struct BlitRequest {
  const PixmapInfo& dst;
  const PixmapInfo& src;
  // The two rectangles fix the scale. The source's lies inside the source and the mask.
  GfxRect dstRect;
  GfxRect srcRect;
  // The pixels to draw, inside the destination and (without a quadrilateral) inside dstRect.
  GfxRect clip;
  const GfxQuad* quad = nullptr;  // Replaces dstRect.
  bool forceAffine = false;
  const PixmapInfo* mask = nullptr;
  GfxPoint maskOrigin{};
  InkParams ink{};
  ColorPair colors{};
  DitherMode dither = DitherMode::None;
  const ColorTable* dstTable = nullptr;
  const InverseTable* dstInverse = nullptr;
  const ColorTable* srcTable = nullptr;
};

// False, with nothing drawn, for an unknown depth or ink or a missing table. Not re-entrant.
bool blt_CopyPixels(const BlitRequest& request);
// The colour that lighten and darken make of `color`, by the ink's tint and offset colours as a copy takes them; any
// other ink leaves it as it is.
ColorRecord blt_TintColor(const InkParams& ink, ColorRecord color, const ColorTable* table);

}  // namespace ruvi
