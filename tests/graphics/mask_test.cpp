/*
 * Checks how masks are made from ports and how they are tested against each other, rectangles and
 * quadrilaterals. Pictures are written as strings with "#" for a set pixel, so source and result
 * can be compared by eye.
 */
#include "graphics/mask/mask.h"

#include <gtest/gtest.h>

#include "support/pixels.h"

namespace ruvi {
namespace {

// Keying drops every pixel of the background colour, so with black as background the result is the
// image inverted. A matte drops just the background that connects to the edge: the hole in the
// left ring is kept, while the gap in the right shape opens to the outside and is dropped.
TEST(Mask, AMatteKeepsEnclosedBackground) {
  const GfxPort image(maskOf({"###.###", "#.#..#.", "###.###"}), clr_NewColorTable(2));
  EXPECT_EQ(pictureOf(*pix_NewMaskFromPort(image, MaskKind::Keyed, kBlackColor)),
            (Picture{"...#...", ".#.##.#", "...#..."}));
  EXPECT_EQ(pictureOf(*pix_NewMaskFromPort(image, MaskKind::Matte, kWhiteColor)),
            (Picture{"###.###", "###..#.", "###.###"}));

  // The white pixel is background. Of the black ones, alpha 127 falls below the threshold of 128
  // and alpha 128 meets it.
  const GfxPort faded(pixmapOf(kFormatArgb32, 3, {0xFFFFFFFF, 0x7F000000, 0x80000000}));
  EXPECT_EQ(pictureOf(*pix_NewMaskFromPort(faded, MaskKind::Keyed, kWhiteColor, 128)), Picture{"..#"});
}

// Every gap between the 3000 teeth is open at the top, so nothing is enclosed and the matte must
// equal the image.
TEST(Mask, AMatteFinishesAroundThousandsOfTeeth) {
  std::string teeth;
  while (teeth.size() < 6000) teeth += "#.";
  const Picture comb{std::string(6000, '.'), teeth, teeth, std::string(6000, '#')};
  EXPECT_EQ(pictureOf(*pix_NewMaskFromPort(GfxPort(maskOf(comb)), MaskKind::Matte, ColorRecord::fromIndex(0))), comb);
}

// The ring spans columns 60 to 64, across a multiple of 64, and the bar has two set pixels. At
// (61, 1) they lie in the hole and touch nothing; at (60, 1) one touches; at (63, 2) both lie on
// the ring; at (64, 0) one sticks out. Doubling the target rectangles must not change an answer.
TEST(Mask, PairTestsAgreeAtEveryScale) {
  const std::string far(60, '.');
  const Ref<Pixmap> ring = maskOf({far + "#####", far + "#...#", far + "#####"});
  const Ref<Pixmap> bar = maskOf({"##."});
  const struct {
    int x, y;
    bool intersects, within;
  } cases[] = {
      {61, 1, false, false}, {60, 1, true, false}, {63, 2, true, true}, {64, 0, true, false}, {-9, 0, false, false}};
  for (const auto& [x, y, intersects, within] : cases) {
    for (const int k : {1, 2}) {
      const GfxRect ringAt{0, 0, 65 * k, 3 * k};
      const GfxRect barAt{x * k, y * k, (x + 3) * k, (y + 1) * k};
      EXPECT_EQ(pix_MasksIntersect(ring.get(), bar.get(), ring->bounds(), bar->bounds(), ringAt, barAt), intersects)
          << x;
      EXPECT_EQ(pix_MaskWithin(ring.get(), bar.get(), ring->bounds(), bar->bounds(), ringAt, barAt), within) << x;
    }
  }
}

TEST(Mask, AreaTests) {
  const Ref<Pixmap> owner = maskOf({"##..", "##.."});
  const Pixmap* mask = owner.get();
  // The first call asks whether all set pixels lie in the rectangle, which may reach beyond the
  // mask.
  EXPECT_TRUE(pix_MaskAllInRect(mask, {-5, -5, 2, 9}) && pix_MaskAnyInRect(mask, {1, 1, 9, 9}));
  EXPECT_FALSE(pix_MaskAllInRect(mask, {0, 0, 3, 1}) || pix_MaskAnyInRect(mask, {2, 0, 9, 9}));

  // The corners are given right side first, so the mask is mirrored: its set left half shows at x
  // from 20 to 40.
  const GfxQuad mirrored{{{40, 0}, {0, 0}, {0, 20}, {40, 20}}};
  EXPECT_TRUE(pix_MaskPixelMapped(mask, mirrored, 30, 5));
  EXPECT_FALSE(pix_MaskPixelMapped(mask, mirrored, 10, 5) || pix_MaskPixelMapped(mask, mirrored, 30, -1));
  const GfxQuad inside = geo_QuadFromRect({25, 2, 35, 9});
  const GfxQuad across = geo_QuadFromRect({15, 2, 25, 9});
  EXPECT_TRUE(pix_MaskCoversQuad(mask, mirrored, inside) && pix_MaskAnyInQuad(mask, mirrored, across));
  EXPECT_FALSE(pix_MaskCoversQuad(mask, mirrored, across));
}

}  // namespace
}  // namespace ruvi
