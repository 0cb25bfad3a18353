// What the blitter's row routines share: their arithmetic, and the choice of vector width at run time.
#pragma once

#include <cstdint>

#include "platform/base/wide_vectors.h"
#include "platform/drawing/pixel_formats.h"

// Each row routine is compiled for two vector widths.
#define RUVI_ROW_ROUTINE RUVI_WIDE_VECTORS

namespace ruvi {

// Each colour channel becomes (s * weight + d * (Total - weight)) >> 8. Red and blue go through one multiplication:
// the difference may borrow across them, but the sum gives it back.
template <uint32_t Total>
constexpr uint32_t mixColors(uint32_t d, uint32_t s, uint32_t weight) {
  constexpr uint32_t kRedBlue = 0xFF00FF;
  constexpr uint32_t kGreen = 0x00FF00;
  const uint32_t redBlue = (d & kRedBlue) * Total + ((s & kRedBlue) - (d & kRedBlue)) * weight;
  const uint32_t green = (d & kGreen) * Total + ((s & kGreen) - (d & kGreen)) * weight;
  return (redBlue >> 8 & kRedBlue) | (green >> 8 & kGreen);
}

// x / 255, rounded to the nearest, for x up to 255 * 255.
constexpr uint32_t divideBy255(uint32_t x) {
  const uint32_t t = x + 128;
  return (t + (t >> 8)) >> 8;
}

// Each colour channel becomes (s * weight + d * (255 - weight)) / 255, rounded: alpha and coverage count in 255ths,
// and dividing by 256 would darken even a colour mixed with itself. As in mixColors, with the half added for rounding,
// each sum t of a channel then gives t / 255 as (t + (t >> 8)) >> 8.
constexpr uint32_t mixColorsBy255(uint32_t d, uint32_t s, uint32_t weight) {
  constexpr uint32_t kRedBlue = 0xFF00FF;
  constexpr uint32_t kGreen = 0x00FF00;
  const uint32_t redBlue = (d & kRedBlue) * 255 + ((s & kRedBlue) - (d & kRedBlue)) * weight + 0x800080;
  const uint32_t green = (d & kGreen) * 255 + ((s & kGreen) - (d & kGreen)) * weight + 0x8000;
  return ((redBlue + (redBlue >> 8 & kRedBlue)) >> 8 & kRedBlue) | ((green + (green >> 8)) >> 8 & kGreen);
}

// Applies `op` to the red, the green and the blue of its pixels; it gives 0 to 255.
template <typename Op, typename... Pixels>
constexpr uint32_t eachChannel(Op op, Pixels... pixels) {
  return packRgb(op(redOf(pixels)...), op(greenOf(pixels)...), op(blueOf(pixels)...));
}

}  // namespace ruvi
