#include "3d/render/textures/pvrtc.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace ruvi {
namespace {

// Red, green and blue of 5 bits, alpha of 4.
struct Colour {
  int32_t r = 0, g = 0, b = 0, a = 0;
};

int32_t widen4To5(uint32_t v) { return static_cast<int32_t>((v << 1) | (v >> 3)); }
int32_t widen3To5(uint32_t v) { return static_cast<int32_t>((v << 2) | (v >> 1)); }

// Colour A in bits 1 to 15 of the colour word, colour B in bits 16 to 31; the top bit of each says opaque.
Colour colourA(uint32_t word) {
  if (word & 0x8000) {
    return {static_cast<int32_t>((word >> 10) & 31), static_cast<int32_t>((word >> 5) & 31),
            widen4To5((word >> 1) & 15), 15};
  }
  return {widen4To5((word >> 8) & 15), widen4To5((word >> 4) & 15), widen3To5((word >> 1) & 7),
          static_cast<int32_t>(((word >> 12) & 7) << 1)};
}

Colour colourB(uint32_t word) {
  if (word & 0x80000000) {
    return {static_cast<int32_t>((word >> 26) & 31), static_cast<int32_t>((word >> 21) & 31),
            static_cast<int32_t>((word >> 16) & 31), 15};
  }
  return {widen4To5((word >> 24) & 15), widen4To5((word >> 20) & 15), widen4To5((word >> 16) & 15),
          static_cast<int32_t>(((word >> 28) & 7) << 1)};
}

struct Level {
  const uint8_t* data;
  uint32_t blocksX, blocksY;
  uint32_t blockWidth;  // 4, or 8 for two bits a pixel
  bool twoBits;

  // The blocks' place in the data: the bits of y and x interleaved, y lowest, as far as the shorter side goes, then
  // the rest of the longer side's bits.
  uint32_t index(uint32_t x, uint32_t y) const {
    const uint32_t shorter = std::min(blocksX, blocksY);
    uint32_t twiddled = 0, shift = 0;
    for (uint32_t bit = 1; bit < shorter; bit <<= 1, shift += 2) {
      if (y & bit) twiddled |= 1u << shift;
      if (x & bit) twiddled |= 1u << (shift + 1);
    }
    const uint32_t rest = (blocksX > blocksY ? x : y) >> std::countr_zero(shorter);
    return twiddled | rest << shift;
  }
  uint32_t word(uint32_t x, uint32_t y, uint32_t which) const {
    const uint8_t* p = data + static_cast<size_t>(index(x % blocksX, y % blocksY)) * 8 + which * 4;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
  }
  uint32_t modulation(uint32_t x, uint32_t y) const { return word(x, y, 0); }
  uint32_t colour(uint32_t x, uint32_t y) const { return word(x, y, 1); }
};

constexpr std::array<int32_t, 4> kWeights = {0, 3, 5, 8};  // eighths of colour B

// The weight of colour B at a pixel, in eighths, and whether the pixel is a transparent hole.
struct Modulation {
  int8_t weight = 0;
  bool hole = false;
};

// What each block holds, decoded once: its two colours, its modulation word and its mode bit, in rows of blocks.
struct Blocks {
  uint32_t across = 0, down = 0;
  std::vector<Colour> a, b;
  std::vector<uint32_t> modulation;
  std::vector<uint8_t> mode;

  explicit Blocks(const Level& level) : across(level.blocksX), down(level.blocksY) {
    const size_t count = static_cast<size_t>(across) * down;
    a.resize(count), b.resize(count), modulation.resize(count), mode.resize(count);
    for (uint32_t y = 0; y < down; ++y) {
      for (uint32_t x = 0; x < across; ++x) {
        const size_t at = static_cast<size_t>(y) * across + x;
        const uint32_t word = level.colour(x, y);
        a[at] = colourA(word), b[at] = colourB(word);
        modulation[at] = level.modulation(x, y);
        mode[at] = static_cast<uint8_t>(word & 1);
      }
    }
  }
  size_t at(uint32_t x, uint32_t y) const { return static_cast<size_t>(y % down) * across + x % across; }
};

// The modulation that a pixel's block stores for it.
Modulation storedModulation(const Blocks& blocks, const Level& level, uint32_t x, uint32_t y) {
  const size_t block = blocks.at(x / level.blockWidth, y / 4);
  const uint32_t i = x % level.blockWidth, j = y % 4;
  const uint32_t bits = blocks.modulation[block];
  const bool mode = blocks.mode[block];
  if (!level.twoBits) {
    const uint32_t value = (bits >> (2 * (j * 4 + i))) & 3;
    if (!mode) return {static_cast<int8_t>(kWeights[value]), false};
    // Punch-through: the middle values are both the half-way mix, the second one transparent.
    return {static_cast<int8_t>(value == 0 ? 0 : value == 3 ? 8 : 4), value == 2};
  }
  if (!mode) return {static_cast<int8_t>((bits >> (j * 8 + i)) & 1 ? 8 : 0), false};
  // Stored on the squares of a checkerboard, two bits each.
  uint32_t value = (bits >> (2 * ((j * 8 + i) / 2))) & 3;
  // The two values whose low bits say how the other squares are filled take their high bit as their low one.
  if ((bits & 1) && ((i == 0 && j == 0) || (i == 4 && j == 2))) value = (value & 2) | (value >> 1);
  return {static_cast<int8_t>(kWeights[value]), false};
}

// Every pixel's modulation over the whole of the blocks: the stored values, and at two bits a pixel in the
// interpolating mode the squares between them mixed from their neighbours, across the edges as well.
std::vector<Modulation> modulations(const Blocks& blocks, const Level& level, uint32_t width, uint32_t height) {
  std::vector<Modulation> stored(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x)
      stored[static_cast<size_t>(y) * width + x] = storedModulation(blocks, level, x, y);
  }
  if (!level.twoBits) return stored;
  std::vector<Modulation> mixed = stored;
  const auto weightAt = [&](uint32_t x, uint32_t y, int32_t dx, int32_t dy) {
    const uint32_t nx = (x + width + static_cast<uint32_t>(dx)) % width;
    const uint32_t ny = (y + height + static_cast<uint32_t>(dy)) % height;
    return static_cast<int32_t>(stored[static_cast<size_t>(ny) * width + nx].weight);
  };
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const size_t block = blocks.at(x / level.blockWidth, y / 4);
      const uint32_t i = x % level.blockWidth, j = y % 4;
      if (!blocks.mode[block] || ((i ^ j) & 1) == 0) continue;
      const uint32_t bits = blocks.modulation[block];
      const int32_t across = weightAt(x, y, -1, 0) + weightAt(x, y, 1, 0);
      const int32_t down = weightAt(x, y, 0, -1) + weightAt(x, y, 0, 1);
      int32_t weight = (across + down + 2) / 4;
      if (bits & 1) weight = (((bits >> 20) & 1 ? down : across) + 1) / 2;
      mixed[static_cast<size_t>(y) * width + x] = {static_cast<int8_t>(weight), false};
    }
  }
  return mixed;
}

}  // namespace

uint64_t PvrtcLevelSize(uint32_t width, uint32_t height, bool twoBits) {
  const uint64_t across = std::max(2u, width / (twoBits ? 8 : 4));
  return across * std::max(2u, height / 4) * 8;
}

QLXRESULT DecodePvrtc(const uint8_t* data, size_t size, uint32_t width, uint32_t height, bool twoBits, uint8_t* rgba) {
  if (!data || !rgba) return qlx::kNullPointer;
  if (!std::has_single_bit(width) || !std::has_single_bit(height)) return qlx::kOutOfRange;
  if (size < PvrtcLevelSize(width, height, twoBits)) return qlx::kShortRead;
  const uint32_t blockWidth = twoBits ? 8 : 4;
  const Level level{data, std::max(2u, width / blockWidth), std::max(2u, height / 4), blockWidth, twoBits};
  const uint32_t fullWidth = level.blocksX * blockWidth, fullHeight = level.blocksY * 4;
  const Blocks blocks(level);
  const std::vector<Modulation> modulation = modulations(blocks, level, fullWidth, fullHeight);
  // Block centres lie half a block in; every pixel weighs the four around it, the weights adding up to a block.
  const int32_t total = static_cast<int32_t>(blockWidth * 4);
  const int32_t scale = total * 8;
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t py = (y + fullHeight - 2) % fullHeight;
    const uint32_t by = py / 4, fy = py % 4;
    const size_t rows[2] = {blocks.at(0, by), blocks.at(0, by + 1)};
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t px = (x + fullWidth - blockWidth / 2) % fullWidth;
      const uint32_t bx = px / blockWidth, fx = px % blockWidth;
      const uint32_t columns[2] = {bx, (bx + 1) % blocks.across};
      Colour a, b;
      for (uint32_t k = 0; k < 4; ++k) {
        const size_t block = rows[k >> 1] + columns[k & 1];
        const auto weight = static_cast<int32_t>(((k & 1) ? fx : blockWidth - fx) * ((k >> 1) ? fy : 4 - fy));
        const Colour& ca = blocks.a[block];
        const Colour& cb = blocks.b[block];
        a.r += ca.r * weight, a.g += ca.g * weight, a.b += ca.b * weight, a.a += ca.a * weight;
        b.r += cb.r * weight, b.g += cb.g * weight, b.b += cb.b * weight, b.a += cb.a * weight;
      }
      const Modulation m = modulation[static_cast<size_t>(y) * fullWidth + x];
      const auto mix = [&](int32_t first, int32_t second, int32_t top) {
        const int64_t v = static_cast<int64_t>(first) * (8 - m.weight) + static_cast<int64_t>(second) * m.weight;
        return static_cast<uint8_t>((v * 255 + top * scale / 2) / (static_cast<int64_t>(top) * scale));
      };
      uint8_t* out = rgba + (static_cast<size_t>(y) * width + x) * 4;
      out[0] = mix(a.r, b.r, 31);
      out[1] = mix(a.g, b.g, 31);
      out[2] = mix(a.b, b.b, 31);
      out[3] = m.hole ? 0 : mix(a.a, b.a, 15);
    }
  }
  return qlx::kOk;
}

}  // namespace ruvi
