#include <gtest/gtest.h>

#include <array>
#include <filesystem>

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
// without, by its name or its member. Either way the new colours are installed and the square drawn again in them.
TEST(StagePalette, APaletteChangeRedrawsTheStageInItsColours) {
  for (const char* change : {"puppetPalette \"pal\", 20", "puppetPalette \"pal\"", "puppetPalette member(\"pal\"), 20",
                             "puppetPalette member(\"pal\")"}) {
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

// The system palette is asked for by its names as the other built-in palettes are: a square in colour 5, yellow
// (255, 255, 0) in the system palette, shows the palette "pal" once the frame script asks for it, and yellow again once
// it asks for "System", "system - mac" or "System - Mac". Before, those names were refused as naming no palette
// (error 44), and the square kept the colours of "pal".
TEST(StagePalette, TheSystemPaletteIsFoundByItsNames) {
  for (const char* name : {"System", "system - mac", "System - Mac"}) {
    SCOPED_TRACE(name);
    TestBundle bundle;
    authorPaletteMovie(
        bundle, "sprite(1).member = s\nsprite(1).rect = rect(30, 30, 70, 70)\nsprite(1).color = paletteIndex(5)",
        std::string("puppetPalette \"pal\"\n  if n = 40 then puppetPalette \"") + name + "\"", paletteColors());

    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(2));
    EXPECT_EQ(player.pixel(40, 40), 0xffff00U);
    ASSERT_TRUE(player.tick(30));
    EXPECT_EQ(player.pixel(40, 40), 0x0505faU);
    ASSERT_TRUE(player.tick(60));
    EXPECT_EQ(player.pixel(40, 40), 0xffff00U);
    EXPECT_EQ(player.output(), "");
  }
}

// A colour named by its index in the movie's palette is the palette's colour from the movie's first script on:
// colour 35 of the system palette is red in prepareMovie and in the first beginSprite, as it is once the movie has
// started, beside white and black at the two ends.
TEST(StagePalette, AColourByIndexIsThePalettesBeforeTheMovieStarts) {
  TestBundle bundle;
  const std::string colours =
      "paletteIndex(35).hexString() && paletteIndex(0).hexString() && "
      "paletteIndex(255).hexString()";
  ASSERT_EQ(authorSpriteMovie(
                bundle, "a.vmov",
                {{"kMovie", "on prepareMovie\n  put " + colours + "\nend\non startMovie\n  put " + colours + "\nend"},
                 {"kSprite", "on beginSprite me\n  put " + colours + "\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(1));
  const std::string line = "\"#FF0000 #FFFFFF #000000\"";
  EXPECT_EQ(player.output(), line + "\n" + line + "\n" + line);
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

// Colour i of the palette files below: (i, 255 - i, 7i), or white and black at the ends when `standard`.
std::array<uint8_t, 3> fileColor(int i, bool standard) {
  if (standard && (i == 0 || i == 255))
    return i == 0 ? std::array<uint8_t, 3>{255, 255, 255} : std::array<uint8_t, 3>{};
  return {uint8_t(i), uint8_t(255 - i), uint8_t(7 * i)};
}

std::string little(uint32_t value, int width) {
  std::string out;
  for (int at = 0; at < width; ++at) out.push_back(char(value >> (8 * at)));
  return out;
}

// A RIFF palette of 256 colours whose "data" chunk follows a chunk of odd length and its pad byte.
std::string riffPalette() {
  std::string data = little(0x300, 2) + little(256, 2);
  for (int i = 0; i < 256; ++i) {
    for (const uint8_t component : fileColor(i, false)) data.push_back(char(component));
    data.push_back('\0');
  }
  const std::string chunks = "junk" + little(3, 4) + "abc" + '\0' + "data" + little(uint32_t(data.size()), 4) + data;
  return "RIFF" + little(uint32_t(4 + chunks.size()), 4) + "PAL " + chunks;
}

// A table of 256 colours, and with `count` the two words after it that say how many of them count.
std::string colorTable(bool standard, int count = 0) {
  std::string table;
  for (int i = 0; i < 256; ++i)
    for (const uint8_t component : fileColor(i, standard)) table.push_back(char(component));
  if (count) table += std::string{char(count >> 8), char(count), '\xFF', '\xFF'};
  return table;
}

// A palette file imported into a palette member gives it the file's colours, in the order that the player keeps: a
// palette whose first colour is not white, or that is not of 2, 4, 16 or 256 colours from white to black, is taken
// last colour first. A square in colour 5 shows which, once the frame script asks for the palette.
TEST(StagePalette, APaletteFileImportsItsColours) {
  const struct {
    std::string name, file, imported;
    uint32_t color;  // of index 5
  } cases[] = {
      {"a.pal", riffPalette(), "1", 0xFA05D6},          // file colour 250
      {"b.act", colorTable(true), "1", 0x05FA23},       // file colour 5
      {"c.act", colorTable(false, 16), "1", 0x0AF546},  // file colour 10 of 16
      {"e.act", colorTable(false, 20), "1", 0x0EF162},  // file colour 14 of 20
      {"d.pal", riffPalette().substr(0, 100), "0", 0},  // cut short: no palette
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBundle bundle;
    EXPECT_EQ(authorFrameMovie(bundle,
                               "s = new(#shape)\ns.shapeType = #rect\ns.filled = 1\ns.pattern = 1\np = new(#palette)\n"
                               "put p.importFileInto(\"" +
                                   bundle.write(c.name, c.file) + "\")\np.name = \"pal\"",
                               "sprite(1).member = s\nsprite(1).rect = rect(30, 30, 70, 70)\n"
                               "sprite(1).color = paletteIndex(5)",
                               {{"kFrame",
                                 "on exitFrame\n  global n\n  n = n + 1\n  if n = 3 then puppetPalette "
                                 "\"pal\"\n  go the frame\nend"}}),
              c.imported);
    if (!c.color) continue;
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(30));
    EXPECT_EQ(player.pixel(40, 40), c.color);
  }
}

// A bitmap of 4 bits whose palette is a member of 16 colours, imported from a file, names them all; a bitmap of 8 bits
// on it shows them too, repeated over the indexes above them as the stage repeats them, and so does a picture copied
// from an image of 8 bits on that palette. Index 3, and index 19 above it, is file colour 12 (the file's colours
// are taken last first), (12, 243, 84).
TEST(StagePalette, ABitmapOfEightBitsOnAPaletteOfSixteenColoursShowsThem) {
  TestBundle bundle;
  ASSERT_EQ(authorFrameMovie(bundle,
                             "p = new(#palette)\np.importFileInto(\"" + bundle.write("c.act", colorTable(false, 16)) +
                                 "\")\n"
                                 "repeat with n in [[4, 3], [8, 3], [8, 19]]\n"
                                 "  img = image(20, 20, n[1], p)\n"
                                 "  img.fill(img.rect, paletteIndex(n[2]))\n"
                                 "  b = new(#bitmap)\n"
                                 "  b.image = img\n"
                                 "  b.regPoint = point(0, 0)\n"
                                 "end repeat\n"
                                 "deep = image(20, 20, 32)\n"
                                 "deep.copyPixels(img, deep.rect, deep.rect)\n"
                                 "put deep.getPixel(5, 5)",
                             "repeat with i = 1 to 3\n"
                             "  sprite(i).member = member(i + 1)\n"
                             "  sprite(i).loc = point(50 * i, 30)\n"
                             "end repeat"),
            "rgb(12, 243, 84)");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(2));
  for (const int x : {60, 110, 160}) EXPECT_EQ(player.pixel(x, 40), 0x0CF354u) << x;
}

// A palette keeps its colours in the movie, so a palette file given to it linked, by a linked import or by its
// fileName, is taken in as an unlinked import is: the member has the file's colours, saved and played.
TEST(StagePalette, APaletteFileGivenLinkedIsTakenIn) {
  const struct {
    std::string statements, output;
  } cases[] = {
      {"put p.importFileInto(f, [#linked: 1])", "1"},
      {"p.fileName = f\nput the result", "-43"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    TestBundle bundle;
    EXPECT_EQ(authorFrameMovie(bundle,
                               "s = new(#shape)\ns.shapeType = #rect\ns.filled = 1\ns.pattern = 1\np = new(#palette)\n"
                               "f = \"" +
                                   bundle.write("a.pal", riffPalette()) + "\"\n" + c.statements +
                                   "\np.name = \"pal\"\nput p.linked, ilk(p.media)",
                               "sprite(1).member = s\nsprite(1).rect = rect(30, 30, 70, 70)\n"
                               "sprite(1).color = paletteIndex(5)",
                               {{"kFrame",
                                 "on exitFrame\n  global n\n  n = n + 1\n  if n = 3 then puppetPalette "
                                 "\"pal\"\n  go the frame\nend"}}),
              c.output + "\n0 #media");
    std::filesystem::remove(bundle / "a.pal");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(30));
    EXPECT_EQ(player.pixel(40, 40), 0xFA05D6u);
  }
}

}  // namespace
}  // namespace ruvi
