/*
 * Makes the colours of the built-in palettes from short lists, colour cubes and interpolated keys,
 * and keeps finished tables for reuse. Rows of kBuiltInPalettes tie a palette number to a function
 * that makes 256 colours and, for some, to a fixed list of sixteen. loadBuiltInPalette chooses
 * between them by depth, and PaletteCache::get turns its answer into a ColorTable that later calls
 * share. PaletteCache::covering widens tables handed to it and uses their seeds to notice changed
 * colours.
 */
#include "graphics/color/builtin_palettes.h"

#include <algorithm>

#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

using Colors = std::vector<ColorSpec>;

constexpr size_t kSmallPaletteSize = 16;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0;

constexpr uint32_t kSystem16[] = {0xFFFFFF, 0xFFEE00, 0xFF6600, 0xDD0000, 0xEE0088, 0x440099, 0x0000CC, 0x00AAEE,
                                  0x22BB11, 0x006611, 0x553300, 0x997744, 0xBBBBBB, 0x888888, 0x444444, 0x000000};
constexpr uint32_t kVga16[] = {0xFFFFFF, 0x00FFFF, 0xFF00FF, 0x0000FF, 0xFFFF00, 0x00FF00, 0xFF0000, 0x808080,
                               0xC0C0C0, 0x008080, 0x800080, 0x000080, 0x808000, 0x008000, 0x800000, 0x000000};

constexpr PaletteKey kRainbowKeys[] = {{0, 255, 255, 255},   {1, 255, 0, 0},   {41, 255, 255, 0},  {81, 0, 255, 0},
                                       {121, 0, 255, 255},   {161, 0, 0, 255}, {201, 255, 0, 255}, {240, 255, 0, 6},
                                       {241, 238, 238, 238}, {255, 0, 0, 0}};
constexpr PaletteKey kGreyscaleKeys[] = {{0, 255, 255, 255}, {255, 0, 0, 0}};
constexpr PaletteKey kPastelKeys[] = {
    {0, 255, 255, 255},   {1, 255, 170, 170},   {41, 255, 255, 170},  {81, 170, 255, 170},  {121, 170, 255, 255},
    {161, 170, 170, 255}, {201, 255, 170, 255}, {240, 255, 170, 172}, {241, 238, 238, 238}, {255, 0, 0, 0}};
// Keys on neighbouring indexes, such as 48 and 49, have no entry between them to blend, so a dark
// ramp end is followed at once by the next light start.
constexpr PaletteKey kMetallicKeys[] = {
    {0, 255, 255, 255},   {1, 255, 244, 190},  {24, 212, 175, 55},  {48, 64, 48, 8},      {49, 255, 214, 180},
    {72, 184, 115, 51},   {96, 56, 28, 12},    {97, 224, 236, 255}, {120, 112, 136, 168}, {144, 20, 28, 48},
    {145, 214, 255, 236}, {168, 80, 150, 128}, {192, 12, 40, 32},   {193, 250, 250, 252}, {255, 0, 0, 0}};

void add(Colors& colors, uint32_t rgb) {
  colors.push_back({0, widenComponent(redOf(rgb)), widenComponent(greenOf(rgb)), widenComponent(blueOf(rgb))});
}

Colors fromList(std::span<const uint32_t> list) {
  Colors colors;
  for (const uint32_t rgb : list) add(colors, rgb);
  return colors;
}

// Six levels of each channel from `top` down, without the darkest corner.
void addCube(Colors& colors, uint32_t top, uint32_t step) {
  constexpr uint32_t kLevels = 6;
  // Counts in base six with blue as the fastest digit: i = 7 lowers green and blue by one step
  // each. Stopping after 215 colours omits the lowest corner, which is black for the web cube, so
  // that callers can put black last.
  for (uint32_t i = 0; i < kLevels * kLevels * kLevels - 1; ++i) {
    const auto level = [&](uint32_t digit) { return top - digit % kLevels * step; };
    add(colors, packRgb(level(i / kLevels / kLevels), level(i / kLevels), level(i)));
  }
}

void addWebCube(Colors& colors) { addCube(colors, 0xFF, 0x33); }

// Fills what is left with greys that end in black.
Colors endWithGreys(Colors colors) {
  const auto room = static_cast<uint32_t>(kMaxColorCount - colors.size());
  // `left` is already lowered inside the body. After the 241 vivid colours room is 15, so the
  // greys run from 255 * 14 / 15 = 238 to 0. With no room the body never runs and nothing is
  // divided by zero.
  for (uint32_t left = room; left-- > 0;) add(colors, 255 * left / room * 0x010101);
  return colors;
}

// The cube, then the ten levels that it lacks of red, green, blue and grey.
Colors systemColors() {
  Colors colors;
  addWebCube(colors);
  for (const uint32_t unit : {0x110000, 0x001100, 0x000011, 0x111111}) {
    for (uint32_t level = 14; level > 0; --level) {
      // Multiples of 3 are levels the cube has, since 3 * 0x11 = 0x33. The total comes to 215 + 4
      // * 10 + 1 = 256.
      if (level % 3 != 0) add(colors, level * unit);
    }
  }
  add(colors, kBlack);
  return colors;
}

Colors web216Colors() {
  Colors colors;
  addWebCube(colors);
  // The 41 added entries are default ones, hence black, which also supplies the corner that the
  // cube omits.
  colors.resize(kMaxColorCount);
  return colors;
}

// Levels that are safe to broadcast.
Colors ntscColors() {
  Colors colors;
  add(colors, kWhite);
  addCube(colors, 220, 38);
  return endWithGreys(std::move(colors));
}

// Twelve saturated hues, each from light to dark.
Colors vividColors() {
  constexpr uint32_t kHues[] = {0xFF0000, 0xFF8000, 0xFFFF00, 0x80FF00, 0x00FF00, 0x00FF80,
                                0x00FFFF, 0x0080FF, 0x0000FF, 0x8000FF, 0xFF00FF, 0xFF0080};
  constexpr uint32_t kShades = 20;
  constexpr uint32_t kScale = 24;
  Colors colors;
  add(colors, kWhite);
  for (const uint32_t hue : kHues) {
    for (uint32_t level = kScale; level > kScale - kShades; --level) {
      add(colors, packRgb(redOf(hue) * level / kScale, greenOf(hue) * level / kScale, blueOf(hue) * level / kScale));
    }
  }
  return endWithGreys(std::move(colors));
}

// The sixteen fixed colours stay at the two ends, around the cube and some greys.
Colors windowsColors() {
  constexpr size_t kHalf = kSmallPaletteSize / 2;
  const Colors fixed = fromList(kVga16);
  Colors colors(fixed.begin(), fixed.begin() + kHalf);
  addWebCube(colors);
  // Eight fixed colours and the cube make 223, so 25 greys, from 250 to 10, bring the list to 248
  // and leave room for the last eight.
  for (uint32_t grey = 250; colors.size() < kMaxColorCount - kHalf; grey -= 10) add(colors, grey * 0x010101);
  colors.insert(colors.end(), fixed.begin() + kHalf, fixed.end());
  return colors;
}

Colors vgaColors() {
  Colors colors = fromList(kVga16);
  widenSmallPalette(colors);
  return colors;
}

template <const auto& Keys>
Colors fromKeys() {
  return expandPaletteKeys(Keys);
}

struct BuiltInPalette {
  int number;
  Colors (*make256)();
  std::span<const uint32_t> colors16;  // When empty, sixteen of the 256 are picked.
};

constexpr BuiltInPalette kBuiltInPalettes[] = {
    {kSystemPalette, systemColors, kSystem16},
    {kRainbowPalette, fromKeys<kRainbowKeys>, {}},
    {kGreyscalePalette, fromKeys<kGreyscaleKeys>, {}},
    {kPastelsPalette, fromKeys<kPastelKeys>, {}},
    {kVividPalette, vividColors, {}},
    {kNtscPalette, ntscColors, {}},
    {kMetallicPalette, fromKeys<kMetallicKeys>, {}},
    {kWeb216Palette, web216Colors, kVga16},
    {kVgaPalette, vgaColors, kVga16},
    {kWindowsPalette, windowsColors, kVga16},
    {kOldWindowsPalette, windowsColors, kVga16},
};

Colors pickSixteen(const Colors& all) {
  Colors picked;
  // For 256 colours the stride is 255 / 15 = 17, so the picks are 0, 17, 34 and so on to 255,
  // which keeps both ends.
  for (size_t i = 0; i < kSmallPaletteSize; ++i) picked.push_back(all[i * (all.size() - 1) / (kSmallPaletteSize - 1)]);
  return picked;
}

}  // namespace

// A key's colour is written by the pass for the next key, at i = 0, and the last key's by the emit
// after the loop. Indexes must rise: a key at or below the number of entries made so far adds none
// and only replaces the running colour.
std::vector<ColorSpec> expandPaletteKeys(std::span<const PaletteKey> keys) {
  constexpr int kFractionBits = 7;
  using Fixed = std::array<int, 3>;
  const auto fixed = [](int c) { return c << kFractionBits | 1 << (kFractionBits - 1); };
  Colors colors;
  const auto emit = [&colors](const Fixed& c) {
    add(colors, packRgb(c[0] >> kFractionBits, c[1] >> kFractionBits, c[2] >> kFractionBits));
  };

  Fixed running{fixed(255), fixed(255), fixed(255)};
  for (const PaletteKey& key : keys) {
    const Fixed target{fixed(key.red), fixed(key.green), fixed(key.blue)};
    const int count = key.index - static_cast<int>(colors.size());
    for (int i = 0; i < count; ++i) {
      // Truncating the step keeps the blend from overshooting its target. From rainbow key 1 to
      // key 41 green gains 32640 / 40 = 816 a step, so entry 2 gets (64 + 816) >> 7 = 6.
      const auto at = [&](size_t c) { return running[c] + (target[c] - running[c]) / count * i; };
      emit({at(0), at(1), at(2)});
    }
    running = target;
  }
  emit(running);
  colors.resize(kMaxColorCount);
  return colors;
}

std::vector<ColorSpec> loadBuiltInPalette(int palette, int depth) {
  // This comes before the search, so even an unknown palette number gives greys here.
  if (depth == 1 || depth == 2) return clr_NewGreyRamp(1 << depth)->colors;
  const auto* found = std::ranges::find(kBuiltInPalettes, palette, &BuiltInPalette::number);
  if (found == std::end(kBuiltInPalettes)) return {};
  if (depth != 4) return found->make256();
  return found->colors16.empty() ? pickSixteen(found->make256()) : fromList(found->colors16);
}

void widenSmallPalette(std::vector<ColorSpec>& colors) {
  if (colors.size() > kSmallPaletteSize) return;
  colors.resize(kMaxColorCount);
  // Reads only the first 16 entries, which the loop never writes. A shorter list has been padded
  // with black, and that padding repeats too.
  for (size_t i = kSmallPaletteSize; i < colors.size(); ++i) colors[i] = colors[i % kSmallPaletteSize];
}

Ref<ColorTable> PaletteCache::covering(const Ref<ColorTable>& table, int depth) {
  if (depth < 1 || depth > 8) depth = 8;
  const int wanted = 1 << depth;
  const int count = table ? table->entries() : 0;
  if (count == 0 || count >= wanted) return table;
  // A first request creates an entry with a null table, which fails the test below. The seed
  // catches colours changed in place, where the address in the key stays the same.
  Widened& kept = widened_[{table.get(), depth}];
  if (kept.table && kept.seed == table->seed) return kept.table;
  Colors colors(static_cast<size_t>(wanted));
  for (size_t i = 0; i < colors.size(); ++i) colors[i] = table->colors[i % static_cast<size_t>(count)];
  Ref<ColorTable> wide = clr_NewColorTable(wanted);
  if (!wide || !clr_SetColors(*wide, 0, colors)) return table;
  kept = {table, table->seed, wide};
  return wide;
}

Ref<ColorTable> PaletteCache::get(int palette, int depth) {
  if (depth < 1 || depth > 8) depth = 8;
  // The greys do not depend on the palette.
  const std::pair key{depth <= 2 ? 0 : palette, depth};
  if (const auto cached = tables_.find(key); cached != tables_.end()) return cached->second;

  const Colors colors = loadBuiltInPalette(palette, depth);
  if (colors.empty()) return {};
  Ref<ColorTable> table = clr_NewColorTable(1 << depth);
  // The table's size is rounded up, so depth 3 asks for 8 entries and gets 16. Cutting the list to
  // that size matters because clr_SetColors refuses one that is too long.
  clr_SetColors(*table, 0, std::span(colors).first(table->colors.size()));
  return tables_[key] = table;
}

}  // namespace ruvi
