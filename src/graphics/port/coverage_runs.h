// Draws the run-length images in which rich-text members keep their rendered text: 4-bit coverage of a text colour.
#pragma once

#include "graphics/blit/ink.h"
#include "graphics/port/port.h"
#include "platform/base/bytes.h"

namespace ruvi {

// Draws `srcRect` of the image, unscaled, at the top left of `dstRect`. The ink is Transparent or Blend. An 8-bit
// `colorSource`, aligned with the image, gives each pixel a colour of its own.
bool pix_DrawPixelData(GfxPort& dst, const GfxRect& dstRect, const GfxPort* colorSource, const GfxRect& srcRect,
                       ByteSpan image, const InkParams& ink, ColorRecord textColor);

}  // namespace ruvi
