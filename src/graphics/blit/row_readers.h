// The first half of a blitter row: stored pixels are unpacked, scaled and converted into a working format.
//
// An unpacked row has one unit a pixel: a byte for an index of any depth, a 16-bit word for 16 bits, and a 32-bit word
// for 24 and 32 bits. Routines that return a row may return their input when it already has the wanted form.
#pragma once

#include <cstdint>

#include "graphics/pixmap/pixmap.h"

namespace ruvi {

// A colour table in the forms that the rows need.
struct RowPalette {
  uint32_t seed = 0;
  uint32_t pixels32[kMaxColorCount] = {};  // Opaque.
  uint16_t pixels15[kMaxColorCount] = {};

  // Does nothing when the colours are those of the last call.
  void load(const ColorTable& table);
};

const void* unpackRow(void* buffer, const PixmapInfo& pixels, int x, int y, int count);

// From an unpacked row of the depth. The alpha bytes of 32-bit pixels are left as they are.
const uint32_t* convertRowTo32(uint32_t* out, const void* row, int count, int depth, const RowPalette& palette);
const uint16_t* convertRowTo16(uint16_t* out, const void* row, int count, int depth, const RowPalette& palette);
// `map` is an index map for an indexed row, and an inverse table for direct colour.
void convertRowToIndices(uint8_t* out, const void* row, int count, int depth, const uint8_t* map);
void makeRowOpaque(uint32_t* out, const uint32_t* row, int count);

// Horizontal scaling. Output pixel i is made from the group starts[i] up to starts[i + 1], which has at least its
// first pixel.
struct ColumnGroups {
  const int32_t* starts = nullptr;
  int count = 0;
  bool shrinks = false;  // Some group has several pixels.
};

void takeFirstOfGroups(uint8_t* out, const uint8_t* row, const ColumnGroups& groups);
void takeFirstOfGroups(uint16_t* out, const uint16_t* row, const ColumnGroups& groups);
void takeFirstOfGroups(uint32_t* out, const uint32_t* row, const ColumnGroups& groups);
// The largest index is the darkest, so thin dark lines survive.
void takeLargestOfGroups(uint8_t* out, const uint8_t* row, const ColumnGroups& groups);
void takeSmallestOfGroups(uint8_t* out, const uint8_t* row, const ColumnGroups& groups);
void averageGroups(uint32_t* out, const uint32_t* row, const ColumnGroups& groups);

// Vertical averaging, with four sums a pixel.
void addRowToSums(uint32_t* sums, const uint32_t* row, int count);
void averageSums(uint32_t* out, const uint32_t* sums, int count, int rows);

}  // namespace ruvi
