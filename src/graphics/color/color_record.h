// One colour as fills, inks and text take it: either RGB or an index into a colour table.
#pragma once

#include <cstdint>

namespace ruvi {

enum class ColorKind : uint8_t { Index = 0, Rgb = 1 };

struct ColorRecord {
  uint8_t red = 0;  // The palette index, for an index colour.
  uint8_t green = 0;
  uint8_t blue = 0;
  ColorKind kind = ColorKind::Index;

  static constexpr ColorRecord fromRgb(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b, ColorKind::Rgb}; }
  static constexpr ColorRecord fromIndex(uint8_t index) { return {index, 0, 0, ColorKind::Index}; }
  // From 0x..RRGGBB.
  static constexpr ColorRecord fromPixel32(uint32_t pixel) {
    return fromRgb(static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel));
  }

  // Stored kinds may carry other bits; only the lowest counts.
  constexpr bool isRgb() const { return (static_cast<uint8_t>(kind) & 1) != 0; }
  constexpr uint8_t index() const { return red; }
};

constexpr bool clr_EqualColor(ColorRecord a, ColorRecord b) {
  return a.isRgb() == b.isRgb() && a.red == b.red && (!a.isRgb() || (a.green == b.green && a.blue == b.blue));
}
constexpr bool operator==(ColorRecord a, ColorRecord b) { return clr_EqualColor(a, b); }

inline constexpr ColorRecord kBlackColor = ColorRecord::fromRgb(0, 0, 0);
inline constexpr ColorRecord kWhiteColor = ColorRecord::fromRgb(255, 255, 255);

// The colours that black and white pixels take when a copy colourises.
struct ColorPair {
  ColorRecord fore = kBlackColor;
  ColorRecord back = kWhiteColor;
};

}  // namespace ruvi
