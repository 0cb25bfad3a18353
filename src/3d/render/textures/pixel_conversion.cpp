/*
 * Converts 3- and 4-byte pixels to another byte order or to 16-bit values, keeping no state
 * between calls. The format gives the pixel size and the position of red, and the loops step
 * through the pixels by these. ConvertTo16 picks out the components and leaves the packing to
 * PackPixel16. Buffer sizes are not measured, so the caller must provide room for rows times
 * columns pixels.
 */
#include "3d/render/textures/pixel_conversion.h"

#include <cstddef>
#include <utility>

namespace ruvi {
namespace {

constexpr bool hasAlpha(uint32_t format) { return format == pixel::kRGBA || format == pixel::kBGRA; }
constexpr bool bluesFirst(uint32_t format) { return format == pixel::kBGRA || format == pixel::kBGR; }
constexpr bool convertible(uint32_t format) { return format >= pixel::kRGB && format <= pixel::kBGR; }
constexpr uint32_t bytesOf(uint32_t format) { return hasAlpha(format) ? 4 : 3; }

// A component of 0 to 255 in n bits, truncated; exact, where floating point would put 85 one step low in 6 bits.
uint16_t bits(uint8_t value, int width) { return static_cast<uint16_t>(value * ((1 << width) - 1) / 255); }

}  // namespace

QLXRESULT SwapRedBlue(uint8_t* pixels, uint32_t format, uint32_t rows, uint32_t columns) {
  if (!bluesFirst(format)) return qlx::kOk;
  const size_t step = bytesOf(format);
  // Widened before multiplying, since the product of two 32-bit counts could wrap.
  const size_t count = static_cast<size_t>(rows) * columns;
  for (size_t i = 0; i < count; ++i) std::swap(pixels[i * step], pixels[i * step + 2]);
  return qlx::kOk;
}

QLXRESULT ConvertToBytes(const uint8_t* source, uint32_t sourceFormat, uint8_t* destination, uint32_t destinationBytes,
                         uint32_t rows, uint32_t columns) {
  if (!convertible(sourceFormat)) return qlx::kOk;
  const size_t in = bytesOf(sourceFormat);
  const size_t out = destinationBytes == 3 ? 3 : 4;
  // Red is at byte 2 or 0 and blue at 2 - red, so one index serves both orders. The destination
  // must not be the source: with blue first, destination[0] is written before source[0] is read.
  const int red = bluesFirst(sourceFormat) ? 2 : 0;
  const size_t count = static_cast<size_t>(rows) * columns;
  for (size_t i = 0; i < count; ++i, source += in, destination += out) {
    destination[0] = source[red];
    destination[1] = source[1];
    destination[2] = source[2 - red];
    if (out == 4) destination[3] = hasAlpha(sourceFormat) ? source[3] : 255;
  }
  return qlx::kOk;
}

void PackPixel16(uint16_t* out, uint32_t targetFormat, uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha) {
  switch (targetFormat) {
    // Red 255, green 128 and blue 0 become 31, 31 and 0, packed as 0xFBE0.
    case pixel::kPacked565:
      *out = static_cast<uint16_t>(bits(red, 5) << 11 | bits(green, 6) << 5 | bits(blue, 5));
      break;
    // Alpha keeps one bit, set from 128 up: 127 doubled is 254, short of 255.
    case pixel::kPacked5551:
    case pixel::kPacked5551Too:
      *out = static_cast<uint16_t>(bits(red, 5) << 11 | bits(green, 5) << 6 | bits(blue, 5) << 1 |
                                   (alpha * 2 >= 255 ? 1 : 0));
      break;
    case pixel::kPacked4444:
      *out = static_cast<uint16_t>(bits(red, 4) << 12 | bits(green, 4) << 8 | bits(blue, 4) << 4 | bits(alpha, 4));
      break;
    default: break;
  }
}

QLXRESULT ConvertTo16(const uint8_t* source, uint32_t sourceFormat, uint16_t* destination, uint32_t targetFormat,
                      bool swapRedAndBlue, uint32_t rows, uint32_t columns) {
  const size_t in = bytesOf(sourceFormat);
  int red = bluesFirst(sourceFormat) ? 2 : 0;
  // Trades the two ends, so that a B, G, R, A source puts its blue in the high bits.
  if (swapRedAndBlue) red = 2 - red;
  const size_t count = static_cast<size_t>(rows) * columns;
  for (size_t i = 0; i < count; ++i, source += in) {
    PackPixel16(destination + i, targetFormat, source[2 - red], source[1], source[red],
                hasAlpha(sourceFormat) ? source[3] : 255);
  }
  return qlx::kOk;
}

QLXRESULT ConvertTo16Plain(const uint8_t* source, uint32_t sourceFormat, uint16_t* destination, uint32_t targetFormat,
                           uint32_t rows, uint32_t columns) {
  return ConvertTo16(source, sourceFormat, destination, targetFormat, false, rows, columns);
}

}  // namespace ruvi
