/*
 * Checks which colour table stands in for a palette that is not found, and how many colours a
 * request for a shallow depth gets.
 */
#include "movie/palettes.h"

#include "movie_fixture.h"

namespace ruvi {
namespace {

using PalettesTest = MovieFixture;

TEST_F(PalettesTest, UnknownPalettesGiveWayToTheStagesAndThenTheSystems) {
  const auto table = [this](int16_t builtIn) { return clr_GetPaletteTable(stage(), {kBuiltInCastLib, builtIn}, 8); };
  movie().config.defaultPaletteMember = kRainbowPalette + 1;
  EXPECT_NE(table(kRainbowPalette), table(kSystemPalette));
  EXPECT_EQ(clr_GetPaletteTable(stage(), ref(7), 8), table(kRainbowPalette));
  EXPECT_EQ(table(-50), table(kSystemPalette));
  EXPECT_TRUE(clr_LoadPaletteColors(stage(), ref(7), 8).empty());

  // Depth 4 has 16 colours, yet 256 entries come back, so entry 19 repeats entry 19 - 16 = 3.
  const std::vector<ColorSpec> widened = clr_LoadPaletteColors(stage(), {kBuiltInCastLib, kVgaPalette}, 4);
  ASSERT_EQ(widened.size(), 256u);
  EXPECT_EQ(widened[19], widened[3]);
}

}  // namespace
}  // namespace ruvi
