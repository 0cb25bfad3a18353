#include "platform/drawing/surface.h"

#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

uint8_t greyLevel(uint32_t color) {
  return static_cast<uint8_t>((redOf(color) * 77 + greenOf(color) * 151 + blueOf(color) * 28) >> 8);
}

}  // namespace

uint32_t Surface::load(int x, int y) const {
  const uint32_t raw = loadRawPixel(row(y), x, depth);
  if (hasAlpha) return raw;
  if (depth == 8) return kAlphaBits | (palette ? palette->colorOf(static_cast<uint8_t>(raw)) : packRgb(raw, raw, raw));
  return kAlphaBits | (depth == 16 ? widenFrom15(raw) : raw);
}

void Surface::store(int x, int y, uint32_t pixel) const {
  if (depth == 8) pixel = palette ? palette->indexOf(pixel & kColorBits) : greyLevel(pixel);
  storeRawPixel(row(y), x, depth, depth == 16 ? narrowTo15(pixel) : pixel);
}

}  // namespace ruvi
