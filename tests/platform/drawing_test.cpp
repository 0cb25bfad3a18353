#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/drawing/draw_context.h"
#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

// An opaque colour laid over a pixel by a coverage level: each channel, alpha too, is the colour's share of the level
// plus the pixel's share of the rest, each rounded; a level of 0 leaves the pixel as it was, alpha and all.
uint32_t covered(uint32_t pixel, uint32_t color, uint32_t level, bool hasAlpha) {
  if (level == 0) return pixel;
  if (!hasAlpha) pixel |= kAlphaBits;
  const auto share = [](uint32_t a, uint32_t b) { return (a * b + 127) / 255; };
  uint32_t result = 0;
  for (const int shift : {0, 8, 16, 24}) {
    const uint32_t d = pixel >> shift & 0xFF, c = color >> shift & 0xFF;
    result |= std::min(share(c, level) + share(d, 255 - level), 255u) << shift;
  }
  return result;
}

TEST(Drawing, CoverageInAnOpaqueColourMixesEveryLevelExactly) {
  constexpr uint32_t kColor = 0xFF3366CC;
  std::vector<uint8_t> levels(256);
  for (int level = 0; level < 256; ++level) levels[level] = static_cast<uint8_t>(level);
  for (const bool hasAlpha : {true, false}) {
    for (const uint32_t under : {0x00000000u, 0x80402010u, 0xFFFFFFFFu, 0x12345678u}) {
      std::vector<uint32_t> pixels(256, under);
      const Surface surface{reinterpret_cast<uint8_t*>(pixels.data()), 256 * 4, 256, 1, 32, hasAlpha};
      DrawContext context(surface);
      context.state().fill = Paint{kColor};
      context.fillCoverage({levels.data(), 256, 256, 1}, {0, 0});
      for (uint32_t level = 0; level < 256; ++level) {
        EXPECT_EQ(pixels[level], covered(under, kColor, level, hasAlpha)) << hasAlpha << " " << under << " " << level;
      }
    }
  }
}

}  // namespace
}  // namespace ruvi
