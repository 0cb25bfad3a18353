// The fill patterns and tiles that every movie has.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/pixmap/pixmap.h"

namespace ruvi {

inline constexpr int kSolidPattern = 1;
inline constexpr int kLastBitPattern = 56;
inline constexpr int kBuiltInTileCount = 8;

// The bits of pattern 1 to 56, as FillPattern takes them; solid for any other number.
std::array<uint8_t, 8> builtInPattern(int number);
// Tile 0 to 7, as a new 32-bit pixmap; null for any other number.
Ref<Pixmap> newBuiltInTile(int number);

}  // namespace ruvi
