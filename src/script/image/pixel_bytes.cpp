/*
 * Converts between a pixmap's 32-bit words and an unpadded run of bytes, with the order's shifts
 * deciding which channel each byte carries.
 */
#include "script/image/pixel_bytes.h"

#include <span>

#include "graphics/pixmap/pixmap.h"

namespace ruvi {

Bytes packPixels(const PixmapInfo& pixels, const PixelByteOrder& order) {
  Bytes bytes(size_t(pixels.width) * size_t(pixels.height) * order.bytesPerPixel);
  uint8_t* out = bytes.data();
  for (int y = 0; y < pixels.height; ++y) {
    for (const uint32_t pixel : std::span(pixels.row32(y), pixels.width)) {
      for (size_t i = 0; i < order.bytesPerPixel; ++i) *out++ = static_cast<uint8_t>(pixel >> order.shifts[i]);
    }
  }
  return bytes;
}

void unpackPixels(ByteSpan bytes, const PixelByteOrder& order, const PixmapInfo& pixels) {
  // A three-byte order starts each pixel at 0xFF000000; a four-byte one starts at 0, since its
  // bytes fill the whole word.
  const uint32_t impliedAlpha = order.bytesPerPixel < sizeof(uint32_t) ? 0xFFu << PixelByteOrder::kAlpha : 0;
  for (int y = 0; y < pixels.height; ++y) {
    for (uint32_t& pixel : std::span(pixels.row32(y), pixels.width)) {
      // Leftover bytes too few for a whole pixel end the work, and the remaining pixels keep their
      // old values.
      if (bytes.size() < order.bytesPerPixel) return;
      pixel = impliedAlpha;
      for (size_t i = 0; i < order.bytesPerPixel; ++i) pixel |= uint32_t{bytes[i]} << order.shifts[i];
      bytes = bytes.subspan(order.bytesPerPixel);
    }
  }
}

}  // namespace ruvi
