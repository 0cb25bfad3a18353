// Pixels that the drawing layer draws into or reads from. It owns none of them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ruvi {

// Gives the indexed pixels of a surface of 8 bits or fewer their colours, as 0x00RRGGBB.
class SurfacePalette {
 public:
  virtual uint32_t colorOf(uint8_t index) const = 0;
  virtual uint8_t indexOf(uint32_t color) const = 0;

 protected:
  ~SurfacePalette() = default;
};

struct Surface {
  uint8_t* topRow = nullptr;
  ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
  int depth = 0;                            // 1, 2, 4, 8, 16, 24 or 32; any other draws nothing.
  bool hasAlpha = false;                    // 32 bits with premultiplied alpha.
  const SurfacePalette* palette = nullptr;  // Without one, indexed pixels are grey levels, 0 the darkest.

  bool isDrawable() const {
    return topRow &&
           (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32);
  }
  bool isIndexed() const { return depth <= 8; }
  uint8_t* row(int y) const { return topRow + stride * y; }
  // A pixel as premultiplied 0xAARRGGBB.
  uint32_t load(int x, int y) const;
  void store(int x, int y, uint32_t pixel) const;
  // Between an indexed pixel and its colour, as 0x00RRGGBB.
  uint32_t colorOfIndex(uint32_t index) const;
  uint32_t indexOfColor(uint32_t color) const;
};

// How much of each pixel a shape or a run of glyphs covers, 0 to 255.
struct CoverageView {
  const uint8_t* topRow = nullptr;
  ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
};

}  // namespace ruvi
