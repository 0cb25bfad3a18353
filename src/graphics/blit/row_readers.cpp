/*
 * Turns stored pixels into working rows by stages, each reading the row that the one before
 * returned. unpackRow gives every pixel a whole unit, the group routines resize the row, and the
 * convert routines repack pixels or look them up. A RowPalette must be loaded before indexed rows
 * are converted to colours. addRowToSums and averageSums work as a pair on sums that the caller
 * holds.
 */
#include "graphics/blit/row_readers.h"

#include <algorithm>
#include <bit>

#include "graphics/blit/row_routine.h"

namespace ruvi {
namespace {

template <int Depth>
void unpackIndices(uint8_t* out, const uint8_t* row, int x, int count) {
  for (int i = 0; i < count; ++i) out[i] = loadIndex(row, x + i, Depth);
}

template <typename Out, typename In, typename Convert>
RUVI_ROW_ROUTINE void convertRow(Out* __restrict out, const In* __restrict row, int count, Convert convert) {
  for (int i = 0; i < count; ++i) out[i] = convert(row[i]);
}

// Table lookups gain nothing from vectors, but something from a shorter loop.
template <typename Out, typename In>
void lookUpRow(Out* __restrict out, const In* __restrict indices, int count, const Out* __restrict table) {
#pragma GCC unroll 4
  for (int i = 0; i < count; ++i) out[i] = table[indices[i]];
}

// A group whose two starts are equal still counts as its first pixel: starts 4, 4 end at 5. The
// range is never empty, as dereferencing max_element's result requires.
int groupEnd(const ColumnGroups& groups, int i) { return std::max(groups.starts[i + 1], groups.starts[i] + 1); }

// The shared bits plus half of the others: the mean of each byte, rounded down.
constexpr uint32_t meanOfTwo(uint32_t a, uint32_t b) { return (a & b) + ((a ^ b) >> 1 & 0x7F7F7F7F); }

RUVI_ROW_ROUTINE void halveRow(uint32_t* __restrict out, const uint32_t* __restrict row, int count) {
  for (int i = 0; i < count; ++i) out[i] = meanOfTwo(row[2 * i], row[2 * i + 1]);
}

// Exact division of sums of bytes by a pixel count, without dividing.
class CountDivider {
 public:
  // Rounding the reciprocal up keeps exact multiples from falling one short: a sum of 300 over a
  // count of 3 gives 100, where a reciprocal rounded down would give 99. With at most 255 for each
  // counted byte, the product fits 64 bits.
  explicit CountDivider(uint32_t count) : reciprocal_((uint64_t{1} << kShift) / count + 1) {}
  uint32_t operator()(uint32_t sum) const { return static_cast<uint32_t>(sum * reciprocal_ >> kShift); }

 private:
  static constexpr int kShift = 52;
  uint64_t reciprocal_;
};

}  // namespace

// Tables are told apart by seed alone. Entries beyond the size of the new table keep the values of
// an earlier one.
void RowPalette::load(const ColorTable& table) {
  if (seed == table.seed) return;
  seed = table.seed;
  for (size_t i = 0; i < table.colors.size(); ++i) {
    pixels32[i] = kAlphaBits | table.colors[i].pixel32();
    pixels15[i] = narrowTo15(pixels32[i]);
  }
}

// Depths of 8, 16 and 32 leave the buffer untouched and return a pointer into the pixmap itself,
// so callers must read through the result, while the pixmap lives.
const void* unpackRow(void* buffer, const PixmapInfo& pixels, int x, int y, int count) {
  const uint8_t* row = pixels.row(y);
  switch (pixels.depth) {
    case 1: unpackIndices<1>(static_cast<uint8_t*>(buffer), row, x, count); return buffer;
    case 2: unpackIndices<2>(static_cast<uint8_t*>(buffer), row, x, count); return buffer;
    case 4: unpackIndices<4>(static_cast<uint8_t*>(buffer), row, x, count); return buffer;
    case 24:
      for (int i = 0; i < count; ++i) static_cast<uint32_t*>(buffer)[i] = kAlphaBits | loadPixel24(row, x + i);
      return buffer;
    default: return row + x * (pixels.depth / 8);
  }
}

const uint32_t* convertRowTo32(uint32_t* out, const void* row, int count, int depth, const RowPalette& palette) {
  if (depth > 16) return static_cast<const uint32_t*>(row);
  if (depth == 16) {
    convertRow(out, static_cast<const uint16_t*>(row), count, [](uint16_t p) { return kAlphaBits | widenFrom15(p); });
  } else {
    lookUpRow(out, static_cast<const uint8_t*>(row), count, palette.pixels32);
  }
  return out;
}

const uint16_t* convertRowTo16(uint16_t* out, const void* row, int count, int depth, const RowPalette& palette) {
  if (depth == 16) return static_cast<const uint16_t*>(row);
  if (depth > 16) {
    convertRow(out, static_cast<const uint32_t*>(row), count, [](uint32_t p) { return narrowTo15(p); });
  } else {
    lookUpRow(out, static_cast<const uint8_t*>(row), count, palette.pixels15);
  }
  return out;
}

void convertRowToIndices(uint8_t* out, const void* row, int count, int depth, const uint8_t* map) {
  if (depth > 16) {
    convertRow(out, static_cast<const uint32_t*>(row), count, [map](uint32_t p) { return map[narrowTo15(p)]; });
  } else if (depth == 16) {
    // The map is indexed by a 15-bit colour, so the top bit of the stored word has to be cleared
    // first.
    convertRow(out, static_cast<const uint16_t*>(row), count, [map](uint16_t p) { return map[p & kColorBits15]; });
  } else {
    lookUpRow(out, static_cast<const uint8_t*>(row), count, map);
  }
}

RUVI_ROW_ROUTINE void makeRowOpaque(uint32_t* out, const uint32_t* row, int count) {
  for (int i = 0; i < count; ++i) out[i] = row[i] | kAlphaBits;
}

// The starts serve as indices here and the row as the table. Starts 0, 0, 1, 1 take each of two
// pixels twice, so the same loop enlarges a row.
void takeFirstOfGroups(uint8_t* out, const uint8_t* row, const ColumnGroups& groups) {
  lookUpRow(out, groups.starts, groups.count, row);
}

void takeFirstOfGroups(uint16_t* out, const uint16_t* row, const ColumnGroups& groups) {
  lookUpRow(out, groups.starts, groups.count, row);
}

void takeFirstOfGroups(uint32_t* out, const uint32_t* row, const ColumnGroups& groups) {
  lookUpRow(out, groups.starts, groups.count, row);
}

void takeLargestOfGroups(uint8_t* out, const uint8_t* row, const ColumnGroups& groups) {
  if (!groups.shrinks) return takeFirstOfGroups(out, row, groups);
  for (int i = 0; i < groups.count; ++i) out[i] = *std::max_element(row + groups.starts[i], row + groupEnd(groups, i));
}

void takeSmallestOfGroups(uint8_t* out, const uint8_t* row, const ColumnGroups& groups) {
  if (!groups.shrinks) return takeFirstOfGroups(out, row, groups);
  for (int i = 0; i < groups.count; ++i) out[i] = *std::min_element(row + groups.starts[i], row + groupEnd(groups, i));
}

void averageGroups(uint32_t* out, const uint32_t* row, const ColumnGroups& groups) {
  if (!groups.shrinks) return takeFirstOfGroups(out, row, groups);
  // halveRow ignores the starts and pairs pixels 2 * i and 2 * i + 1. This branch relies on every
  // group holding two pixels when the total is twice the count.
  if (groups.starts[groups.count] == 2 * groups.count) return halveRow(out, row, groups.count);
  for (int i = 0; i < groups.count; ++i) {
    const uint32_t* group = row + groups.starts[i];
    const auto size = static_cast<uint32_t>(groups.starts[i + 1] - groups.starts[i]);
    if (size <= 2) {
      out[i] = meanOfTwo(group[0], group[size - 1]);
      continue;
    }
    uint32_t alpha = 0, red = 0, green = 0, blue = 0;
    for (uint32_t k = 0; k < size; ++k) {
      alpha += alphaOf(group[k]);
      red += redOf(group[k]);
      green += greenOf(group[k]);
      blue += blueOf(group[k]);
    }
    out[i] = alpha / size << 24 | packRgb(red / size, green / size, blue / size);
  }
}

// The sums must be zero before the first row. They follow the bytes' order in memory, as
// averageSums does, so neither routine depends on which channel is which.
RUVI_ROW_ROUTINE void addRowToSums(uint32_t* __restrict sums, const uint32_t* row, int count) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(row);
  for (int i = 0; i < 4 * count; ++i) sums[i] += bytes[i];
}

// rows is the number of rows added and must be at least 1, since it becomes a divisor. Both ways
// round down: 10, 20 and 31 sum to 61 over three rows and give 20.
RUVI_ROW_ROUTINE void averageSums(uint32_t* out, const uint32_t* __restrict sums, int count, int rows) {
  auto* bytes = reinterpret_cast<uint8_t*>(out);
  const auto divisor = static_cast<uint32_t>(rows);
  if (std::has_single_bit(divisor)) {
    const int shift = std::countr_zero(divisor);
    for (int i = 0; i < 4 * count; ++i) bytes[i] = static_cast<uint8_t>(sums[i] >> shift);
    return;
  }
  const CountDivider divide(divisor);
  for (int i = 0; i < 4 * count; ++i) bytes[i] = static_cast<uint8_t>(divide(sums[i]));
}

}  // namespace ruvi
