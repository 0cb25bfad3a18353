// Colour tables give indexed pixels their colours; inverse tables answer the opposite question, which index is
// nearest to a colour, in one lookup. By convention index 0 is white and the last index black.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/color/color_record.h"
#include "platform/base/ref.h"

namespace ruvi {

inline constexpr int kMinColorCount = 2;
inline constexpr int kMaxColorCount = 256;

// An 8-bit component as a 16-bit one.
constexpr uint16_t widenComponent(uint32_t c) { return static_cast<uint16_t>((c & 0xFF) * 257); }

struct ColorSpec {
  int16_t value = 0;  // Colour matching skips an entry unless this is 0.
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;

  static constexpr ColorSpec fromRgb(uint8_t r, uint8_t g, uint8_t b) {
    return {0, widenComponent(r), widenComponent(g), widenComponent(b)};
  }
  // 0x00RRGGBB.
  constexpr uint32_t pixel32() const { return uint32_t(red >> 8) << 16 | (green & 0xFF00u) | uint32_t(blue >> 8); }
  constexpr bool isWhite() const { return (red & green & blue) == 0xFFFF; }
  constexpr bool isBlack() const { return (red | green | blue) == 0; }
  bool operator==(const ColorSpec&) const = default;
};

// A table index for every 15-bit colour.
struct InverseTable : RefCounted {
  static constexpr size_t kCellCount = 1 << 15;

  std::array<uint8_t, kCellCount> cells{};
  uint32_t seed = 0;  // Of the colour table that it was built from.
};

// Made by clr_NewColorTable. Change it through the functions below, which keep the seed true.
struct ColorTable : RefCounted {
  std::vector<ColorSpec> colors;  // 2, 4, 16 or 256 of them.
  int used = 0;
  uint32_t seed = 0;                  // Fresh at every change, so that a cache can tell.
  mutable Ref<InverseTable> inverse;  // Kept by clr_SharedInverseTable.

  int entries() const { return static_cast<int>(colors.size()); }
};

// White followed by blacks; null unless the count is 2 to 256.
Ref<ColorTable> clr_NewColorTable(int count);
Ref<ColorTable> clr_DuplicateColorTable(const ColorTable* table);
// Greys from white to black.
Ref<ColorTable> clr_NewGreyRamp(int count);

int clr_GetColorCount(const ColorTable* table);
size_t clr_GetTableBytes(const ColorTable* table);
bool clr_SetUsedCount(ColorTable& table, int count);
// These two copy nothing unless the whole range lies in the table.
bool clr_GetColors(const ColorTable& table, int first, std::span<ColorSpec> out);
bool clr_SetColors(ColorTable& table, int first, std::span<const ColorSpec> colors);
bool clr_IsWhiteToBlack(const ColorTable& table);
void clr_ReverseEntries(ColorTable& table);

// The nearest usable entry to 16-bit components; the lowest index wins a tie.
int clr_FindNearestEntry(std::span<const ColorSpec> entries, uint16_t red, uint16_t green, uint16_t blue);
int clr_NearestIndex(const ColorTable& table, uint16_t red, uint16_t green, uint16_t blue);
// The same for 0x..RRGGBB.
uint8_t clr_NearestIndex(const ColorTable& table, uint32_t pixel32);

// Refills `existing`, or makes a new table. Without colours: an all-zero table, or null when one was to be refilled.
Ref<InverseTable> clr_BuildInverseTable(const ColorTable* table, Ref<InverseTable> existing = {});
// The table's inverse, built once for each state of its colours.
Ref<InverseTable> clr_SharedInverseTable(const ColorTable& table);

// 0x00RRGGBB of a colour; black for an index that the table lacks.
uint32_t blt_ColorToPixel32(ColorRecord color, const ColorTable* table);
// The index of a colour, through the inverse table when there is one; 0 without a table or outside it.
uint8_t blt_ColorToIndex(ColorRecord color, const ColorTable* table, const InverseTable* inverse);

// This platform has no palette objects of its own, so both conversions give null.
struct PlatformPalette;
PlatformPalette* clr_ToPlatformPalette(const ColorTable* table);
Ref<ColorTable> clr_FromPlatformPalette(const PlatformPalette* palette);

}  // namespace ruvi
