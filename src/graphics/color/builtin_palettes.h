// The built-in palettes, which palette references name by negative member numbers, and a movie's cache of them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "graphics/color/color_table.h"

namespace ruvi {

inline constexpr int kSystemPalette = -1;
inline constexpr int kRainbowPalette = -2;
inline constexpr int kGreyscalePalette = -3;
inline constexpr int kPastelsPalette = -4;
inline constexpr int kVividPalette = -5;
inline constexpr int kNtscPalette = -6;
inline constexpr int kMetallicPalette = -7;
inline constexpr int kWeb216Palette = -8;
inline constexpr int kVgaPalette = -9;
inline constexpr int kWindowsPalette = -101;
inline constexpr int kOldWindowsPalette = -102;

// A fixed point of a 256-colour palette; the entries between two keys are interpolated.
struct PaletteKey {
  uint8_t index, red, green, blue;
};
std::vector<ColorSpec> expandPaletteKeys(std::span<const PaletteKey> keys);

// Greys at depths 1 and 2, 16 colours at depth 4, else 256. White comes first and black last.
// Empty for a palette that does not exist.
std::vector<ColorSpec> loadBuiltInPalette(int palette, int depth);

// Repeats the first 16 entries of a palette that has no more, up to 256.
void widenSmallPalette(std::vector<ColorSpec>& colors);

// The tables of built-in palettes that one movie has asked for, and the palettes of its members widened to the depths
// that they are drawn at.
class PaletteCache {
 public:
  // The same table each time; null when the palette does not exist at that depth.
  Ref<ColorTable> get(int palette, int depth);
  // A palette of fewer colours than pixels of the depth can name, as one of 16 colours under 8-bit pixels, with its
  // colours repeated in order over the rest: the same copy while the palette's colours stay as they are. A palette
  // that has enough colours is its own answer.
  Ref<ColorTable> covering(const Ref<ColorTable>& table, int depth);
  void clear() {
    tables_.clear();
    widened_.clear();
  }

 private:
  struct Widened {
    Ref<ColorTable> from;  // held, so that no other table comes to have its address
    uint32_t seed;
    Ref<ColorTable> table;
  };
  std::map<std::pair<int, int>, Ref<ColorTable>> tables_;
  std::map<std::pair<const ColorTable*, int>, Widened> widened_;
};

}  // namespace ruvi
