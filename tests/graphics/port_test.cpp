/*
 * Checks pixmaps, the ports that draw into them, copying to windows, and the geometry beneath.
 * Most tests make a small port, draw or copy into it, and compare raw pixels, which are the stored
 * values, or shown colours, which are looked up where a colour table applies. Drawing that must
 * not depend on the pixel format is repeated at several depths.
 */
#include <gtest/gtest.h>

#include "graphics/color/builtin_palettes.h"
#include "graphics/geometry/rect_list.h"
#include "graphics/geometry/rect_mapping.h"
#include "graphics/port/coverage_runs.h"
#include "graphics/port/port_copy.h"
#include "graphics/port/port_drawing.h"
#include "graphics/port/window_port.h"
#include "platform/window/window.h"
#include "support/pixels.h"

namespace ruvi {
namespace {

constexpr ColorRecord kRed = ColorRecord::fromRgb(255, 0, 0);

// The white fill comes from pix_FillBlackOrWhite because the stored value of white differs with
// the depth. The port gets the system palette for that depth.
GfxPort whitePort(int depth, int width, int height) {
  const Ref<Pixmap> pixmap = pix_NewPixmap({depth}, {}, width, height);
  pix_FillBlackOrWhite(*pixmap, FillShade::White);
  return GfxPort(pixmap, PaletteCache().get(kSystemPalette, depth));
}

TEST(Pixmap, FormatsAndSizesAreChecked) {
  EXPECT_EQ(pix_NewPixmap({3}, {}, 10, 1)->rowBytes, 8);
  // Five pixels of three bytes make 15, padded to 16.
  EXPECT_EQ(pix_NewPixmap({24}, {}, 5, 1)->rowBytes, 16);
  // A depth between two formats goes up to the next, here from 17 to 32, while a depth over 32 is
  // refused.
  EXPECT_EQ(pix_NewPixmap({17, 8}, {}, 1, 1)->depth, 32);
  EXPECT_FALSE(pix_NewPixmap({16, 8}, {}, 1, 1) || pix_NewPixmap({33}, {}, 1, 1) || pix_NewPixmap({8}, {}, -1, 1));
  // The first size needs 2^34 bytes. The second has no rows at all, but one row would take 2^32
  // bytes, so it is refused for its width.
  EXPECT_FALSE(pix_NewPixmap({32}, {}, 65536, 65536) || pix_NewPixmap({32}, {}, 1 << 30, 0));
  // A 32-bit format would need four times the pixel memory that the 8-bit pixmap has.
  EXPECT_FALSE(pix_SetFormat(*pix_NewPixmap({8}, {}, 4, 4), {32}, {}));
}

TEST(Pixmap, TrimCropsToWhatIsNotWhite) {
  for (const int depth : {1, 2, 4, 8, 16, 24, 32}) {
    Ref<Pixmap> pixmap(whitePort(depth, 12, 6).pixmap());
    // The box reaches from the leftmost to the rightmost marked pixel, with right and bottom
    // exclusive: columns 3 to 10 and rows 2 to 5. The pixel at (9, 2) moves to (6, 0). Column 3 is
    // not at a byte boundary at depths 1, 2 and 4, so rows must be shifted there, not just copied.
    for (const GfxPoint at : {GfxPoint{3, 4}, {9, 2}}) pix_SetRawPixel(*pixmap, at.x, at.y, 1);
    GfxRect box;
    ASSERT_TRUE(pix_TrimWhiteSpace(pixmap, nullptr, &box));
    EXPECT_EQ(box, (GfxRect{3, 2, 10, 5})) << depth;
    EXPECT_EQ(pix_GetRawPixel(*pixmap, 6, 0), 1u) << depth;
  }
}

TEST(Port, ClipIsRestoredAndLentPixelsStayAttached) {
  GfxPort port = whitePort(8, 10, 10);
  {
    const PortStateScope scope(port);
    // The rectangle lies wholly right of the port, which leaves an empty clip, and the call
    // answers false. The scope puts the old clip back when it ends.
    EXPECT_FALSE(gfx_ClipPortToRect(port, {20, 0, 30, 5}));
  }
  EXPECT_EQ(port.clip(), port.bounds());
  PortPixels lent;
  ASSERT_TRUE(gfx_LockPortPixels(port, lent));
  // While its pixels are lent the port neither changes its pixmap nor lends them again. The
  // refused second lock leaves the first one intact, since lent can still be unlocked.
  EXPECT_FALSE(gfx_SetPortPixmap(port, {}) || gfx_LockPortPixels(port, lent));
  EXPECT_TRUE(gfx_UnlockPortPixels(lent) && gfx_SetPortPixmap(port, {}));
}

TEST(Port, CopiesWithinOnePixmapSeeTheOldPixels) {
  for (const Ink ink : {Ink::Copy, Ink::BackgroundTransparent}) {
    GfxPort port(pixmapOf({8}, 1, {1, 2, 3, 4}));
    // Rows 0 to 2 are copied onto rows 1 to 3. Copied from the top down without care, each row
    // would read the one just written and give 1, 1, 1, 1.
    EXPECT_TRUE(gfx_CopyBits(port, {0, 1, 1, 4}, port, {0, 0, 1, 3}, {.ink = {ink}}));
    EXPECT_EQ(rawPixels(*port.pixmap()), (RawPixels{1, 1, 2, 3}));
  }
}

// Row copies between pixmaps take another road when the target lies just past the source within a page, so the
// shifts cover every offset of the one pixmap against the other in a page.
TEST(Port, RowCopiesBetweenPixmapsAtEveryOffset) {
  // 1024 pixels of four bytes make a page of 4096 bytes. The width leaves room for the largest
  // shift and length, 1023 + 70.
  constexpr int kWidth = 1100;
  const auto port = [] {
    const Ref<Pixmap> pixmap = pix_NewPixmap(kFormatRgb32, {}, kWidth, 1);
    pix_FillBlackOrWhite(*pixmap, FillShade::White);
    return GfxPort(pixmap);
  };
  GfxPort src = port();
  // Each source pixel holds its own column, so a misplaced copy shows where it came from.
  for (int x = 0; x < kWidth; ++x) pix_SetRawPixel(*src.pixmap(), x, 0, 0xFF000000 | x);
  for (const int length : {1, 9, 70}) {
    for (int shift = 0; shift < 1024; ++shift) {
      GfxPort dst = port();
      const uint32_t white = pix_GetRawPixel(*dst.pixmap(), 0, 0).value();
      ASSERT_TRUE(gfx_CopyBits(dst, {shift, 0, shift + length, 1}, src, {3, 0, 3 + length, 1}, {}));
      // One pixel on either side is checked too, to catch a copy that writes too much. The source
      // starts at column 3, so with shift 10 pixel 12 must hold 12 - 10 + 3 = 5.
      for (int x = std::max(0, shift - 1); x <= shift + length; ++x) {
        const bool copied = x >= shift && x < shift + length;
        ASSERT_EQ(pix_GetRawPixel(*dst.pixmap(), x, 0).value(), copied ? 0xFF000000 | (x - shift + 3) : white)
            << length << " " << shift << " " << x;
      }
    }
  }
}

// The window is two pixels by one and the image three by one. The second copy names an area from
// column 1 on that reaches past both, so the left pixel keeps the white of the first copy and the
// right one turns red.
TEST(WindowPort, ShowsOnlyTheAreasThatWereCopied) {
  Window window({10, 10, 12, 11});
  GfxPort image = whitePort(8, 3, 1);
  win_CopyPortToWindow(window, image);
  gfx_FillRectWithColor(image, image.bounds(), kRed);
  const GfxRect changed[] = {{1, 0, 9, 9}};
  win_CopyPortToWindow(window, image, changed);
  EXPECT_EQ(window.contents().pixels, (RawPixels{0xFFFFFFFF, 0xFFFF0000}));

  window.setFrame({0, 0, 3, 1});
  // The draw port takes the size of the new frame.
  EXPECT_EQ(win_GetDrawPort(window)->bounds(), image.bounds());
}

TEST(PortDrawing, FillsAndShapesShowTheirColorAtEveryDepth) {
  for (const int depth : {8, 16, 24, 32}) {
    GfxPort port = whitePort(depth, 40, 20);
    gfx_FillRectWithColor(port, {-5, -5, 2, 2}, kRed);
    // The fill above was cut to the port and covers the two by two pixels in the corner. This clip
    // cuts the oval at column 30, so (31, 10) stays white though it lies inside the shape.
    gfx_ClipPortToRect(port, {0, 0, 30, 20});
    gfx_FillShape(port, ShapeKind::Oval, {0, 0, 40, 20}, 0, 2, kBlackColor, {.fore = kRed}, {});
    const RawPixels shown = shownColors(*port.pixmap(), port.colorTable());
    const auto at = [&shown](int x, int y) { return shown[y * 40 + x]; };
    // The outline covers the two rows inside the edge, and the fill starts below it.
    EXPECT_EQ((RawPixels{at(1, 1), at(2, 2), at(20, 10), at(20, 1), at(20, 4), at(31, 10)}),
              (RawPixels{0xFF0000, 0xFFFFFF, 0xFF0000, 0, 0xFF0000, 0xFFFFFF}))
        << depth;
  }
  // Without a colour table an 8-bit pixmap stores the grey level itself.
  GfxPort greys(pix_NewPixmap({8}, {}, 1, 1));
  gfx_FillShape(greys, ShapeKind::Rectangle, greys.bounds(), 0, 0, {}, {.fore = ColorRecord::fromRgb(90, 90, 90)}, {});
  EXPECT_EQ(rawPixels(*greys.pixmap()), RawPixels{90});
}

TEST(PortDrawing, PatternsAndInks) {
  // The tile area leaves out the first pixel, so 8 and 9 repeat as 8, 9, 8. The cases hold a
  // pointer to this port, which must live as long as they do.
  GfxPort tile(pixmapOf({32}, 3, {7, 8, 9}));
  const struct {
    FillPattern pattern;
    InkParams ink;
    RawPixels expected;
  } cases[] = {
      {{.kind = FillPattern::Kind::Bits, .fore = kRed, .back = kBlackColor, .bits = {0x01}}, {}, {0xFF0000, 0, 0}},
      {{.kind = FillPattern::Kind::Tile, .tilePort = &tile, .tileArea = {1, 0, 3, 1}}, {}, {8, 9, 8}},
      {{}, {Ink::Blend, 128}, RawPixels(3, 0x7F7F7F)},
      {{.fore = kRed}, {Ink::Subtract}, RawPixels(3, 0x00FFFF)},
  };
  // The default pattern draws black: mixed into white at 128 of 255 it leaves 127, or 0x7F.
  // Subtracting red from white leaves 0x00FFFF.
  for (const auto& [pattern, ink, expected] : cases) {
    GfxPort port = whitePort(32, 3, 1);
    gfx_FillShape(port, ShapeKind::Rectangle, port.bounds(), 0, 0, {}, pattern, ink);
    EXPECT_EQ(shownColors(*port.pixmap()), expected);
  }
}

TEST(PortDrawing, StencilsInvertUnderTheirSetPixels) {
  const RawPixels colors = {0x000000, 0x123456, 0xFFFFFF, 0x00FF00};
  GfxPort port(pixmapOf({32}, 4, colors));
  // A one-bit pixmap draws no colour of its own but inverts what lies under its set pixels. Its
  // single pixel is stretched over two, so 0x123456 becomes 0xEDCBA9.
  ASSERT_TRUE(gfx_DrawPixmapInRect(port, {0, 0, 2, 1}, *pixmapOf({1}, 1, {1})));
  EXPECT_EQ(shownColors(*port.pixmap()), (RawPixels{0xFFFFFF, 0xEDCBA9, 0xFFFFFF, 0x00FF00}));
  // An empty target rectangle is refused.
  EXPECT_FALSE(gfx_DrawPixmapInRect(port, {}, *pixmapOf({1}, 1, {1})));

  GfxPort again(pixmapOf({32}, 4, colors));
  // Two stencil pixels stretch over columns 1 to 5. The clear one covers 1 and 2; the set one
  // covers 3, which is inverted, and 4, which is outside the port.
  ASSERT_TRUE(gfx_DrawPixmapInQuad(again, geo_QuadFromRect({1, 0, 5, 1}), pixmapOf({1}, 2, {0, 1}).get(), false));
  EXPECT_EQ(shownColors(*again.pixmap()), (RawPixels{0x000000, 0x123456, 0xFFFFFF, 0xFF00FF}));
  // Without a pixmap the whole quadrilateral is inverted.
  ASSERT_TRUE(gfx_DrawPixmapInQuad(again, geo_QuadFromRect({0, 0, 1, 1}), nullptr, true));
  EXPECT_EQ(shownColors(*again.pixmap())[0], 0xFFFFFFu);
}

TEST(CoverageRuns, MixByCoverageAndKeepColorsOfHiddenRows) {
  const Bytes image = {0, 5, 0, 3, 0, 4, /**/ 31, 0, 0, 255, 15, 5, 0, 0, /**/ 15, 2, 8, 0, 1, 7, 0, 0, /**/ 15};
  const auto drawn = [&](int depth, InkParams ink) {
    GfxPort port(pix_NewPixmap({depth}, {}, 4, 2));
    // The target starts at (-1, -1), so the image's first row and column fall outside the port and
    // still have to be read to reach the rest. Depth 2 is refused.
    EXPECT_EQ(pix_DrawPixelData(port, {-1, -1, 4, 2}, nullptr, {0, 0, 5, 3}, image, ink, kRed), depth != 2);
    return rawPixels(*port.pixmap());
  };
  EXPECT_EQ(drawn(24, {Ink::Transparent}), (RawPixels{255, 136, 0, 119, 0, 0, 0, 0}));
  EXPECT_EQ(drawn(16, {Ink::Transparent}), (RawPixels{31, 16, 0, 14, 0, 0, 0, 0}));
  EXPECT_EQ(drawn(24, {Ink::Blend, 128}), (RawPixels{136, 17, 0, 0, 0, 0, 0, 0}));
  drawn(2, {Ink::Transparent});
}

TEST(Geometry, QuadrilateralsAndRectangleLists) {
  const GfxQuad quad{{{30, 4}, {70, 10}, {110, 90}, {-9.5, 80}}};
  // Fractional corners round outwards: -9.5 gives a left edge of -10.
  EXPECT_EQ(geo_QuadBoundsRect(quad), (GfxRect{-10, 4, 110, 90}));
  for (const GfxPoint point : {GfxPoint{1, 1}, {5, 8}, {9, 3}}) {
    const GfxPoint mapped = geo_MapPointRectToQuad({0, 0, 10, 10}, quad, point);
    EXPECT_TRUE(geo_PointInQuad(quad, mapped));
    EXPECT_EQ(geo_MapPointQuadToRect(quad, {0, 0, 10, 10}, mapped), point);
  }
  const GfxQuad wide = geo_QuadFromRect({0, 4, 10, 6});
  // Left and top edges belong to the quadrilateral, right and bottom ones do not.
  EXPECT_TRUE(geo_PointInQuad(wide, {0, 4}) && !geo_PointInQuad(wide, {10, 4}) && !geo_PointInQuad(wide, {0, 6}));
  // The two bars cross like a plus sign, with no corner of either inside the other, so testing
  // corners would miss it.
  EXPECT_TRUE(geo_QuadsIntersect(wide, geo_QuadFromRect({4, 0, 6, 10})));
  // The bounding rectangles overlap here, but the slanted left edge is still near x = 29 at y = 6,
  // well right of the bar's end at 10.
  EXPECT_FALSE(geo_QuadsIntersect(quad, wide));

  RectList list{{0, 0, 100, 100}};
  // The hole leaves strips above and below at full width, then the pieces left and right of it.
  rgn_SubtractFromList(list, {25, 25, 75, 75});
  EXPECT_EQ(list, (RectList{{0, 0, 100, 25}, {0, 75, 100, 100}, {0, 25, 25, 75}, {75, 25, 100, 75}}));
  rgn_SubtractFromList(list, {0, 0, 100, 100});
  EXPECT_TRUE(list.empty());

  GfxRect mapped{-3, 0, 3, 3};
  // Horizontally the scale is 3 / 2, so -3 and 3 become -4.5 and 4.5 and round away from zero to
  // -5 and 5. The source has no height to divide by, so vertically the rectangle is just moved by
  // 1.
  geo_MapRect(mapped, {0, 0, 2, 0}, {0, 1, 3, 9});
  EXPECT_EQ(mapped, (GfxRect{-5, 1, 5, 4}));
}

}  // namespace
}  // namespace ruvi
