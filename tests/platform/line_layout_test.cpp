/*
 * Lays out short texts and checks the geometry that a caret, a pointer and a renderer depend on.
 * Positions are counted in characters, and the tests go from them to bytes, boxes and lines and
 * back again. The drawing tests render into a plain pixel buffer and look for ink by colour or
 * alpha, so they compare no stored image.
 */
#include "platform/fonts/line_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace ruvi {
namespace {

// One run from character 0 styles the whole text. Callers pass a width of -1 where the text has to
// stay on one line.
LineLayout layOut(std::string_view text, double width, uint32_t color = 0) {
  const LineStyleRun runs[] = {{.start = 0, .family = "Liberation Sans", .size = 12, .color = color}};
  return LineLayout(text, runs, {.width = width});
}

// The literal is split before the b because a hex escape takes every hex digit after it, and \x9Eb
// would be read as one number.
TEST(LineLayout, CountsCharactersNotBytesOrUnits) {
  // a, é (2 bytes), space, € (3), G clef (4 bytes, 2 UTF-16 units), b
  const LineLayout layout = layOut(
      "a\xC3\xA9 \xE2\x82\xAC\xF0\x9D\x84\x9E"
      "b",
      -1);
  EXPECT_EQ(layout.length(), 6);
  // Seven offsets for six characters, as the end has one too: é starts at 1 and takes 2 bytes, so
  // the space is at 3, and the clef runs from 7 to 11.
  const std::vector<int64_t> bytes = {0, 1, 3, 4, 7, 11, 12};
  for (int64_t i = 0; i <= 6; ++i) EXPECT_EQ(layout.byteOf(i), bytes[i]) << i;
  for (int64_t i = 0; i <= 6; ++i) EXPECT_EQ(layout.charOfByte(bytes[i]), i) << i;
  // Below any caret place, so that a first caret at 0 passes the strict comparison.
  double previous = -1;
  for (int64_t i = 0; i <= 6; ++i) {
    const double x = layout.caretRect(i).left;
    EXPECT_GT(x, previous) << i;
    previous = x;
    // The end of the text has a caret place but no character, and so no box to measure.
    if (i == 6) continue;
    const LineRect box = layout.charRect(i);
    ASSERT_GT(box.right, box.left) << i;
    // A point in a character's left half lands before it, one in its right half after it.
    const double middle = (box.left + box.right) / 2;
    EXPECT_EQ(layout.charAt(middle - 0.5, 5), i) << i;
    EXPECT_EQ(layout.charAt(middle + 0.5, 5), i + 1) << i;
  }
  EXPECT_EQ(layout.charAt(10000, 5), 6);
}

TEST(LineLayout, PointsOutsideTheLinesMapToTheNearestEnd) {
  const LineLayout layout = layOut("alpha beta gamma delta epsilon zeta eta theta", 60);
  const auto& lines = layout.lines();
  ASSERT_GT(lines.size(), 2u);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(lines[i].end, lines[i + 1].start);
    EXPECT_DOUBLE_EQ(lines[i].bottom, lines[i + 1].top);
    const double middle = (lines[i].top + lines[i].bottom) / 2;
    EXPECT_EQ(layout.charAt(-50, middle), lines[i].start);
    // Right of a wrapped line: before the blank that wrapped it, still on that line.
    const int64_t right = layout.charAt(1000, middle);
    // A line's end is also the start of the next, so answering it would put the caret one line
    // down. Were the first line "alpha beta ", its end would be 11 and the answer 10.
    EXPECT_EQ(right, lines[i].end - 1);
    EXPECT_EQ(layout.lineOf(right), i);
  }
  EXPECT_EQ(layout.charAt(1000, (lines.back().top + lines.back().bottom) / 2), layout.length());
  EXPECT_EQ(layout.charAt(5, layout.height() + 40), layout.length());
  EXPECT_EQ(layout.charAt(-50, -40), 0);
  EXPECT_EQ(layout.lineOf(layout.length()), lines.size() - 1);
}

TEST(LineLayout, ARaisedRunDrawsAboveTheRestOfItsLine) {
  constexpr int kWidth = 60, kHeight = 40;
  const LineStyleRun runs[] = {{.start = 0, .family = "Liberation Sans", .size = 12},
                               {.start = 1, .family = "Liberation Sans", .size = 12, .rise = 5}};
  const LineLayout layout("xx", runs, {});
  std::vector<uint32_t> pixels(kWidth * kHeight, 0);
  layout.draw(reinterpret_cast<uint8_t*>(pixels.data()), kWidth, kHeight, kWidth * 4, 0, 0, 1);
  // Finds the first row with a pixel more than half opaque, in a buffer that began transparent.
  // Rows count downwards, so the raised x has the smaller number and the difference is about +5.
  // Two halves without ink would give 0 and fail.
  const auto inkTop = [&](int x0, int x1) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = x0; x < x1; ++x)
        if (pixels[static_cast<size_t>(y * kWidth + x)] >> 24 > 0x80) return y;
    return kHeight;
  };
  const int middle = static_cast<int>(layout.caretRect(1).left);
  EXPECT_NEAR(inkTop(0, middle) - inkTop(middle, kWidth), 5, 1);
}

TEST(LineLayout, KerningIsARunsOwnChoice) {
  const auto widthOf = [](bool kerning) {
    const LineStyleRun runs[] = {{.start = 0, .family = "Liberation Sans", .size = 40, .kerning = kerning}};
    return LineLayout("AVAVAVAV", runs, {}).width();
  };
  EXPECT_LT(widthOf(true), widthOf(false) - 4);
}

TEST(LineLayout, DrawsInTheRunColourAndLeavesTheRestAlone) {
  const LineLayout layout = layOut("WWWW", -1, 0xFF0000);
  constexpr int kWidth = 80, kHeight = 20;
  std::vector<uint32_t> pixels(kWidth * kHeight, 0xFF00FF00);  // opaque green
  layout.draw(reinterpret_cast<uint8_t*>(pixels.data()), kWidth, kHeight, kWidth * 4, 0, 0, 1);
  int red = 0;
  for (const uint32_t pixel : pixels) {
    // Smoothed edges mix red with the green below and may count as neither, so only clearly red
    // pixels are counted.
    if (((pixel >> 16) & 0xFF) > 0xC0 && ((pixel >> 8) & 0xFF) < 0x40) ++red;
    EXPECT_EQ(pixel & 0xFF, 0u);  // no blue anywhere
  }
  EXPECT_GT(red, 10);
  EXPECT_EQ(pixels[kWidth * kHeight - 1], 0xFF00FF00u);  // right of the text
}

}  // namespace
}  // namespace ruvi
