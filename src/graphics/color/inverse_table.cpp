// Builds an inverse table by growing a box around each colour in the 32 x 32 x 32 grid of 15-bit colours. A cell
// belongs to the first box that reaches it.
#include <algorithm>
#include <bitset>

#include "graphics/color/color_table.h"
#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

constexpr int kAxes = 3;
constexpr int kLastLevel = 31;
constexpr int kLevelShift = 11;  // From a 16-bit component to its level.
constexpr int kSmallestWhiteSum = 47;
constexpr uint16_t kNearlyFull = 0xFF00;

using Corner = std::array<int, kAxes>;

struct Box {
  uint8_t index;
  std::array<Corner, 2> corners;       // The low one and the high one.
  std::bitset<2 * kAxes> activeFaces;  // Red low, red high, green low, and so on.
};

class RegionGrower {
 public:
  explicit RegionGrower(InverseTable& inverse) : cells_(inverse.cells.data()) {}

  void grow(const ColorTable& table) {
    std::vector<Box> boxes;
    for (int i = 0; i < table.entries(); ++i) {
      const ColorSpec& color = table.colors[i];
      if (color.value != 0) continue;
      const Corner cell{color.red >> kLevelShift, color.green >> kLevelShift, color.blue >> kLevelShift};
      boxes.push_back({static_cast<uint8_t>(i), {cell, cell}, ~0ull});
      claim(cell, cell, boxes.back().index);
    }
    while (!boxes.empty()) {
      for (Box& box : boxes) growOnce(box);
      std::erase_if(boxes, [](const Box& box) { return box.activeFaces.none(); });
    }
  }

 private:
  void growOnce(Box& box) {
    for (int face = 0; face < 2 * kAxes; ++face) {
      const bool isHigh = face % 2 != 0;
      int& level = box.corners[isHigh][face / 2];
      if (level == (isHigh ? kLastLevel : 0)) box.activeFaces.reset(face);
      if (box.activeFaces[face]) level += isHigh ? 1 : -1;
    }
    for (int face = 0; face < 2 * kAxes; ++face) {
      if (!box.activeFaces[face]) continue;
      auto [low, high] = box.corners;
      low[face / 2] = high[face / 2] = box.corners[face % 2][face / 2];
      if (!claim(low, high, box.index)) box.activeFaces.reset(face);
    }
  }

  // False when every cell between the corners was taken already.
  bool claim(const Corner& low, const Corner& high, uint8_t index) {
    const auto [red0, green0, blue0] = low;
    const auto [red1, green1, blue1] = high;
    bool claimedAny = false;
    for (int red = red0; red <= red1; ++red) {
      for (int green = green0; green <= green1; ++green) {
        for (int blue = blue0; blue <= blue1; ++blue) {
          const int cell = red << 10 | green << 5 | blue;
          if (claimed_[cell]) continue;
          claimed_[cell] = claimedAny = true;
          cells_[cell] = index;
        }
      }
    }
    return claimedAny;
  }

  uint8_t* cells_;
  bool claimed_[InverseTable::kCellCount] = {};
};

void fillBlackAndWhite(InverseTable& inverse, uint8_t black) {
  for (uint32_t cell = 0; cell < InverseTable::kCellCount; ++cell) {
    const uint32_t sum = (cell >> 10) + (cell >> 5 & kLastLevel) + (cell & kLastLevel);
    inverse.cells[cell] = sum < kSmallestWhiteSum ? black : 1 - black;
  }
}

// Black and white go to the table's ends, even when a near neighbour shares their cell.
void pinCorners(InverseTable& inverse, const ColorTable& table) {
  const ColorSpec& first = table.colors.front();
  const bool startsWhite = std::min({first.red, first.green, first.blue}) >= kNearlyFull;
  if (!startsWhite && !first.isBlack()) return;
  const auto last = static_cast<uint8_t>(table.entries() - 1);
  inverse.cells.front() = startsWhite ? last : 0;
  inverse.cells.back() = startsWhite ? 0 : last;
}

}  // namespace

Ref<InverseTable> clr_BuildInverseTable(const ColorTable* table, Ref<InverseTable> existing) {
  if (!table && existing) return {};
  Ref<InverseTable> inverse = existing ? std::move(existing) : makeRef<InverseTable>();
  if (!table) return inverse;

  inverse->seed = table->seed;
  const auto& colors = table->colors;
  if (colors.size() == 2 && (clr_IsWhiteToBlack(*table) || (colors[0].isBlack() && colors[1].isWhite()))) {
    fillBlackAndWhite(*inverse, colors[0].isBlack() ? 0 : 1);
    return inverse;
  }
  inverse->cells.fill(0);
  RegionGrower(*inverse).grow(*table);
  pinCorners(*inverse, *table);
  return inverse;
}

Ref<InverseTable> clr_SharedInverseTable(const ColorTable& table) {
  if (!table.inverse || table.inverse->seed != table.seed) table.inverse = clr_BuildInverseTable(&table);
  return table.inverse;
}

}  // namespace ruvi
