#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "styledtext/editing/delete_text.h"
#include "styledtext/model_fixture.h"
#include "styledtext/scrolling/scrolling.h"
#include "styledtext/selection/selection.h"

namespace ruvi {
namespace {

class ScrollingTest : public ModelTest {
 protected:
  // `lines` lines of ten characters and a paragraph character, in a view of five lines of 20 units.
  void lines(int count) {
    layOut(40, 5);
    std::string all;
    for (int i = 0; i < count; ++i) all += std::string(10, static_cast<char>('a' + i % 26)) + "\r";
    all.pop_back();
    insert(all, 0);
  }
  int64_t v() { return document->scroll.position.v; }
  int64_t maxV() {
    int64_t most = 0;
    ste_GetScrollMax(*document, nullptr, &most);
    return most;
  }
};

TEST_F(ScrollingTest, ContentThatFitsNeverScrolls) {
  lines(3);
  EXPECT_EQ(maxV(), 0);
  ste_ScrollByUnits(*document, 0, -kScrollEnd, 0);
  ste_ScrollByUnits(*document, 0, -kScrollPage, 0);
  EXPECT_EQ(v(), 0);
}

TEST_F(ScrollingTest, UnitsScrollToTheEndsAndByLinesAndPages) {
  lines(20);  // 400 units of text under a visible area of 100
  EXPECT_EQ(maxV(), 300);
  struct Step {
    int16_t code;
    int64_t after;
  };
  for (const Step step :
       {Step{-kScrollEnd, 300}, Step{kScrollStart, 0}, Step{kScrollEnd, 300}, Step{kScrollStart, 0},
        Step{-kScrollStep, 20}, Step{-kScrollPage, 120}, Step{kScrollStep, 100}, Step{kScrollPage, 0}}) {
    ste_ScrollByUnits(*document, 0, step.code, 0);
    EXPECT_EQ(v(), step.after) << step.code;
  }

  // A line cut by the visible area's bottom is scrolled in exactly.
  int64_t by = -7;
  ste_ScrollBy(*document, nullptr, &by, true, true, false, 0, false);
  EXPECT_EQ(v(), 7);
  ste_ScrollByUnits(*document, 0, -kScrollStep, 0);
  EXPECT_EQ(v(), 20);
}

TEST_F(ScrollingTest, HorizontalUnitsHaveTheirSign) {
  layOut(40, 5);
  insert(std::string(100, 'w'), 0);  // one line a thousand units wide in a 400-unit view
  const SteRect page{0, 0, 1000000, 1000};
  ste_SetShapeRect(document->pageShape, &page);
  document->scroll.textBounds.right = 1000;
  ste_ScrollByUnits(*document, -kScrollEnd, 0, 0);
  EXPECT_EQ(document->scroll.position.h, 600);
  ste_ScrollByUnits(*document, kScrollEnd, 0, 0);
  EXPECT_EQ(document->scroll.position.h, 0);
  ste_ScrollByUnits(*document, -kScrollStep, 0, 0);
  EXPECT_EQ(document->scroll.position.h, 50);  // an eighth of the visible width
  ste_ScrollByUnits(*document, kScrollStart, 0, 0);
  EXPECT_EQ(document->scroll.position.h, 0);
}

TEST_F(ScrollingTest, RoundingStopsShortOfTheMaximum) {
  lines(20);
  document->scroll.roundingV = ~int64_t{15};
  int64_t by = -5;
  ste_ScrollBy(*document, nullptr, &by, false, false, false, 0, false);
  EXPECT_EQ(v(), 16);
  // The maximum itself is kept to the unit, and reaching it is not rounded further.
  by = -1000;
  ste_ScrollBy(*document, nullptr, &by, false, true, false, 0, false);
  EXPECT_EQ(v(), 288);
  EXPECT_EQ(by, 16 - 288);
}

TEST_F(ScrollingTest, ScrollingToAnOffsetBringsItIntoView) {
  lines(20);
  EXPECT_FALSE(ste_ScrollToOffset(*document, 12, 0, 0, 0, false));
  EXPECT_EQ(v(), 0);
  EXPECT_TRUE(ste_ScrollToOffset(*document, 11 * 10 + 3, 0, 0, 0, false));  // line 10
  EXPECT_EQ(v(), 221 - 100);
  ste_ScrollByUnits(*document, 0, kScrollStart, 0);
  EXPECT_TRUE(ste_ScrollToOffset(*document, 11 * 10 + 3, 0, 0, 0, true));
  EXPECT_EQ(v(), 221 - 100 + 50);  // centred
}

TEST_F(ScrollingTest, ClampingAfterTheTextShrank) {
  lines(20);
  ste_ScrollByUnits(*document, 0, -kScrollEnd, 0);
  const SteRange most{30, document->textLength};
  ste_DeleteRange(*document, &most, 0);
  EXPECT_TRUE(ste_ClampScroll(*document, 0, true));
  EXPECT_EQ(v(), 0);
  EXPECT_FALSE(ste_ClampScroll(*document, 0, true));
  // A deletion that draws pulls the position back itself.
  insert(std::string(20, '\r'), document->textLength);
  ste_ScrollByUnits(*document, 0, -kScrollEnd, 0);
  ASSERT_GT(v(), 0);
  const SteRange added{30, document->textLength};
  ste_DeleteRange(*document, &added, 1);
  EXPECT_EQ(v(), 0);
  EXPECT_FALSE(ste_ClampScroll(*document, 0, true));

  int64_t h = 0, vv = 0, mh = 0, mv = 0;
  EXPECT_TRUE(ste_GetScrollRange(*document, &h, &vv, &mh, &mv) || mv == 0);
  EXPECT_FALSE(ste_GetScrollRange(*document, &h, &vv, &mh, &mv));
}

TEST_F(ScrollingTest, DraggingBelowTheVisibleAreaScrollsAndExtends) {
  lines(20);
  ste_TrackPointer(*document, {5, 15}, kPointerPress, 0, nullptr, true);
  ste_TrackPointer(*document, {150, 15}, kPointerDrag, 0, nullptr, true);
  EXPECT_EQ(v(), 20);  // one line further
  ste_TrackPointer(*document, {150, 15}, kPointerRelease, 0, nullptr, true);
  const auto [start, end] = selection();
  EXPECT_EQ(start, 2);     // the boundary nearest the press
  EXPECT_GT(end, 5 * 11);  // below the fifth line, now in view
}

// Blocks measured on the way to a scroll position, as ProgressHook hears of them.
std::vector<std::pair<int64_t, int64_t>> measured;

TEST_F(ScrollingTest, ScrollingToAPositionMeasuresTheBlocksAboveIt) {
  document->blockSizeLimit = 64;
  lines(20);  // eleven bytes and one line of 20 units a paragraph
  const auto count = static_cast<int64_t>(document->textBlocks.size());
  ASSERT_GT(count, 3);
  measured.clear();
  document->hooks.ProgressHook = [](SteDocument&, int operation, int64_t done, int64_t total) {
    if (operation == kProgressMeasure) measured.push_back({done, total});
  };
  ste_ScrollToPosition(*document, 0, 100, 0);
  EXPECT_EQ(v(), 100);
  // Every block down to the first that reaches into the visible area at 100, and no further.
  std::vector<std::pair<int64_t, int64_t>> expected;
  for (int64_t i = 0; i < count; ++i) {
    const SteTextBlock& block = document->textBlocks[static_cast<size_t>(i)];
    expected.push_back({i, count});
    const int64_t bottom = ((block.end() - 1) / 11 + 1) * 20;
    EXPECT_EQ(block.bounds.top, block.start() / 11 * 20) << i;
    EXPECT_EQ(block.bounds.bottom, bottom) << i;
    if (bottom > 100) break;
  }
  EXPECT_EQ(measured, expected);
  EXPECT_LT(measured.size(), static_cast<size_t>(count));

  // Past the end, the position stops at the maximum.
  ste_ScrollToPosition(*document, 0, 5000, 0);
  EXPECT_EQ(v(), maxV());
}

// The blocks measured on the way reach no lower than the text the view has laid out: the extent is asked for no
// more often in a text of twice as many blocks.
TEST_F(ScrollingTest, ScrollingToTheEndAsksForTheExtentAsOftenWhateverTheLength) {
  const auto queries = [&](int count) {
    TearDown();
    SetUp();
    document->blockSizeLimit = 64;
    lines(count);
    EXPECT_GT(document->textBlocks.size(), static_cast<size_t>(count / 10));
    view->lineCountQueries = 0;
    ste_ScrollToPosition(*document, 0, 100000, 0);
    EXPECT_EQ(v(), maxV());
    return view->lineCountQueries;
  };
  const int64_t shorter = queries(100);
  EXPECT_EQ(queries(200), shorter);
}

}  // namespace
}  // namespace ruvi
