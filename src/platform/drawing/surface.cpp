/*
 * Reads and writes single pixels at every depth as 0xAARRGGBB, with indexed ones passing through
 * the palette or, without one, grey levels.
 */
#include "platform/drawing/surface.h"

#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

// The weights add up to 256, so white gives 255 * 256 >> 8 = 255.
uint8_t greyLevel(uint32_t color) {
  return static_cast<uint8_t>((redOf(color) * 77 + greenOf(color) * 151 + blueOf(color) * 28) >> 8);
}

}  // namespace

uint32_t Surface::colorOfIndex(uint32_t index) const {
  if (palette) return palette->colorOf(static_cast<uint8_t>(index));
  // At depth 4, index 10 becomes 170, which indexOfColor shifts back to 10.
  const uint32_t level = index * 255 / ((1u << depth) - 1);
  return packRgb(level, level, level);
}

uint32_t Surface::indexOfColor(uint32_t color) const {
  return palette ? palette->indexOf(color & kColorBits) : greyLevel(color) >> (8 - depth);
}

uint32_t Surface::load(int x, int y) const {
  const uint32_t raw = loadRawPixel(row(y), x, depth);
  // Only here does the stored top byte count; other surfaces read as opaque.
  if (hasAlpha) return raw;
  if (isIndexed()) return kAlphaBits | colorOfIndex(raw);
  return kAlphaBits | (depth == 16 ? widenFrom15(raw) : raw);
}

void Surface::store(int x, int y, uint32_t pixel) const {
  if (isIndexed()) pixel = indexOfColor(pixel);
  storeRawPixel(row(y), x, depth, depth == 16 ? narrowTo15(pixel) : pixel);
}

}  // namespace ruvi
