#include "graphics/port/builtin_patterns.h"

#include <algorithm>

#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

constexpr int kSide = 8;
constexpr int kToneCount = 16;
constexpr int kTileSide = 16;

// A byte a row, the top row first.
constexpr uint64_t kMotifs[] = {
    0xFF00FF00FF00FF00, 0xFF000000FF000000, 0xFF00000000000000, 0xFFFF0000FFFF0000,  // Horizontal lines.
    0x5555555555555555, 0x1111111111111111, 0x0101010101010101, 0x3333333333333333,  // Vertical lines.
    0x1122448811224488, 0x0102040810204080, 0x3366CC993366CC99, 0x0F1E3C78F0E1C387,  // Falling diagonals.
    0x8844221188442211, 0x8040201008040201, 0xCC663399CC663399, 0xF0783C1E0F87C3E1,  // Rising diagonals.
    0xFF55FF55FF55FF55, 0xFF111111FF111111, 0xFF01010101010101, 0xFFFF030303030303,  // Grids.
    0x8142241818244281, 0x11AA44AA11AA44AA, 0x3333CCCC3333CCCC, 0x0F0F0F0FF0F0F0F0,  // Lattices and checks.
    0xFF010101FF101010, 0xFF11FF44FF11FF44, 0x0F000000F0000000, 0x0101010110101010,  // Bricks and dashes.
    0x183C7EFF7E3C1800, 0x1824428142241800, 0x003C7E7E7E7E3C00, 0x003C424242423C00,  // Diamonds and discs.
    0x0008083E08080000, 0x0022140814220000, 0x007E425A5A427E00, 0x0103070F1F3F7FFF,  // Crosses, boxes, wedges.
    0x8142241800000000, 0x06096090060960F0, 0x8181423C181824C3, 0x0666600006666000,  // Waves and scales.
};
static_assert(kToneCount + std::size(kMotifs) == kLastBitPattern);

// The rank, 0 to 63, of a pixel in an ordered dither.
int ditherRank(int x, int y) {
  int rank = 0;
  for (int bit = 0; bit < 3; ++bit) rank = rank << 2 | ((x ^ y) >> bit & 1) << 1 | (y >> bit & 1);
  return rank;
}

struct Tile {
  int pattern;  // Enlarged to the tile's size.
  uint32_t fore, back;
};

constexpr Tile kTiles[kBuiltInTileCount] = {
    {41, 0xCCCCCC, 0x993300}, {40, 0x333333, 0xFFFFFF}, {37, 0x006633, 0x99CC66}, {45, 0xCC0033, 0xFFCC99},
    {53, 0xFFFFFF, 0x3366CC}, {47, 0xFFCC00, 0x663399}, {28, 0x996633, 0xCC9966}, {55, 0x006666, 0x66CCCC},
};

}  // namespace

// The first sixteen are tones from solid to nearly empty.
std::array<uint8_t, 8> builtInPattern(int number) {
  const int index = number < kSolidPattern || number > kLastBitPattern ? 0 : number - kSolidPattern;
  std::array<uint8_t, kSide> rows{};
  for (int y = 0; y < kSide; ++y) {
    if (index >= kToneCount) {
      rows[y] = static_cast<uint8_t>(kMotifs[index - kToneCount] >> 8 * (kSide - 1 - y));
      continue;
    }
    const int setPixels = (kToneCount - index) * kSide * kSide / kToneCount;
    for (int x = 0; x < kSide; ++x) rows[y] |= static_cast<uint8_t>((ditherRank(x, y) < setPixels) << x);
  }
  return rows;
}

Ref<Pixmap> newBuiltInTile(int number) {
  if (number < 0 || number >= kBuiltInTileCount) return {};
  const Tile& tile = kTiles[number];
  const auto bits = builtInPattern(tile.pattern);
  Ref<Pixmap> pixmap = pix_NewPixmap(kFormatRgb32, {}, kTileSide, kTileSide);
  for (int y = 0; pixmap && y < kTileSide; ++y) {
    for (int x = 0; x < kTileSide; ++x) {
      const bool isSet = bits[y * kSide / kTileSide] >> (x * kSide / kTileSide) & 1;
      pixmap->row32(y)[x] = kAlphaBits | (isSet ? tile.fore : tile.back);
    }
  }
  return pixmap;
}

}  // namespace ruvi
