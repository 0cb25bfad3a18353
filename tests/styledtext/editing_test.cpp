#include "engine_fixture.h"
#include "styledtext/editing/caret_moves.h"
#include "styledtext/editing/delete_text.h"
#include "styledtext/hooks/document_hooks.h"
#include "styledtext/redisplay/redisplay.h"
#include "styledtext/selection/selection.h"
#include "styledtext/styles/paragraph_format.h"
#include "styledtext/tables/tables.h"

namespace ruvi {
namespace {

using EditingTest = EngineTest;

std::vector<std::pair<int64_t, int64_t>> gChanges;
void noteChange(SteDocument&, int64_t offset, int64_t length) { gChanges.emplace_back(offset, length); }

TEST_F(EditingTest, LongTextGoesInInChunksThatKeepCharactersWhole) {
  document->hooks.TextChangedHook = noteChange;
  gChanges.clear();
  insert(std::string(10000, 'a'), 0);
  EXPECT_EQ(gChanges, (std::vector<std::pair<int64_t, int64_t>>{{0, 4094}, {4094, 4094}, {8188, 1812}}));
  expectConsistent(*document);

  // A two-byte character across the cut point moves whole into the next chunk.
  gChanges.clear();
  const SteDocPtr other = newDocument();
  other->hooks.TextChangedHook = noteChange;
  insert(std::string(4093, 'a') + "é" + std::string(100, 'b'), 0, other.get());
  EXPECT_EQ(gChanges.front(), (std::pair<int64_t, int64_t>{0, 4093}));
  expectConsistent(*other);

  // Bytes that are all continuations still make progress.
  const SteDocPtr broken = newDocument();
  insert(std::string(9000, '\x80'), 0, broken.get());
  EXPECT_EQ(broken->textLength, 9000);
}

TEST_F(EditingTest, TypedTextWaitsInTheBufferUntilFlushed) {
  EXPECT_EQ(ste_InsertText(*document, "abc", 3, -1, kInsertTypedText, 0, 1), 0);
  EXPECT_EQ(document->textLength, 0);
  EXPECT_EQ(document->typingBuffer, "abc");
  EXPECT_NE(ste_FlushTyping(*document), 0);
  EXPECT_EQ(text(), "abc");
  EXPECT_EQ(ste_GetCaretOffset(*document), 3);

  // A filter that lets one key wait, but not two: the second key has the buffer go in at once.
  document->hooks.TypingFilterHook = [](SteDocument&, const char*, int16_t length) -> int16_t {
    return length < 2 ? 1 : 0;
  };
  EXPECT_EQ(ste_InsertText(*document, "d", 1, -1, kInsertTyped, 0, 1), 0);
  EXPECT_EQ(text(), "abc");
  EXPECT_NE(ste_InsertText(*document, "e", 1, -1, kInsertTyped, 0, 1), 0);
  EXPECT_EQ(text(), "abcde");
  EXPECT_TRUE(document->typingBuffer.empty());

  document->attributes |= kDocReadOnly;
  EXPECT_EQ(ste_InsertText(*document, "x", 1, -1, kInsertTyped, 0, 0), 0);
  insert("raw", 0);
  EXPECT_EQ(text(), "rawabcde");
}

TEST_F(EditingTest, EditingKeysRemoveWholeCharacters) {
  type("aé");
  ASSERT_EQ(text(), "aé");
  type("\x08");
  EXPECT_EQ(text(), "a");
  EXPECT_EQ(ste_GetCaretOffset(*document), 1);
  ste_PlaceCaret(*document, 0);
  type("\x08");
  EXPECT_EQ(text(), "a");
  type("\x7F");
  EXPECT_EQ(text(), "");
  type("\x7F");
  EXPECT_EQ(text(), "");

  // Arrows: left from the end, then a forward delete.
  type("x日y");
  type("\x1C");
  type("\x1C");
  EXPECT_EQ(ste_GetCaretOffset(*document), 1);
  type("\x7F");
  EXPECT_EQ(text(), "xy");
  expectConsistent(*document);
}

TEST_F(EditingTest, ShiftArrowsExtendFromTheAnchor) {
  insert("0123456789", 0);
  ste_PlaceCaret(*document, 5);
  ste_InsertText(*document, "\x1D", 1, -1, kInsertTyped, kKeyExtend, 0);
  EXPECT_EQ(document->selectionPairCount, 1);
  EXPECT_EQ(document->selectionPoints[0].offset, 5);
  EXPECT_EQ(document->selectionPoints[1].offset, 6);
  ste_InsertText(*document, "\x1C", 1, -1, kInsertTyped, kKeyExtend, 0);
  EXPECT_EQ(document->selectionPairCount, 0);
  EXPECT_EQ(ste_GetCaretOffset(*document), 5);
  // Backspace over a selection removes it.
  ste_SetSelection(*document, 2, 4, 0, 0);
  type("\x08");
  EXPECT_EQ(text(), "01456789");
}

TEST_F(EditingTest, ArrowsByWordGoFromWordToWord) {
  insert("one two three", 0);
  ste_PlaceCaret(*document, 0);
  const auto arrow = [&](const char* key, uint16_t modifiers) {
    ste_InsertText(*document, key, 1, -1, kInsertTyped, modifiers, 1);
  };
  arrow("\x1D", kKeyByWord);
  EXPECT_EQ(ste_GetCaretOffset(*document), 4);
  arrow("\x1D", kKeyByWord);
  EXPECT_EQ(ste_GetCaretOffset(*document), 8);
  arrow("\x1C", kKeyByWord);
  EXPECT_EQ(ste_GetCaretOffset(*document), 4);
  // With shift the word is selected from the anchor.
  arrow("\x1D", kKeyByWord | kKeyExtend);
  EXPECT_EQ(document->selectionPairCount, 1);
  int64_t start = 0, end = 0;
  ste_GetSelection(*document, &start, &end);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 8);
}

TEST_F(EditingTest, SmartQuotesBecomeTypographicCharacters) {
  document->attributes |= kDocSmartQuotes;
  type("say \"hi\"");
  EXPECT_EQ(text(), "say \u201Chi\u201D");
  expectConsistent(*document);
}

TEST_F(EditingTest, DeletingKeepsParagraphFormatsWhereTheyBelong) {
  // Paragraphs "aaaa\r" "bbbb\r" "cccc", indented 10, 20 and 30.
  insert("aaaa\rbbbb\rcccc", 0);
  setParagraphIndent(0, 5, 10);
  setParagraphIndent(5, 10, 20);
  setParagraphIndent(10, 14, 30);
  ASSERT_EQ(indentAt(12), 30);

  // Joining the first two keeps the first one's format.
  SteRange join{2, 7};
  ste_DeleteRange(*document, &join, 0);
  EXPECT_EQ(text(), "aabb\rcccc");
  EXPECT_EQ(indentAt(0), 10);
  EXPECT_EQ(indentAt(4), 10);
  EXPECT_EQ(indentAt(6), 30);
  expectConsistent(*document);

  // Removing a whole paragraph leaves the next one its own.
  SteRange whole{0, 5};
  ste_DeleteRange(*document, &whole, 0);
  EXPECT_EQ(text(), "cccc");
  EXPECT_EQ(indentAt(0), 30);
  expectConsistent(*document);

  // The second and third paragraphs share one run: joining the first two leaves the third its format, and
  // removing the first whole paragraph leaves both theirs.
  const auto restart = [&] {
    const SteRange all{0, document->textLength};
    ste_DeleteRange(*document, &all, 0);
    insert("aaaa\rbbbb\rcccc", 0);
    setParagraphIndent(0, 5, 10);
    setParagraphIndent(5, 14, 20);
  };
  restart();
  ste_DeleteRange(*document, &join, 0);
  EXPECT_EQ(text(), "aabb\rcccc");
  EXPECT_EQ(indentAt(0), 10);
  EXPECT_EQ(indentAt(6), 20);
  expectConsistent(*document);
  restart();
  ste_DeleteRange(*document, &whole, 0);
  EXPECT_EQ(text(), "bbbb\rcccc");
  EXPECT_EQ(indentAt(0), 20);
  EXPECT_EQ(indentAt(6), 20);
  expectConsistent(*document);
}

TEST_F(EditingTest, DeletingSelectedRangesShiftsTheLaterOnes) {
  globals.blockSizeLimit = 8;
  const SteDocPtr small = newDocument();
  insert("0123456789abcdefghij", 0, small.get());
  small->selectionPoints = {{}, {}, {}, {}};
  small->selectionPoints[0].offset = 2;
  small->selectionPoints[1].offset = 4;
  small->selectionPoints[2].offset = 6;
  small->selectionPoints[3].offset = 17;
  small->selectionPairCount = 2;
  ste_DeleteRange(*small, nullptr, 0);
  EXPECT_EQ(text(small.get()), "0145hij");
  EXPECT_EQ(ste_GetCaretOffset(*small), 2);
  expectConsistent(*small);
}

TEST_F(EditingTest, InsertionAtTheEndExtendsTheLastRuns) {
  insert("one\rtwo", 0);
  setParagraphIndent(4, 7, 40);
  setAttribute(4, 7, kAttrBold, 1);
  insert("!", 7);
  EXPECT_EQ(attributeAt(kAttrBold).back(), 1);
  EXPECT_EQ(indentAt(7), 40);
  insert("<", 4);
  EXPECT_EQ(indentAt(4), 40);
  EXPECT_EQ(attributeAt(kAttrBold)[4], 0);
  expectConsistent(*document);
}

TEST_F(EditingTest, TheCaretHookTogglesItsState) {
  const uint64_t before = document->attributes & kDocCaretDrawn;
  ste_DrawCaret(*document, &document->selectionPoints[0], kCaretToggle);
  EXPECT_NE(document->attributes & kDocCaretDrawn, before);
  ste_DrawCaret(*document, &document->selectionPoints[0], kCaretToggle);
  EXPECT_EQ(document->attributes & kDocCaretDrawn, before);
  ste_DrawCaret(*document, &document->selectionPoints[0], kCaretHide);
  EXPECT_FALSE(document->attributes & kDocCaretDrawn);
}

}  // namespace
}  // namespace ruvi

#include "support/fixed_pitch_view.h"

namespace ruvi {
namespace {

TEST_F(EditingTest, UpAndDownArrowsFollowTheLaidOutLines) {
  FixedPitchView view(*document, 10);
  document->textView = &view;
  insert("aaaa bbbb cccc dddd\rxyz", 0);  // lines "aaaa bbbb ", "cccc dddd\r", "xyz"
  ste_PlaceCaret(*document, 12);
  type("\x1F", kInsertTyped, 1);
  EXPECT_EQ(ste_GetCaretOffset(*document), 22);
  type("\x1F", kInsertTyped, 1);
  EXPECT_EQ(ste_GetCaretOffset(*document), 23);
  type("\x1E", kInsertTyped, 1);
  EXPECT_EQ(ste_GetCaretOffset(*document), 13);
  ste_PlaceCaret(*document, 3);
  type("\x1E", kInsertTyped, 1);
  EXPECT_EQ(ste_GetCaretOffset(*document), 0);
  // Typing with drawing asks the view to redraw.
  view.redraws.clear();
  type("!", kInsertTyped, 1);
  EXPECT_EQ(text(), "!aaaa bbbb cccc dddd\rxyz");
  EXPECT_FALSE(view.redraws.empty());
  document->textView = nullptr;
}

TEST_F(EditingTest, HidingHiddenTextMovesTheSelectionOutOfIt) {
  insert("shown secret shown", 0);
  setAttribute(6, 12, kAttrHidden, 1);
  ste_SetSelection(*document, 7, 10, 0, 0);
  ste_SetDocAttributes(*document, document->attributes | kDocHideHidden);
  // Both ends move past the hidden run, and the empty range left is a caret.
  EXPECT_EQ(document->selectionPairCount, 0);
  EXPECT_EQ(ste_GetCaretOffset(*document), 12);
}

TEST_F(EditingTest, BordersBecomeSegmentsOfTheLineList) {
  // Without a list nothing is kept.
  ste_DrawBorder(document.get(), 0x42u << 16, 0, document->backColor, {10, 20, 50, 80}, false, false);
  EXPECT_TRUE(document->lineList.empty());
  // A double top side of width 2: two lines {from h, from v, to h, to v}, three units apart, counted in the header.
  document->lineList.assign(1, SteRect{});
  ste_DrawBorder(document.get(), 0x42u << 16, 0, document->backColor, {10, 20, 50, 80}, false, false);
  ASSERT_EQ(document->lineList.size(), 3u);
  EXPECT_EQ(document->lineList[1], (SteRect{20, 10, 80, 10}));
  EXPECT_EQ(document->lineList[2].left - document->lineList[1].left, 3);
  EXPECT_EQ(document->lineList[0].right, 4);
}

std::vector<SteRect> gPasses;

// A page drawn while offscreen drawing is asked for goes through a pass over the part that shows, with a buffer of
// whole 16-byte rows and two units more.
TEST_F(EditingTest, PagesDrawThroughAnOffscreenPassWhenAskedFor) {
  const SteRect visible{0, 0, 100, 120};
  document->visibleShape = ste_NewShape(&visible);
  document->hooks.OffscreenDrawHook = [](SteDocument&, const SteRect& bounds, StePoint) { gPasses.push_back(bounds); };
  gPasses.clear();
  ste_DrawPage(*document, {50, 40, 300, 300}, 2);
  EXPECT_TRUE(gPasses.empty());
  document->attributes |= kDocClearedAfterRedraw;
  ste_DrawPage(*document, {50, 40, 300, 300}, 2);
  ste_DrawPage(*document, {200, 200, 300, 300}, 2);  // nothing of it shows
  EXPECT_EQ(gPasses, (std::vector<SteRect>{{50, 40, 100, 120}}));
  EXPECT_EQ(globals.offscreenBuffer.size(), static_cast<size_t>((80 + 16) * 50));
  EXPECT_EQ(globals.offscreenState, 0);
}

TEST_F(EditingTest, HighlightChangesNotifyTheParagraphsTheyTouch) {
  globals.blockSizeLimit = 8;
  const SteDocPtr small = newDocument();
  FixedPitchView view(*small, 40);
  small->textView = &view;
  insert(std::string(40, 'x'), 0, small.get());
  const auto blockOf = [&](int64_t offset) {
    size_t index = 0;
    ste_FindBlock(*small, offset, &index, false);
    return static_cast<int64_t>(index);
  };
  const auto changed = [&] {
    std::vector<int64_t> blocks;
    for (const auto& notice : view.notices) {
      if (notice.kind == kParagraphChanged) blocks.push_back(notice.block);
    }
    return blocks;
  };
  ste_SetSelection(*small, 15, 30, 0, 0);
  ste_UpdateHighlight(*small, false, kHighlightSelection);
  view.notices.clear();
  ste_SetSelection(*small, 10, 20, 0, 0);
  ste_UpdateHighlight(*small, false, kHighlightSelection);
  std::vector<int64_t> expected;
  for (int64_t block = blockOf(10); block <= blockOf(30); ++block) expected.push_back(block);
  EXPECT_EQ(changed(), expected);

  view.notices.clear();
  ste_PlaceCaret(*small, 12);
  ste_UpdateHighlight(*small, true, kHighlightSelection);
  EXPECT_EQ(small->savedSelection[1].offset, -1);
  EXPECT_FALSE(changed().empty());
  small->textView = nullptr;
}

std::vector<int64_t> gPorts;

TEST_F(EditingTest, ADeviceGivenToADrawIsInForceOnlyThen) {
  insert("text", 0);
  SteDevice other;
  ste_InitDevice(globals, 99, 0, other);
  const int64_t own = document->device.port;
  document->device.changeFlags = 0;
  document->hooks.DrawingHook = [](SteDocument&, int phase, int64_t port) {
    if (phase == 0) gPorts.push_back(port);
  };
  gPorts.clear();
  ste_DrawDocument(*document, nullptr, &other, nullptr, nullptr, nullptr, 1, 0);
  EXPECT_EQ(gPorts, std::vector<int64_t>{99});
  EXPECT_EQ(document->device.port, own);
  EXPECT_TRUE(document->device.changeFlags & kDeviceReplaced);
  // Draw mode 0 draws nothing.
  gPorts.clear();
  ste_DrawDocument(*document, nullptr, &other, nullptr, nullptr, nullptr, 0, 0);
  EXPECT_TRUE(gPorts.empty());
}

int gBrackets = 0;

// Pages 100 high with gaps of 20 repeat downward and the text takes two of them. An edit tells the device when the
// stored number of pages is not the one the text needs; when fewer are needed, the visible area is cleared from
// below page (stored count - 2), which for a large drop lies beyond the visible area.
TEST_F(EditingTest, EditsCheckTheNumberOfRepeatingPages) {
  insert("text", 0);
  const SteRect page{0, 0, 100, 200};
  const SteRect visible{0, 0, 1000, 200};
  document->pageShape = ste_NewShape(&page);
  document->visibleShape = ste_NewShape(&visible);
  document->pageInfo.setFlags(document->pageInfo.flags() | kPageRepeats);
  document->pageInfo.setWord(kPageGapVAt, 20);
  document->hooks.DrawingHook = [](SteDocument&, int phase, int64_t) { gBrackets += phase == 0; };
  struct Case {
    int64_t stored;
    bool told;
    bool cleared;
  };
  int baseline = -1;
  for (const auto& [stored, told, cleared] :
       std::vector<Case>{{2, false, false}, {1, true, false}, {3, true, true}, {5, true, true}, {10, true, false}}) {
    document->pageInfo.setWord(kPageCountAt, stored);
    document->scroll.textBounds = {0, 0, 150, 200};
    document->device.changeFlags = 0;
    gBrackets = 0;
    ste_InsertText(*document, "x", 1, -1, kInsertRaw, 0, 1);
    if (baseline < 0) baseline = gBrackets;
    EXPECT_EQ((document->device.changeFlags & kDevicePageInfo) != 0, told) << stored;
    EXPECT_EQ(gBrackets - baseline, cleared ? 1 : 0) << stored;
  }
  // Nothing is checked when nothing is drawn.
  document->device.changeFlags = 0;
  ste_InsertText(*document, "x", 1, -1, kInsertRaw, 0, 0);
  EXPECT_EQ(document->device.changeFlags, 0);
}

TEST_F(EditingTest, EditsInsideTableCellsKeepTheCellDelimiters) {
  insert("a\tbb\tc\r", 0);
  SteParagraphRecord row;
  row.tableBlock[kTableColumns] = 3;
  row.tabCount = 3;
  for (int i = 0; i < 3; ++i) row.tabs[i].tabPosition = 100;
  SteParagraphMask mask;
  mask.set(paragraph_field::tabCount);
  for (int i = 0; i < kMaxTabs; ++i) mask.set(paragraph_field::tab(i));
  for (int i = 0; i < kTableBlockWords; ++i) mask.set(paragraph_field::tableWord(i));
  const SteRange rows{0, 6};
  ste_SetParagraphFormat(*document, &rows, row, mask, 0);
  ASSERT_TRUE(ste_IsInTable(*document, 1));

  // Forward delete at the end of a cell leaves the delimiter; a break typed in a cell is a soft one.
  ste_PlaceCaret(*document, 1);
  type("\x7F");
  EXPECT_EQ(text(), "a\tbb\tc\r");
  type("\r");
  EXPECT_EQ(text(), "a\n\tbb\tc\r");
  // A deletion across cells empties them one at a time.
  const SteRange across{0, 5};
  ste_DeleteRange(*document, &across, 0);
  EXPECT_EQ(text(), "\t\tc\r");
  expectConsistent(*document);
}

}  // namespace
}  // namespace ruvi
