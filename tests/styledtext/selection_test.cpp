/*
 * Drives the selection code through its entry points: offsets and range lists, pointer presses,
 * drags and releases, caret commands, hit tests, highlighting and clicks offered to a style's
 * hook. Tests that use points or lines call layOut first and then insert text, so that each
 * character has a known cell. They then read selection(), which gives only the outer ends, and
 * look at the points and the pair count where the ends do not tell enough. A gesture is a press,
 * perhaps a drag, and a release with the same unit bits.
 */
#include <gtest/gtest.h>

#include "styledtext/editing/delete_text.h"
#include "styledtext/model_fixture.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/selection/selection.h"
#include "styledtext/styles/style_info.h"
#include "styledtext/subrefs/sub_ref.h"

namespace ruvi {
namespace {

// Cells are 10 units wide and 20 high, and points give the vertical coordinate first. at(7) is {5,
// 71}, one unit past the left edge of column 7, so a plain click there lands on offset 7 and not
// on 8.
class SelectionTest : public ModelTest {
 protected:
  // A point at a character of the first line of a 40-column layout, in view coordinates.
  static StePoint at(int64_t column, int64_t row = 0) { return {row * 20 + 5, column * 10 + 1}; }
};

TEST_F(SelectionTest, OffsetsAreOrderedAndKeptInTheText) {
  insert(std::string(100, 'a'), 0);
  ste_SetSelection(*document, 20, 5, 0, 0);
  EXPECT_EQ(selection(), (Span{5, 20}));
  EXPECT_EQ(document->selectionPairCount, 1);
  ste_SetSelection(*document, 0, 1000000, 0, 0);
  EXPECT_EQ(selection(), (Span{0, 100}));
  ste_SetSelection(*document, 30, 30, 0, 0);
  // A pair of -1 leaves the selection where it was.
  ste_SetSelection(*document, -1, -1, 0, 0);
  EXPECT_EQ(selection(), (Span{30, 30}));
  // A caret counts as no pair, though its offset and state are still kept in selectionPoints[0].
  EXPECT_EQ(document->selectionPairCount, 0);
  // A further range: the selection spans both.
  ste_SetSelection(*document, 10, 12, 0, 0);
  ste_SetSelection(*document, 50, 60, kClickAddRange, 0);
  EXPECT_EQ(document->selectionPairCount, 2);
  // The outer ends alone would look the same for one range from 10 to 60; the pair count tells the
  // two apart.
  EXPECT_EQ(selection(), (Span{10, 60}));
  ste_SelectAll(*document, 0);
  EXPECT_EQ(selection(), (Span{0, 100}));
}

TEST_F(SelectionTest, UnitsNeverReachPastTheText) {
  // A run stepping two bytes at a time that ends on an odd byte, as a paste into an object's run leaves it.
  insert("ab cde", 0);
  SteStyleRecord paired;
  paired.charUnitStep = 1;
  SteStyleMask mask;
  mask.set(style_field::charUnitStep);
  // Two-byte steps from 3 go to 5 and then to 7, one past the text's six bytes.
  const SteRange odd{3, 6};
  ste_SetStyleInfo(*document, &odd, paired, mask, 0);
  for (const uint16_t unit : {kClickWord, kClickParagraph, kClickRun, kClickClassUnit}) {
    ste_SetSelection(*document, 4, 6, unit, 0);
    EXPECT_LE(selection().second, 6) << unit;
    // Offset 5 begins the step that the end of the text cuts short.
    const SteRange around = ste_ExtendToUnit(*document, unit, 5, false);
    EXPECT_LE(around.end, 6) << unit;
    EXPECT_GE(around.start, 0) << unit;
  }
}

TEST_F(SelectionTest, WordClicksAndDragsSelectWholeWords) {
  layOut(40, 5);
  insert("alpha beta", 0);
  // Column 7 is inside "beta", bytes 6 to 10, and the press alone selects the whole word.
  ste_TrackPointer(*document, at(7), kPointerPress, kClickWord, nullptr, false);
  EXPECT_EQ(selection(), (Span{6, 10}));
  EXPECT_EQ(document->selectionPoints[0].state & (kPointNeedsRedraw | kPointByUnit), kPointByUnit);
  // Dragging back into "alpha" takes that word whole too, so the range grows from 6 to 10 into 0
  // to 10.
  ste_TrackPointer(*document, at(2), kPointerDrag, kClickWord, nullptr, false);
  ste_TrackPointer(*document, at(2), kPointerRelease, kClickWord, nullptr, false);
  EXPECT_EQ(selection(), (Span{0, 10}));
  EXPECT_EQ(document->selectionPoints[1].offset, 10);  // the anchored end of "beta" stays

  ste_SetSelection(*document, 6, 6, kClickWord, 0);
  EXPECT_EQ(selection(), (Span{6, 10}));
  EXPECT_TRUE(document->selectionPoints[0].state & kPointByUnit);

  // The text shrinks after the word press; a shift-word press keeps the selection inside what is left.
  ste_SetSelection(*document, 3, 10, 0, 0);
  // With no range given the selection is deleted: bytes 3 to 10 go and three are left.
  ste_DeleteRange(*document, nullptr, 0);
  ASSERT_EQ(text(), "alp");
  ste_TrackPointer(*document, at(1), kPointerPress, kClickWord | kClickExtend, nullptr, false);
  ste_TrackPointer(*document, at(1), kPointerRelease, kClickWord | kClickExtend, nullptr, false);
  EXPECT_LE(selection().second, 3);
  for (const SteSelectionPoint& point : document->selectionPoints) EXPECT_LE(point.offset, 3);
}

TEST_F(SelectionTest, ClicksPlaceTheCaretAndShiftClicksMoveTheNearerEnd) {
  layOut(40, 5);
  insert("0123456789012345678901234567890", 0);
  ste_TrackPointer(*document, at(4), kPointerPress, 0, nullptr, false);
  ste_TrackPointer(*document, at(4), kPointerRelease, 0, nullptr, false);
  EXPECT_EQ(selection(), (Span{4, 4}));
  EXPECT_EQ(document->selectionPairCount, 0);
  EXPECT_FALSE(document->stateFlags & kStateTracking);

  // Offset 12 is two from the start and eight from the end, so the start moves. Offset 25 lies
  // past the end at 20, so the second click moves the end.
  ste_SetSelection(*document, 10, 20, 0, 0);
  ste_TrackPointer(*document, at(12), kPointerPress, kClickExtend, nullptr, false);
  ste_TrackPointer(*document, at(12), kPointerRelease, kClickExtend, nullptr, false);
  EXPECT_EQ(selection(), (Span{12, 20}));
  ste_TrackPointer(*document, at(25), kPointerPress, kClickExtend, nullptr, false);
  ste_TrackPointer(*document, at(25), kPointerRelease, kClickExtend, nullptr, false);
  EXPECT_EQ(selection(), (Span{12, 25}));
}

TEST_F(SelectionTest, CaretCommandsFollowTheLaidOutLines) {
  layOut(10, 5);
  insert("aaaa bbbb cccc dddd\rxyz", 0);  // lines: "aaaa bbbb ", "cccc dddd\r", "xyz"
  // Offset 12 is in the second line, which holds bytes 10 to 19 with the paragraph character at
  // 19.
  ste_SetSelection(*document, 12, 12, 0, 0);
  ste_CaretCommand(*document, kCaretLineStart, 0);
  EXPECT_EQ(selection().first, 10);
  ste_CaretCommand(*document, kCaretLineEnd, 0);
  EXPECT_EQ(selection().first, 19);  // before the paragraph character
  EXPECT_FALSE(document->selectionPoints[0].state & kPointAtLineEnd);
  // A line that wraps has no ending character: the caret goes after its last one, at the line's right end.
  ste_SetSelection(*document, 2, 2, 0, 0);
  ste_CaretCommand(*document, kCaretLineEnd, 0);
  EXPECT_EQ(selection().first, 10);
  // Offset 10 is both the end of the first line and the start of the second; this flag is what
  // places the caret on the first.
  EXPECT_TRUE(document->selectionPoints[0].state & kPointAtLineEnd);
  ste_CaretCommand(*document, kCaretDocumentEnd, 0);
  EXPECT_EQ(selection().first, 23);
  ste_CaretCommand(*document, kCaretDocumentStart, 0);
  EXPECT_EQ(selection().first, 0);
  ste_CaretCommand(*document, kCaretNextWord, 0);
  EXPECT_EQ(selection().first, 5);
  ste_SetSelection(*document, 7, 7, 0, 0);
  ste_CaretCommand(*document, kCaretWordStart, 0);
  EXPECT_EQ(selection().first, 5);

  ste_SetSelection(*document, 22, 22, 0, 0);
  // The end at 22 stays anchored. The first command reaches the line's start at 20; repeated
  // there, it goes on to the start of the line above, at 10.
  ste_CaretCommand(*document, kCaretLineStart | kCaretExtend, 0);
  EXPECT_EQ(selection(), (Span{20, 22}));
  ste_CaretCommand(*document, kCaretLineStart | kCaretExtend, 0);
  EXPECT_EQ(selection(), (Span{10, 22}));
}

TEST_F(SelectionTest, HitTestsAndViewAreas) {
  FixedPitchView& fixed = layOut(10, 5);
  insert("aaaa bbbb cccc", 0);
  // Vertical 25 is in the second row and horizontal 31 in column 3; that row starts at offset 10,
  // which gives 13.
  EXPECT_EQ(ste_OffsetAtPoint(*document, {25, 31}, nullptr), 13);
  SteRect caret;
  EXPECT_TRUE(ste_GetCaretRect(*document, 12, caret));
  // The caret has no width: two columns in, its left and right are both 20, and it spans the
  // second row from 20 to 40.
  EXPECT_EQ(caret, (SteRect{20, 20, 40, 20}));

  // A new width lays the text out again; a new height does not.
  fixed.notices.clear();
  // Sides run top, left, bottom, right, so this keeps the width at ten columns, and the next
  // rectangle doubles it.
  const SteRect taller{0, 0, 2000, 100};
  ste_SetViewRects(*document, &taller, nullptr);
  EXPECT_TRUE(fixed.notices.empty());
  const SteRect wider{0, 0, 2000, 200};
  ste_SetViewRects(*document, &wider, nullptr);
  EXPECT_FALSE(fixed.notices.empty());
  SteRect page, visible;
  ste_GetViewRects(*document, &page, &visible);
  EXPECT_EQ(page, wider);
  EXPECT_EQ(document->layoutRight, 200);
}

TEST_F(SelectionTest, ASelectionNamingMorePairsThanItHoldsStaysInBounds) {
  layOut(40, 5);
  insert("0123456789", 0);
  document->selectionPoints.resize(2);
  // A pair takes two points, so five pairs would reach to selectionPoints[9] where only two points
  // exist.
  document->selectionPairCount = 5;
  ste_TrackPointer(*document, at(3), kPointerPress, kClickExtend, nullptr, false);
  ste_TrackPointer(*document, at(3), kPointerRelease, kClickExtend, nullptr, false);
  ste_CaretCommand(*document, kCaretLineEnd | kCaretExtend, 0);
  EXPECT_LE(document->selectionPairCount * 2u, std::max<size_t>(document->selectionPoints.size(), 2));
}

TEST_F(SelectionTest, RangesAndTheirHighlight) {
  insert(std::string(50, 'a'), 0);
  const std::vector<SteRange> ranges{{2, 4}, {10, 20}};
  // The 5 is added to every offset, giving 7 to 9 and 15 to 25.
  ste_SetSelectionRanges(*document, &ranges, 5, 0);
  EXPECT_EQ(document->selectionPairCount, 2);
  EXPECT_EQ(selection(), (Span{7, 25}));
  // The range is narrowed in place to its highlighted part: 12 to 30 meets 15 to 25.
  SteRange drawn{12, 30};
  EXPECT_TRUE(ste_SelectionHighlight(*document, drawn));
  EXPECT_EQ(drawn, (SteRange{15, 25}));
  SteRange outside{40, 45};
  EXPECT_FALSE(ste_SelectionHighlight(*document, outside));
  // A null list leaves the selection alone, while an empty one clears it.
  ste_SetSelectionRanges(*document, nullptr, 0, 0);
  EXPECT_EQ(document->selectionPairCount, 2);
  const std::vector<SteRange> none;
  ste_SetSelectionRanges(*document, &none, 0, 0);
  EXPECT_EQ(document->selectionPairCount, 0);
}

TEST_F(SelectionTest, NestedTextIsHighlightedWhenItsAnchorIsSelected) {
  // The literal is split because a hex escape takes every hex digit after it, and "cd" would be
  // read as part of \x07. The anchors are at bytes 2 and 5.
  insert(
      "ab\x07"
      "cd\x07",
      0);
  SteSubRefPtr first = ste_NewSubRef(memory), second = ste_NewSubRef(memory);
  document->textBlocks.front().subRefs = {first, second};
  EXPECT_EQ(ste_SubRefAnchorOffset(*document, second), 5);
  // Between entering and leaving, calls on the document work on the nested text, so "inner" goes
  // there. Each enter needs its leave before the outer text is used again.
  ste_EnterSubRef(*document, first);
  insert("inner", 0);
  ste_LeaveSubRef(*document);
  // Bytes 1 to 4 cover the first anchor at 2 but not the second at 5, so just the first nested
  // text is highlighted.
  ste_SetSelection(*document, 1, 4, 0, 0);
  ste_EnterSubRef(*document, first);
  SteRange drawn{0, 5};
  EXPECT_TRUE(ste_SelectionHighlight(*document, drawn));
  EXPECT_EQ(ste_SubRefAnchorOffset(*document, first), 2);
  ste_LeaveSubRef(*document);
  ste_EnterSubRef(*document, second);
  EXPECT_FALSE(ste_SelectionHighlight(*document, drawn));
  ste_LeaveSubRef(*document);
}

// What takeClick answers, set before each press: 1 takes the click, 0 leaves it to the ordinary
// handling.
int64_t clickAnswer = 0;
int clicks = 0;
int64_t takeClick(SteDocument&, int, const SteSelectionPoint&, SteSelectionPoint&, SteStyleWalker&, const char*,
                  const SteLineRecord&, uint16_t, void*) {
  ++clicks;
  return clickAnswer;
}

TEST_F(SelectionTest, ARunWithAClickHookTakesTheClick) {
  // The counter outlives a test, so it starts again from zero here.
  clicks = 0;
  layOut(40, 5);
  insert("ab[]cd", 0);
  // The style record keeps the address of this local copy, so the copy has to outlive every use of
  // the style.
  SteStyleHooks hooks = globals.styleHooks;
  hooks.click = takeClick;
  SteStyleRecord object = document->styleTable.front();
  object.hooks = &hooks;
  const uint16_t index = ste_FindOrAddStyle(*document, nullptr, kReasonFindOrAdd, object);
  SteRunChange change;
  change.document = document.get();
  change.styles = true;
  // Puts the hooked style on "[]", bytes 2 to 4; ste_FinishRunChange then completes the change
  // begun here.
  ste_ApplyOverRuns(
      *document, document->styleRuns, change, [&](SteRunChange&, const SteRun&) { return index; }, 2, 4);
  ste_FinishRunChange(*document, change, false, 0);
  ste_SetSelection(*document, 0, 1, 0, 0);

  clickAnswer = 1;
  // The hook's answer comes back as the result of the press.
  EXPECT_EQ(ste_TrackPointer(*document, at(2), kPointerPress, 0, nullptr, false), 1);
  EXPECT_EQ(clicks, 1);
  clickAnswer = 0;
  EXPECT_EQ(ste_TrackPointer(*document, at(3), kPointerPress, 0, nullptr, false), 0);
  ste_TrackPointer(*document, at(3), kPointerRelease, 0, nullptr, false);
  // One call for each press: the release does not reach the hook.
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(selection(), (Span{3, 3}));  // not taken: an ordinary caret
  view.reset();                          // the document goes while the hooks that its styles name still live
  document.reset();
}

}  // namespace
}  // namespace ruvi
