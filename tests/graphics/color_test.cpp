/*
 * Checks the colour tables, the inverse tables that map 15-bit colours back to indices, the
 * built-in palettes, and the fades and cycles that animate a display's palette. An effect is
 * started on a display and moved on by repeated pal_Step calls. pal_GetStatus takes no display, so
 * the effect's state is shared, and the tests step one effect to its end before starting another.
 * The results are read from the palette that the display was last given.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "graphics/color/builtin_palettes.h"
#include "graphics/color/palette_effect.h"
#include "graphics/port/port.h"
#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

TEST(ColorTable, SizesRoundUpAndRangesAreChecked) {
  EXPECT_FALSE(clr_NewColorTable(1) || clr_NewColorTable(257));
  EXPECT_EQ(clr_NewColorTable(3)->entries(), 4);
  // 17 entries round up to 256, so ten colours fit from 246 but not from 250.
  const Ref<ColorTable> table = clr_NewColorTable(17);
  std::vector<ColorSpec> ten(10);
  EXPECT_TRUE(clr_GetColors(*table, 246, ten));
  EXPECT_FALSE(clr_GetColors(*table, 250, ten) || clr_SetColors(*table, -1, ten));
  EXPECT_TRUE(clr_SetUsedCount(*table, 16));
  EXPECT_EQ(table->entries(), 16);
}

TEST(ColorTable, NearestEntrySkipsMarkedOnesAndPrefersTheLowest) {
  const Ref<ColorTable> table = clr_NewColorTable(4);
  // The first entry matches the red of 0x14 exactly but is marked by its leading 1. The other two,
  // at 10 and 30, are equally far from 20, so the lower index wins.
  const ColorSpec colors[] = {{1, 0x1400, 0, 0}, ColorSpec::fromRgb(10, 0, 0), ColorSpec::fromRgb(30, 0, 0)};
  clr_SetColors(*table, 0, colors);
  EXPECT_EQ(clr_NearestIndex(*table, 0x140000u), 1);
}

TEST(InverseTable, FindsEveryColorAndFollowsChanges) {
  const Ref<ColorTable> table = PaletteCache().get(kSystemPalette, 8);
  const GfxPort port({}, table);
  // This holds only if no two of the 256 colours narrow to the same cell.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(port.inverseTable()->cells[narrowTo15(table->colors[i].pixel32())], i);
  // The port shares this table, so its inverse table must be rebuilt on the next request: white,
  // the last cell, moves from index 0 to 255.
  clr_ReverseEntries(*table);
  EXPECT_EQ(port.inverseTable()->cells.back(), 255);

  const Ref<InverseTable> twoColors = clr_BuildInverseTable(clr_NewColorTable(2).get());
  // In five bits the components are 15, 15 and 16 of 31, just nearer to black, entry 1. The next
  // line's 15, 16 and 16 are nearer to white.
  EXPECT_EQ(twoColors->cells[narrowTo15(0x787880)], 1);
  EXPECT_EQ(twoColors->cells[narrowTo15(0x788080)], 0);
  EXPECT_EQ(clr_BuildInverseTable(clr_NewGreyRamp(256).get())->cells.front(), 255);
}

TEST(BuiltInPalettes, RunFromWhiteToBlackAtEveryDepth) {
  PaletteCache cache;
  for (const int palette : {-1, -2, -3, -4, -5, -6, -7, -8, -9, -101, -102}) {
    for (const int depth : {1, 2, 4, 8}) {
      const Ref<ColorTable> table = cache.get(palette, depth);
      EXPECT_TRUE(table->entries() == 1 << depth && clr_IsWhiteToBlack(*table)) << palette << " at " << depth;
      EXPECT_EQ(cache.get(palette, depth).get(), table.get());
    }
  }
  EXPECT_FALSE(cache.get(-50, 8));
  EXPECT_EQ(cache.get(kGreyscalePalette, 8)->colors, clr_NewGreyRamp(256)->colors);
}

struct IndexedDisplay : PaletteDisplay {
  uint32_t disp_GetPaletteCaps() const override { return kPaletteFadeCaps | kPaletteCycleCaps; }
  Ref<ColorTable> disp_GetScreenPalette() const override { return shown; }
  // Keeps a duplicate, so later changes to the caller's table do not reach what was shown.
  void disp_SetScreenPalette(const ColorTable& table) override { shown = clr_DuplicateColorTable(&table); }
  Ref<ColorTable> shown = clr_NewGreyRamp(256);
};

TEST(PaletteEffects, FadeAndCycleOnAnIndexedDisplayOnly) {
  const GfxPort port({}, PaletteCache().get(kRainbowPalette, 8));
  EXPECT_FALSE(pal_StartFade(mainPaletteDisplay(), PaletteEffect::FadeToPalette, 4, 0, &port));
  EXPECT_FALSE(pal_StartCycle(mainPaletteDisplay(), 1, 9, false, 0, 1) || pal_Step(mainPaletteDisplay()));

  IndexedDisplay screen;
  // The colour argument has red in its low byte and pixel32 has it at the top, so 0x0000FF shows
  // as 0xFF0000. Five of the ten steps reach the colour, and five more the port's palette.
  ASSERT_TRUE(pal_StartFade(screen, PaletteEffect::FadeThroughColor, 10, 0x0000FF, &port));
  for (int i = 0; i < 5; ++i) pal_Step(screen);
  EXPECT_EQ(pal_GetStatus(), PaletteStatus::Halfway);
  EXPECT_EQ(screen.shown->colors[99].pixel32(), 0xFF0000u);
  for (int i = 0; i < 5; ++i) pal_Step(screen);
  EXPECT_EQ(pal_GetStatus(), PaletteStatus::Idle);
  const std::vector<ColorSpec>& rainbow = port.colorTable()->colors;
  EXPECT_EQ(screen.shown->colors, rainbow);

  for (const bool bounce : {false, true}) {
    ASSERT_TRUE(pal_StartCycle(screen, 10, 5, bounce, 0, 1) && pal_Step(screen));
    // Cycling counts no steps, which is half of its none.
    EXPECT_EQ(pal_GetStatus(), PaletteStatus::Halfway);
    EXPECT_EQ(screen.shown->colors[5], rainbow[10]);
    // Counts the step taken in the assertion above. Entries 5 to 10 are six, so six steps bring
    // them round; bouncing takes five out and five back.
    int steps = 1;
    while (pal_Step(screen)) ++steps;
    EXPECT_EQ(steps, bounce ? 10 : 6);
    EXPECT_EQ(screen.shown->colors, rainbow);
  }
}

// A table smaller than the screen's palette is taken over and over to fill it: a fade towards it changes only as
// many entries as it has, and one through a colour comes back from the colour with its repeats in the rest.
TEST(PaletteEffects, ASmallTableFillsTheScreenWithItsRepeatsAfterAFadeThroughAColour) {
  const GfxPort port({}, PaletteCache().get(kRainbowPalette, 4));
  const std::vector<ColorSpec>& sixteen = port.colorTable()->colors;
  ASSERT_EQ(sixteen.size(), 16u);
  const std::vector<ColorSpec> grey = clr_NewGreyRamp(256)->colors;

  IndexedDisplay screen;
  ASSERT_TRUE(pal_StartFade(screen, PaletteEffect::FadeToPalette, 2, 0, &port));
  while (pal_Step(screen)) {
  }
  EXPECT_TRUE(std::equal(sixteen.begin(), sixteen.end(), screen.shown->colors.begin()));
  EXPECT_TRUE(std::equal(grey.begin() + 16, grey.end(), screen.shown->colors.begin() + 16));

  // Back to grey, so that nothing from the first fade can pass for a result of the second.
  screen.shown = clr_NewGreyRamp(256);
  ASSERT_TRUE(pal_StartFade(screen, PaletteEffect::FadeThroughColor, 4, 0x00FF00, &port));
  while (pal_Step(screen)) {
  }
  for (const int entry : {0, 15, 16, 37, 255}) EXPECT_EQ(screen.shown->colors[entry], sixteen[entry % 16]) << entry;
}

}  // namespace
}  // namespace ruvi
