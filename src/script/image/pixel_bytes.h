// 32-bit pixels as the plain bytes that `getPixels` and `setPixels` exchange, row by row from the top.
#pragma once

#include <array>
#include <cstdint>

#include "platform/base/bytes.h"

namespace ruvi {

struct PixmapInfo;

// Where each byte of a pixel sits in the word 0xAARRGGBB.
struct PixelByteOrder {
  static constexpr uint8_t kAlpha = 24, kRed = 16, kGreen = 8, kBlue = 0;

  size_t bytesPerPixel;
  std::array<uint8_t, 4> shifts;
};

Bytes packPixels(const PixmapInfo& pixels, const PixelByteOrder& order);
// Stores as many whole pixels as both sides hold; an order without alpha makes them opaque.
void unpackPixels(ByteSpan bytes, const PixelByteOrder& order, const PixmapInfo& pixels);

}  // namespace ruvi
