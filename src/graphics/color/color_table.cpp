/*
 * Creates, copies and edits colour tables and finds the entry that best matches a colour. Creation
 * and every edit here take a new seed from one shared counter, and caches such as the inverse
 * table compare seeds to learn that they are stale. Colour conversion uses an inverse table when
 * the caller has one and otherwise searches the entries.
 */
#include "graphics/color/color_table.h"

#include <algorithm>
#include <atomic>

#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

constexpr uint16_t kFullComponent = 0xFFFF;

// Never 0, which caches take for "nothing yet".
uint32_t sys_NextSeed() {
  static std::atomic<uint32_t> lastSeed = 0;
  return ++lastSeed;
}

size_t roundedCount(int count) { return count <= 2 ? 2 : count <= 4 ? 4 : count <= 16 ? 16 : kMaxColorCount; }

bool holdsRange(const ColorTable& table, int first, size_t count) {
  // `first` is checked before the subtraction, which therefore cannot wrap, and no sum is formed
  // that a huge count could overflow. With 16 entries and first = 10, up to 6 fit.
  return first >= 0 && first < table.entries() && count <= table.colors.size() - static_cast<size_t>(first);
}

}  // namespace

Ref<ColorTable> clr_NewColorTable(int count) {
  if (count < kMinColorCount || count > kMaxColorCount) return {};
  auto table = makeRef<ColorTable>();
  table->colors.resize(roundedCount(count));
  table->colors[0] = {0, kFullComponent, kFullComponent, kFullComponent};
  // Keeps the count asked for, while the vector is rounded up: 5 gives 16 entries with `used` at
  // 5.
  table->used = count;
  table->seed = sys_NextSeed();
  return table;
}

Ref<ColorTable> clr_DuplicateColorTable(const ColorTable* table) {
  if (!table) return {};
  auto copy = makeRef<ColorTable>();
  copy->colors = table->colors;
  copy->used = table->used;
  copy->seed = table->seed;
  // Equal colours and an equal seed let both tables share one inverse. An edit to either gives it
  // a new seed, and clr_SharedInverseTable then builds it a separate one.
  copy->inverse = table->inverse;
  return copy;
}

Ref<ColorTable> clr_NewGreyRamp(int count) {
  Ref<ColorTable> table = clr_NewColorTable(count);
  for (int i = 0; table && i < count; ++i) {
    // Four greys come out as 65535, 43690, 21845 and 0. The divisor is at least 1, because a count
    // below 2 gave no table.
    const auto grey = static_cast<uint16_t>((count - 1 - i) * kFullComponent / (count - 1));
    table->colors[i] = {0, grey, grey, grey};
  }
  return table;
}

int clr_GetColorCount(const ColorTable* table) { return table ? table->entries() : 0; }

size_t clr_GetTableBytes(const ColorTable* table) {
  constexpr size_t kHeaderBytes = 3 * sizeof(int32_t);
  return table ? kHeaderBytes + table->colors.size() * sizeof(ColorSpec) : 0;
}

bool clr_SetUsedCount(ColorTable& table, int count) {
  if (count < kMinColorCount || count > table.entries()) return false;
  table.used = count;
  // This can only keep or shrink the size, since the count is within the present entries. Going
  // from 16 entries to 4 drops the other twelve colours, and a later call cannot bring them back.
  table.colors.resize(roundedCount(count));
  table.seed = sys_NextSeed();
  return true;
}

bool clr_GetColors(const ColorTable& table, int first, std::span<ColorSpec> out) {
  if (!holdsRange(table, first, out.size())) return false;
  std::copy_n(table.colors.begin() + first, out.size(), out.begin());
  return true;
}

bool clr_SetColors(ColorTable& table, int first, std::span<const ColorSpec> colors) {
  if (!holdsRange(table, first, colors.size())) return false;
  std::ranges::copy(colors, table.colors.begin() + first);
  table.seed = sys_NextSeed();
  return true;
}

bool clr_IsWhiteToBlack(const ColorTable& table) {
  return table.colors.front().isWhite() && table.colors.back().isBlack();
}

void clr_ReverseEntries(ColorTable& table) {
  std::ranges::reverse(table.colors);
  table.seed = sys_NextSeed();
}

int clr_FindNearestEntry(std::span<const ColorSpec> entries, uint16_t red, uint16_t green, uint16_t blue) {
  if (entries.empty()) return 0;
  const int last = static_cast<int>(entries.size()) - 1;
  const uint32_t wanted = ColorSpec{0, red, green, blue}.pixel32();
  // The ends are tried first so that they win over duplicates inside. In the web palette black is
  // at 215 to 255, and this answers 255 where the scan would stop at 215.
  for (const int end : {0, last}) {
    if ((wanted == kColorBits && entries[end].isWhite()) || (wanted == 0 && entries[end].isBlack())) return end;
  }

  const auto squaredGap = [](uint16_t a, uint16_t b) { return ((a >> 8) - (b >> 8)) * ((a >> 8) - (b >> 8)); };
  int best = 0;
  // One more than the largest possible distance, so the first usable entry is always taken. If no
  // entry is usable, the answer stays 0.
  int bestDistance = 3 * 255 * 255 + 1;
  for (int i = 0; i <= last && bestDistance > 0; ++i) {
    const ColorSpec& entry = entries[i];
    const int distance = squaredGap(entry.red, red) + squaredGap(entry.green, green) + squaredGap(entry.blue, blue);
    if (entry.value == 0 && distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

int clr_NearestIndex(const ColorTable& table, uint16_t red, uint16_t green, uint16_t blue) {
  return clr_FindNearestEntry(table.colors, red, green, blue);
}

uint8_t clr_NearestIndex(const ColorTable& table, uint32_t pixel32) {
  return static_cast<uint8_t>(clr_NearestIndex(table, widenComponent(redOf(pixel32)), widenComponent(greenOf(pixel32)),
                                               widenComponent(blueOf(pixel32))));
}

uint32_t blt_ColorToPixel32(ColorRecord color, const ColorTable* table) {
  if (color.isRgb()) return packRgb(color.red, color.green, color.blue);
  // A null table counts as 0 entries, so it is never dereferenced.
  return color.index() < clr_GetColorCount(table) ? table->colors[color.index()].pixel32() : 0;
}

uint8_t blt_ColorToIndex(ColorRecord color, const ColorTable* table, const InverseTable* inverse) {
  if (!table) return 0;
  if (!color.isRgb()) return color.index() < table->entries() ? color.index() : 0;
  const uint32_t pixel = packRgb(color.red, color.green, color.blue);
  // The inverse must have been built from this table, as its seed is not checked here. Its 15-bit
  // cells are coarser than the direct search, so close colours can share an answer.
  return inverse ? inverse->cells[narrowTo15(pixel)] : clr_NearestIndex(*table, pixel);
}

PlatformPalette* clr_ToPlatformPalette(const ColorTable*) { return nullptr; }

Ref<ColorTable> clr_FromPlatformPalette(const PlatformPalette*) { return {}; }

}  // namespace ruvi
