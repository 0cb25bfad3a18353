// The second half of a blitter row: a working row goes through a mask or its own alpha, and into stored pixels.
//
// A mask row of up to 8 bits arrives as coverage bytes: 0 skips a pixel and 255 takes it.
#pragma once

#include <cstdint>

#include "graphics/color/color_table.h"

namespace ruvi {

// Where a row of 32-bit working pixels goes.
struct RowTarget {
  uint8_t* row = nullptr;
  int x = 0;
  int depth = 0;
  const ColorTable* table = nullptr;
  const uint8_t* inverse = nullptr;
  const uint32_t* palette32 = nullptr;
  int32_t* ditherErrors = nullptr;  // Red, green and blue for each pixel from x on, and for one more.
};

using RowWriter = void (*)(const RowTarget& target, const uint32_t* pixels, int count);

// For destinations of fewer than 32 bits, which are worked on in place.
RowWriter blt_ChooseWriter(int depth, bool exactMatching);
// For destinations of 8 and 16 bits.
RowWriter chooseDitherWriter(int depth, bool patterned);

template <typename Pixel>
void copyWhereCovered(Pixel* dst, const Pixel* src, const uint8_t* coverage, int count);
// Mixed pixels keep the destination's alpha; so do fully covered ones when `keepAlpha` is set.
void mixByCoverage(uint32_t* dst, const uint32_t* src, const uint8_t* coverage, int count, bool keepAlpha);
void mixByCoverage(uint16_t* dst, const uint16_t* src, const uint8_t* coverage, int count);
// A 32-bit mask works the other way round, and channel by channel: 255 keeps the destination.
void mixByChannelMask(uint32_t* dst, const uint32_t* src, const uint32_t* mask, int count);

void compositeStraight(uint32_t* dst, const uint32_t* src, int count);
void compositePremultiplied(uint32_t* dst, const uint32_t* src, int count);

}  // namespace ruvi
