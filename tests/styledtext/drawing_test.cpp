// The engine's own drawing, as a view is asked to draw it: border sides (bevelled, double, dotted, shadowed),
// frames in shades of the background, and the marks of invisible characters and paragraph ends.
#include <gtest/gtest.h>

#include <vector>

#include "styledtext/fonts/colors.h"
#include "styledtext/hooks/document_hooks.h"
#include "styledtext/model_fixture.h"
#include "styledtext/runs/style_walker.h"
#include "styledtext/styles/paragraph_format.h"

namespace ruvi {
namespace {

using Segment = FixedPitchView::Segment;
using Mark = FixedPitchView::Mark;

class DrawingTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    layOut(40, 5);
  }
  // One byte a side: byte 0 left, 1 right, 2 top, 3 bottom.
  static uint32_t sides(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
    return uint32_t{left} | uint32_t{right} << 8 | uint32_t{top} << 16 | uint32_t{bottom} << 24;
  }
  // Draws every piece of the text as a view's renderer would, through each style's draw hook.
  void drawText() {
    SteStyleWalker walker;
    ste_OpenWalker(*document, 0, walker, true);
    const std::string all = text();
    walker.walkOffset = 0;
    walker.curStyle->hooks->draw(*document, walker, all.data(), static_cast<int64_t>(all.size()), 0, 0);
  }
};

TEST_F(DrawingTest, BorderSidesDrawTheirLinesInTheirShades) {
  const SteColor grey = SteColor::fromBytes(0x80, 0x80, 0x80);
  const int64_t plain = ste_PackColor(grey);
  const int64_t light = ste_ShadeColor(grey, 13);
  const int64_t dark = ste_ShadeColor(grey, -54);
  const SteRect box{10, 20, 50, 80};  // top, left, bottom, right
  struct Case {
    const char* what;
    uint32_t flags;
    std::vector<Segment> expected;
  };
  const Case cases[] = {
      // A bevelled side is two hairlines d = width + 1 apart, ends pulled in by one: lit from the top left.
      {"bevelled top", sides(0x0A, 0, 0, 0), {{{10, 21}, {10, 79}, 1, light, 0}, {{13, 21}, {13, 79}, 1, dark, 0}}},
      {"bevelled bottom", sides(0, 0, 0x0A, 0), {{{50, 21}, {50, 79}, 1, dark, 0}, {{47, 21}, {47, 79}, 1, light, 0}}},
      {"bevelled right", sides(0, 0, 0, 0x09), {{{11, 80}, {49, 80}, 1, dark, 0}, {{11, 78}, {49, 78}, 1, light, 0}}},
      // A double top between a left and a right side: its inner line stops d short of both.
      {"double top between sides",
       sides(0x42, 0x02, 0, 0x02),
       {{{10, 20}, {10, 80}, 2, plain, 0},
        {{13, 23}, {13, 77}, 2, plain, 0},
        {{10, 20}, {50, 20}, 2, plain, 0},
        {{10, 80}, {50, 80}, 2, plain, 0}}},
      {"double left alone",
       sides(0, 0x41, 0, 0),
       {{{10, 20}, {50, 20}, 1, plain, 0}, {{10, 22}, {50, 22}, 1, plain, 0}}},
      {"dotted, shadowed bottom",
       sides(0, 0, 0x32, 0),
       {{{50, 20}, {50, 80}, 2, plain, 0x1000000}, {{52, 20}, {52, 80}, 2, plain, 0x1000000}}},
  };
  for (const Case& c : cases) {
    view->segments.clear();
    document->lineList.assign(1, SteRect{});
    ste_DrawBorder(document.get(), c.flags, 0, grey, box, false, false);
    EXPECT_EQ(view->segments, c.expected) << c.what;
    // The line list keeps the same lines, two points each.
    EXPECT_EQ(document->lineList.size(), c.expected.size() + 1) << c.what;
    EXPECT_EQ(document->lineList[0].right, static_cast<int64_t>(2 * c.expected.size())) << c.what;
  }
}

TEST_F(DrawingTest, FramesAreShadesOfTheBackground) {
  const SteColor back = document->backColor;  // white
  ste_DrawFrame(*document, {10, 20}, {30, 60}, 4);
  const int64_t e = 3;  // (4 + 2) / 2
  const std::vector<Segment> expected{
      {{10, 20}, {10, 60}, e, ste_ShadeColor(back, -27), 0},
      {{10, 60}, {30, 60}, e, ste_ShadeColor(back, 13), 0},
      {{30, 60}, {30, 20}, e, ste_ShadeColor(back, -27), 0},
      {{30, 20}, {10, 20}, e, ste_ShadeColor(back, -54), 0},
  };
  EXPECT_EQ(view->segments, expected);

  // A negative thickness is one line, black over a light background and white over a dark one.
  view->segments.clear();
  ste_DrawFrame(*document, {0, 0}, {0, 40}, -2);
  document->backColor = SteColor::fromBytes(0x20, 0x20, 0x20);
  ste_DrawFrame(*document, {0, 0}, {0, 40}, -2);
  EXPECT_EQ(view->segments,
            (std::vector<Segment>{{{0, 0}, {0, 40}, 2, 0x000000, 0}, {{0, 0}, {0, 40}, 2, 0xFFFFFF, 0}}));
}

TEST_F(DrawingTest, EachPageGetsAFrameInTheFrameColour) {
  const SteRect page{0, 0, 100, 200};
  ste_SetShapeRect(document->pageShape, &page);
  document->pageInfo.setWord(kPageFrameColorAt, 0x0000FF);
  ste_DrawPageFrames(*document, -1);
  const std::vector<Segment> expected{
      {{0, 0}, {0, 199}, 1, 0xFF, 0},
      {{0, 199}, {99, 199}, 1, 0xFF, 0},
      {{99, 199}, {99, 0}, 1, 0xFF, 0},
      {{99, 0}, {0, 0}, 1, 0xFF, 0},
  };
  EXPECT_EQ(view->segments, expected);
  // Repeating pages are framed once a repetition, for those that show: here a page of 100 and a gap of 10, in a
  // visible area of 250 scrolled by 20.
  view->segments.clear();
  document->pageInfo.setFlags(document->pageInfo.flags() | kPageRepeats);
  document->pageInfo.setWord(kPageGapVAt, 10);
  const SteRect visible{0, 0, 250, 200};
  ste_SetShapeRect(document->visibleShape, &visible);
  document->scroll.position = {20, 0};
  ste_DrawPageFrames(*document, -1);
  std::vector<Segment> repeated;
  for (const int64_t top : {0, 110, 220}) {
    for (Segment segment : expected) {
      segment.from.v += top;
      segment.to.v += top;
      repeated.push_back(segment);
    }
  }
  EXPECT_EQ(view->segments, repeated);
  // A page one point high in a visible area of a terapoint: only as many repetitions as a drawing has points.
  view->segments.clear();
  const SteRect thin{0, 0, 1, 200}, vast{0, 0, int64_t{1} << 40, 200};
  ste_SetShapeRect(document->pageShape, &thin);
  ste_SetShapeRect(document->visibleShape, &vast);
  document->pageInfo.setWord(kPageGapVAt, 0);
  ste_DrawPageFrames(*document, -1);
  EXPECT_LE(view->segments.size(), 4 * static_cast<size_t>(kSteCoordinateLimit + 1));
  EXPECT_GT(view->segments.size(), 4u);
  ste_SetShapeRect(document->pageShape, &page);
  // Frames may be suppressed.
  view->segments.clear();
  document->attributes |= kDocNoFrames;
  ste_DrawPageFrames(*document, -1);
  EXPECT_TRUE(view->segments.empty());
}

TEST_F(DrawingTest, InvisibleCharactersAreMarkedOnlyWhenShown) {
  insert("a b\tc\rnext");
  drawText();
  EXPECT_TRUE(view->marks.empty());

  document->attributes |= kDocShowInvisibles;
  drawText();
  // Ten units a character, twenty a line; a mark is at most twelve high.
  const std::vector<Mark> expected{
      {SteMark::Blank, {0, 10, 12, 20}},
      {SteMark::Control, {0, 30, 12, 40}},
      {SteMark::Control, {0, 50, 12, 60}},
  };
  EXPECT_EQ(view->marks, expected);
}

TEST_F(DrawingTest, AParagraphThatReservesAMarkGetsOneAfterItsLastLine) {
  insert("first\rsecond");
  SteParagraphRecord format = document->paragraphTable[0];
  format.formatFlags |= kParagraphMarkWidth;
  SteParagraphMask mask;
  mask.set(paragraph_field::formatFlags);
  const SteRange second{6, 12};
  ste_SetParagraphFormat(*document, &second, format, mask, 0);

  SteStyleWalker walker;
  ste_OpenWalker(*document, 0, walker, true);
  const std::string all = text();
  // The first paragraph draws no mark; the second, one line of six characters, gets one markWidth wide five
  // units after its end.
  walker.curStyle->hooks->draw(*document, walker, all.data(), 6, 0, 0);
  EXPECT_TRUE(view->marks.empty());
  ste_OpenWalker(*document, 6, walker, true);
  walker.curStyle->hooks->draw(*document, walker, all.data() + 6, 6, 0, 0);
  EXPECT_EQ(view->marks, (std::vector<Mark>{{SteMark::ParagraphEnd, {20, 65, 40, 71}}}));
}

}  // namespace
}  // namespace ruvi
