#include <gtest/gtest.h>

#include "support/headless_player.h"
#include "support/movie_builder.h"

namespace ruvi {
namespace {

// 256 colours as a palette member stores them, 16 bits a component: white, then colour i being (i, i, 255 - i), and
// black.
Bytes paletteColors() {
  Bytes out;
  for (int i = 0; i < 256; ++i) {
    const int red = i == 0 ? 255 : i == 255 ? 0 : i;
    const int blue = i == 0 ? 255 : i == 255 ? 0 : 255 - i;
    for (const int component : {red, red, blue}) out.insert(out.end(), {uint8_t(component), uint8_t(component)});
  }
  return out;
}

// The movie "a.vmov" with the filled rectangle `s` and the palette member "pal", whose colours are laid out by hand;
// `sprites` puts the rectangle on the stage, and the frame script asks for the palette by `change` at the third
// frame.
void authorPaletteMovie(TestBundle& bundle, std::string_view sprites, const std::string& change, const Bytes& colors,
                        std::optional<int> colorDepth = std::nullopt) {
  authorFrameMovie(
      bundle, "s = new(#shape)\ns.shapeType = #rect\ns.filled = 1\ns.pattern = 1\np = new(#palette)\np.name = \"pal\"",
      sprites,
      {{"kFrame", "on exitFrame\n  global n\n  n = n + 1\n  if n = 3 then " + change + "\n  go the frame\nend"}});
  std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
  ASSERT_TRUE(movie);
  movie->cast().members.at(2).chunks = {{fourCC("CLUT"), colors}};
  if (colorDepth) movie->config.colorDepth = *colorDepth;
  movie->write(bundle / "a.vmov");
}

// A square drawn in colour 5 of the movie's palette stays on the stage while the frame script asks for the palette
// "pal", whose colours are laid out by hand, at the third frame: with a fade, which this display cannot show, and
// without. Either way the new colours are installed and the square drawn again in them.
TEST(StagePalette, APaletteChangeRedrawsTheStageInItsColours) {
  for (const char* change : {"puppetPalette \"pal\", 20", "puppetPalette \"pal\""}) {
    SCOPED_TRACE(change);
    TestBundle bundle;
    authorPaletteMovie(bundle,
                       "sprite(1).member = s\nsprite(1).rect = rect(30, 30, 70, 70)\nsprite(1).color = paletteIndex(5)",
                       change, paletteColors());

    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(2));
    const uint32_t before = player.pixel(40, 40);
    ASSERT_TRUE(player.tick(30));
    EXPECT_NE(before, 0x0505faU);
    EXPECT_EQ(player.pixel(40, 40), 0x0505faU);
    EXPECT_EQ(player.pixel(5, 5), 0xffffffU);
    EXPECT_EQ(player.output(), "");
  }
}

// A movie of 4 bits draws in 16 colours, the built-in palettes' too, repeated over the indexes above them, where a
// movie of more bits has 256; a palette member of 16 colours is repeated so at any depth. Squares of colours 5 and 21
// show which, before and after the frame script asks for such a palette, laid out by hand.
TEST(StagePalette, AMovieOfFourBitsDrawsInSixteenColoursRepeated) {
  for (const int depth : {4, 32}) {
    SCOPED_TRACE(depth);
    TestBundle bundle;
    Bytes sixteen = paletteColors();
    sixteen.resize(16 * 6);
    authorPaletteMovie(bundle, R"(repeat with i = 1 to 2
  sprite(i).member = s
  sprite(i).rect = rect(30 + 50 * i, 30, 70 + 50 * i, 70)
end repeat
sprite(1).color = paletteIndex(5)
sprite(2).color = paletteIndex(21))",
                       "puppetPalette \"pal\"", sixteen, depth);

    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(2));
    EXPECT_EQ(player.pixel(90, 40) == player.pixel(140, 40), depth == 4);
    ASSERT_TRUE(player.tick(30));
    EXPECT_EQ(player.pixel(90, 40), 0x0505faU);
    EXPECT_EQ(player.pixel(140, 40), 0x0505faU);
    EXPECT_EQ(player.output(), "");
  }
}

}  // namespace
}  // namespace ruvi
