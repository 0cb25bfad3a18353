// Redraws after edits: at which level of nested text the view is asked, where the caret of an empty text stands,
// and that formatting changes redraw through the drawing bracket only when asked to.
#include <gtest/gtest.h>

#include <vector>

#include "styledtext/model_fixture.h"
#include "styledtext/redisplay/redisplay.h"
#include "styledtext/styles/style_info.h"
#include "styledtext/subrefs/sub_ref.h"

namespace ruvi {
namespace {

// What the drawing bracket saw when it opened: the length of the text then current.
std::vector<int64_t> openedOver;

void recordBracket(SteDocument& document, int phase, int64_t) {
  if (phase == 0) openedOver.push_back(document.textLength);
}

class RedisplayTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    layOut(40, 5);
    openedOver.clear();
    document->hooks.DrawingHook = &recordBracket;
  }
};

TEST_F(RedisplayTest, AWholeRedrawIsMadeAtTheTopLevelAndTheNestedTextComesBack) {
  insert(
      "ab\x07"
      "cd",
      0);
  const SteSubRefPtr nested = ste_NewSubRef(memory);
  document->textBlocks.front().subRefs = {nested};
  ste_EnterSubRef(*document, nested);
  insert("inner!", 0);

  ste_RedrawDocument(*document, nullptr, -1, nullptr, nullptr, nullptr, kDrawNormal, true);
  ASSERT_FALSE(openedOver.empty());
  EXPECT_EQ(openedOver.front(), 5);  // the top level's text
  EXPECT_EQ(document->currentSubRef, nested);
  EXPECT_EQ(document->textLength, 6);

  // A redraw from an offset of the nested text stays where it is.
  openedOver.clear();
  ste_RedrawDocument(*document, nullptr, 2, nested, nullptr, nullptr, kDrawNormal, true);
  ASSERT_FALSE(openedOver.empty());
  EXPECT_EQ(openedOver.front(), 6);
  EXPECT_EQ(document->currentSubRef, nested);

  // Drawing nothing leaves everything alone.
  openedOver.clear();
  ste_RedrawDocument(*document, nullptr, -1, nullptr, nullptr, nullptr, kDrawNone, true);
  EXPECT_TRUE(openedOver.empty());
  EXPECT_EQ(document->currentSubRef, nested);
}

TEST_F(RedisplayTest, TheCaretOfAnEmptyTextStandsOnItsFirstLine) {
  document->textBlocks.front().bounds.top = 30;
  document->device.originV = 5;
  document->scroll.position.v = 10;
  ste_RedrawDocument(*document, nullptr, -1, nullptr, nullptr, nullptr, kDrawNormal, true);
  EXPECT_EQ(document->cachedCaret[0], 25);

  // Only while the page asks for it, and only for an empty text.
  document->cachedCaret[0] = 0;
  document->pageInfo.setFlags(document->pageInfo.flags() & ~kPageEmptyKeepsFirstLine);
  ste_RedrawDocument(*document, nullptr, -1, nullptr, nullptr, nullptr, kDrawNormal, true);
  EXPECT_EQ(document->cachedCaret[0], 0);
  document->pageInfo.setFlags(document->pageInfo.flags() | kPageEmptyKeepsFirstLine);
  insert("x", 0);
  ste_RedrawDocument(*document, nullptr, -1, nullptr, nullptr, nullptr, kDrawNormal, true);
  EXPECT_EQ(document->cachedCaret[0], 0);
}

TEST_F(RedisplayTest, AFormattingChangeRedrawsWithItsDrawMode) {
  insert("some text", 0);
  SteStyleRecord bold;
  bold.attributes[kAttrBold] = -1;
  SteStyleMask mask;
  mask.set(style_field::attribute(kAttrBold));
  const SteRange first{0, 4};
  ste_SetStyleInfo(*document, &first, bold, mask, kDrawNone);
  EXPECT_TRUE(openedOver.empty());
  EXPECT_EQ(ste_StyleAtOffset(*document, 1).attributes[kAttrBold], -1);

  view->redraws.clear();
  const SteRange second{5, 9};
  ste_SetStyleInfo(*document, &second, bold, mask, kDrawNormal);
  EXPECT_EQ(openedOver.size(), 1u);
  EXPECT_FALSE(view->redraws.empty());

  // A change that changes nothing draws nothing.
  openedOver.clear();
  ste_SetStyleInfo(*document, &second, bold, mask, kDrawNormal);
  EXPECT_TRUE(openedOver.empty());
}

}  // namespace
}  // namespace ruvi
