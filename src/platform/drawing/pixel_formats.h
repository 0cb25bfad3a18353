// Conversions between the pixel layouts, for inner loops.
#pragma once

#include <cstdint>

namespace ruvi {

inline constexpr uint32_t kAlphaBits = 0xFF000000;
inline constexpr uint32_t kColorBits = 0x00FFFFFF;
inline constexpr uint32_t kColorBits15 = 0x7FFF;

constexpr uint32_t alphaOf(uint32_t pixel) { return pixel >> 24; }
constexpr uint32_t redOf(uint32_t pixel) { return pixel >> 16 & 0xFF; }
constexpr uint32_t greenOf(uint32_t pixel) { return pixel >> 8 & 0xFF; }
constexpr uint32_t blueOf(uint32_t pixel) { return pixel & 0xFF; }
constexpr uint32_t packRgb(uint32_t red, uint32_t green, uint32_t blue) { return red << 16 | green << 8 | blue; }

// The top five bits of each channel: a 16-bit pixel, and a cell of an inverse table.
constexpr uint16_t narrowTo15(uint32_t pixel) {
  return static_cast<uint16_t>((pixel >> 9 & 0x7C00) | (pixel >> 6 & 0x03E0) | (pixel >> 3 & 0x001F));
}

// 0x00RRGGBB with the five bits on top of each channel and zeros below.
constexpr uint32_t spreadFrom15(uint32_t pixel) {
  return (pixel & 0x7C00) << 9 | (pixel & 0x03E0) << 6 | (pixel & 0x001F) << 3;
}

// 0x00RRGGBB with each channel's top bits repeated below it, so that 31 becomes 255.
constexpr uint32_t widenFrom15(uint32_t pixel) {
  const uint32_t spread = spreadFrom15(pixel);
  return spread | (spread >> 5 & 0x070707);
}

inline uint32_t loadPixel24(const uint8_t* row, int x) {
  const uint8_t* p = row + 3 * x;
  return packRgb(p[2], p[1], p[0]);
}

inline void storePixel24(uint8_t* row, int x, uint32_t pixel) {
  uint8_t* p = row + 3 * x;
  p[0] = static_cast<uint8_t>(pixel);
  p[1] = static_cast<uint8_t>(pixel >> 8);
  p[2] = static_cast<uint8_t>(pixel >> 16);
}

// Pixels of 1, 2, 4 or 8 bits.
inline uint8_t loadIndex(const uint8_t* row, int x, int depth) {
  const int bit = x * depth;
  return static_cast<uint8_t>(row[bit >> 3] >> (8 - depth - (bit & 7)) & ((1 << depth) - 1));
}

inline void storeIndex(uint8_t* row, int x, int depth, uint32_t index) {
  const int bit = x * depth;
  const int shift = 8 - depth - (bit & 7);
  const uint32_t own = ((1u << depth) - 1) << shift;
  row[bit >> 3] = static_cast<uint8_t>((row[bit >> 3] & ~own) | (index << shift & own));
}

// A pixel of any depth, as it is stored.
inline uint32_t loadRawPixel(const uint8_t* row, int x, int depth) {
  switch (depth) {
    case 32: return reinterpret_cast<const uint32_t*>(row)[x];
    case 24: return loadPixel24(row, x);
    case 16: return reinterpret_cast<const uint16_t*>(row)[x];
    default: return loadIndex(row, x, depth);
  }
}

inline void storeRawPixel(uint8_t* row, int x, int depth, uint32_t value) {
  switch (depth) {
    case 32: reinterpret_cast<uint32_t*>(row)[x] = value; break;
    case 24: storePixel24(row, x, value); break;
    case 16: reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value); break;
    default: storeIndex(row, x, depth, value);
  }
}

// The bits of a stored pixel that say its colour.
constexpr uint32_t colorBitsOfDepth(int depth) { return depth == 16 ? kColorBits15 : kColorBits; }

constexpr bool isPixelDepth(int depth) {
  return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

}  // namespace ruvi
