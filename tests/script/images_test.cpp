/*
 * Checks what scripts see when they make, change and copy images, then the pixel routines beneath.
 * The script tests hand pairs of source and expected text to expectOutputs, where " | " parts the
 * output of one put from the next, or from an error. The other tests call floodFill, unpackPixels,
 * packPixels and NoiseGenerator directly, so that they can check exact bytes and counts.
 */
#include "graphics/pixmap/pixmap.h"
#include "script/image/flood_fill.h"
#include "script/image/noise.h"
#include "script/image/pixel_bytes.h"
#include "support/script_cases.h"

namespace ruvi {
namespace {

TEST(ScriptImages, MakingAndReading) {
  // An unwritten 16-bit pixel reads 248 and not 255, since a channel of five bits ends at 31 and
  // 31 * 8 = 248. Points outside the image are no error: getPixel and setPixel answer 0 there. A
  // crop is clipped to the image, so the pixel at (2, 1) becomes (0, 0), and a rectangle wholly
  // outside gives width 0.
  expectOutputs({
      {"i = image(3, 2, 24); put i.depth, i.rect, i.useAlpha, image(1, 1, 32, 1).useAlpha, ilk(i.createMatte())",
       "32 rect(0, 0, 3, 2) 0 1 #mask"},
      {"put image(1, 1, 3), image(1, 1, 8, 1), image(-1, 1, 8), image(2000000000, 2000000000, 32)",
       "VOID VOID VOID VOID"},
      {"i = image(2, 2, 16); i.setPixel(point(1, 0), 31); put i.getPixel(0, 0), i.getPixel(1, 0, #integer), "
       "i.getPixel(2, 0), i.setPixel(2, 0, 1)",
       "rgb(248, 248, 248) 31 0 0"},
      {"i = image(4, 4, 32); j = i.duplicate(); put i = j; j.setPixel(2, 1, rgb(1, 2, 3)); put i = j, "
       "j.trimWhiteSpace().rect, j.crop(2, 1, 9, 9).getPixel(0, 0), j.crop(rect(5, 5, 9, 9)).width",
       "1 | 0 rect(0, 0, 1, 1) rgb(1, 2, 3) 0"},
      {"i = image(1, 1, 32, 8); i.setAlpha(7); put i.extractAlpha().getPixel(0, 0, #integer)", "7"},
      // Images of other depths have no alpha byte: a level, like an image of levels, sets nothing.
      {"i = image(1, 1, 8); put i.setAlpha(7), i.setAlpha(image(1, 1, 8)), image(1, 1, 32).setAlpha(7)", "0 0 1"},
      {"i = image(1, 1, 8); i.useAlpha = 1", "error 57"},
      {"put image(1, 1, 32).getPixels(#odd)", "error 121"},
      {"put image(1, 1)", "error 23"},
  });
}

TEST(ScriptImages, Drawing) {
  // A source of 100 with 255 at (1, 0), and a target of 20. Stretched from 2 by 2 to 4 by 4, a
  // source pixel covers a 2 by 2 block.
  const std::string grey =
      "s = image(2, 2, 32); s.fill(s.rect, rgb(100, 100, 100)); s.setPixel(1, 0, rgb(255, 255, 255)); i = image(4, 4, "
      "32); i.fill(0, 0, 4, 4, [#color: rgb(20, 20, 20)]); ";
  // Shows what became of the grey and of the white; a 20 means that the target was left alone.
  const std::string reds = "; put i.getPixel(0, 0).red, i.getPixel(3, 0).red";
  // Ink 33 sums and clips: 100 + 20 = 120, while 255 + 20 stays 255. With #add at blend 50 the
  // results are (100 + 20) / 2 = 60 and (255 + 20) / 2 = 137, rounded down. The quad starts at the
  // top right corner, which mirrors the source and brings the white to (0, 0). An image copied
  // onto itself must be read as it was before the copy, or the 1 would spread on to (0, 2).
  expectOutputs({
      {grey + "i.copyPixels(s, i.rect, s.rect)" + reds, "100 255"},
      {grey + "i.copyPixels(s, i.rect, s.rect, [#ink: #backgroundTransparent, #blend: 100])" + reds, "100 20"},
      {grey + "i.copyPixels(s, i.rect, s.rect, [#ink: 33])" + reds, "120 255"},
      {grey + "i.copyPixels(s, i.rect, s.rect, [#ink: #add, #blend: 50])" + reds, "60 137"},
      {grey + "i.copyPixels(s, i.rect, s.rect, [#maskImage: s.createMatte()])" + reds, "100 20"},
      {grey + "i.copyPixels(s, [point(4, 0), point(0, 0), point(0, 4), point(4, 4)], s.rect); put i.getPixel(0, 0).red "
              "> 200",
       "1"},
      {"i = image(1, 3, 32); i.setPixel(0, 0, rgb(1, 1, 1)); i.copyPixels(i, rect(0, 1, 1, 3), rect(0, 0, 1, 2)); put "
       "i.getPixel(0, 1).red, i.getPixel(0, 2).red",
       "1 255"},
      {"i = image(4, 4, 32); put i.fill(9, 9, 12, 12, rgb(0, 0, 0)), i.fill(9, 9, 12, 12, [#shapeType: #oval])", "0 1"},
      {"i = image(9, 9, 32); i.draw(4, 9, 4, 0, [#lineSize: 2, #color: rgb(0, 0, 0)]); i.floodFill(0, 0, rgb(5, 5, "
       "5)); put i.getPixel(2, 8).red, i.getPixel(4, 4).red, i.getPixel(8, 0).red",
       "5 0 255"},
      // A colour fills opaque, so the region shows when the image has an alpha channel.
      {"i = image(3, 1, 32, 8); i.floodFill(0, 0, rgb(255, 0, 0)); d = image(3, 1, 32); d.fill(d.rect, rgb(0, 0, "
       "255)); "
       "d.copyPixels(i, d.rect, i.rect); put d.getPixel(2, 0), i.getPixel(2, 0, #integer)",
       "rgb(255, 0, 0) 4294901760"},
      // Lines and outlines cover whole pixels, at odd widths and even ones.
      {"i = image(8, 4, 32); i.draw(2, 0, 2, 4, [#lineSize: 1, #color: rgb(0, 0, 0)]); put i.getPixel(1, 2).red, "
       "i.getPixel(2, 2).red, i.getPixel(3, 2).red",
       "255 0 255"},
      {"i = image(8, 4, 32); i.draw(2, 0, 2, 4, [#lineSize: 2, #color: rgb(0, 0, 0)]); put i.getPixel(0, 2).red, "
       "i.getPixel(1, 2).red, i.getPixel(2, 2).red, i.getPixel(3, 2).red",
       "255 0 0 255"},
      {"i = image(2, 2, 32); i.perlinNoise(0, 0, 3, 1, 0, 1, [#channelOptions: 1]); put i.getPixel(1, 1)",
       "rgb(127, 0, 0)"},
      {"put image(1, 1, 32).applyFilter([0, VOID]); image(1, 1, 32).applyFilter([1])", "1 | error 19"},
      // Over clear pixels, a shape's smoothed edges keep its colour in an image with an alpha channel, as near as their
      // alpha, which is their coverage, holds it. Before, each edge took in the clear pixels' white, as if the pixels
      // held premultiplied colour.
      {"i = image(20, 9, 32, 8); i.setAlpha(0); i.fill(2, 2, 18, 7, [#shapeType: #oval, #color: rgb(0, 0, 200)]); "
       "i.draw(0, 0, 20, 9, [#shapeType: #oval, #color: rgb(0, 0, 200)]); a = i.extractAlpha(); edges = 0; off = 0; "
       "repeat with x = 0 to 19; repeat with y = 0 to 8; k = a.getPixel(x, y, #integer); c = i.getPixel(x, y); "
       "if k > 0 and k < 255 then; edges = edges + 1; "
       "if c.red > 2 or c.green > 2 or abs(c.blue - 200) * k > 300 then off = off + 1; end if; end repeat; end repeat; "
       "put edges > 20, off",
       "1 0"},
  });
}

TEST(ScriptImages, FloodFillFinishesAnyRegion) {
  // A comb with more teeth than a fixed stack would hold.
  const auto comb = pix_NewPixmap({8}, nullptr, 40000, 2);
  // The even columns stay open and meet only along row 0, which gives the fill 20000 dead ends to
  // come back from.
  for (int x = 1; x < comb->width; x += 2) comb->row(1)[x] = 9;
  // An 8-bit pixel keeps the low byte of 0x100, which is 0, so a fill that waited for its pixels
  // to change would not finish.
  floodFill(*comb, {0, 0}, 0x100);  // stores as the colour that is there already
  floodFill(*comb, {0, 0}, 5);
  // 40000 pixels of row 0 and the 20000 open ones of row 1; the teeth keep their 9.
  EXPECT_EQ(std::count(comb->base, comb->base + comb->byteSize(), 5), 60000);
}

TEST(ScriptImages, PixelBytes) {
  using Shift = PixelByteOrder;
  const auto pixmap = pix_NewPixmap(kFormatArgb32, nullptr, 2, 1);
  unpackPixels(Bytes{1, 2, 3, 4, 5}, {3, {Shift::kBlue, Shift::kGreen, Shift::kRed}}, *pixmap);
  // The source order names no alpha, yet the first pixel gets 255. Bytes 4 and 5 are too few for a
  // second pixel, which stays zero, alpha included.
  EXPECT_EQ(packPixels(*pixmap, {4, {Shift::kAlpha, Shift::kRed, Shift::kGreen, Shift::kBlue}}),
            (Bytes{255, 3, 2, 1, 0, 0, 0, 0}));
}

TEST(ScriptImages, NoiseRepeatsAndTiles) {
  constexpr int kSize = 32;
  const auto row = [](int64_t seed, bool stitch, int y) {
    // One sample more than the width, so that the last, at x = 32, lies a full period after the
    // first.
    std::vector<uint32_t> pixels(kSize + 1);
    NoiseGenerator({.baseX = 7, .baseY = 9, .octaves = 3, .seed = seed, .stitch = stitch}, kSize, kSize)
        .fillRow(y, pixels);
    return pixels;
  };
  EXPECT_EQ(row(0, false, 3), row(1, false, 3));
  EXPECT_NE(row(2, false, 3), row(1, false, 3));
  // Shows that the match on the next line comes from stitching.
  EXPECT_NE(row(1, false, 3).front(), row(1, false, 3).back());
  EXPECT_EQ(row(1, true, 3).front(), row(1, true, 3).back());
  EXPECT_EQ(row(1, true, 0), row(1, true, kSize));
}

}  // namespace
}  // namespace ruvi
