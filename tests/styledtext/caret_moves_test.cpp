// Extending the selection by a distance: which end moves, objects taken whole, and the move made as a hand would
// make it, a shift-click at the new place.
#include <gtest/gtest.h>

#include <vector>

#include "styledtext/editing/caret_moves.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/model_fixture.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/scrolling/scrolling.h"
#include "styledtext/selection/selection.h"

namespace ruvi {
namespace {

// Where the hit test was asked, as the pointer went down and up.
std::vector<StePoint> hits;

void recordHit(SteDocument& document, StePoint point, bool edge, SteSelectionPoint& result) {
  hits.push_back(point);
  ste_DefaultPointToLine(document, point, edge, result);
}

using CaretMovesTest = ModelTest;

TEST_F(CaretMovesTest, TheEndThatMovesIsTheOneTheDistancePointsAt) {
  layOut(40, 5);
  insert("0123456789012345678901234567890", 0);
  struct Step {
    Span from;
    int64_t delta;
    Span expected;
  };
  const Step steps[] = {
      {{5, 5}, 3, {5, 8}},       // from a caret
      {{5, 5}, -2, {3, 5}},      //
      {{10, 20}, 3, {10, 23}},   // forward, the last point moves
      {{10, 20}, -3, {7, 20}},   // backward, the first
      {{10, 20}, 40, {10, 31}},  // never past the text
  };
  for (const Step& s : steps) {
    ste_SetSelection(*document, s.from.first, s.from.second, 0, 0);
    ste_MoveSelectionBy(*document, s.delta, 0, false);
    EXPECT_EQ(selection(), s.expected) << s.from.first << "," << s.from.second << " by " << s.delta;
  }
}

TEST_F(CaretMovesTest, GoingBackIntoAnObjectTakesItWhole) {
  layOut(40, 5);
  insert("abcd", 0);
  SteEmbedData box;
  box.rect = {0, 0, 10, 10};
  const SteEmbedPtr record = ste_NewEmbed(globals, kEmbedRect, &box, 0, 0, 0, 0, false);
  SteStyleRecord style;
  ste_PrepareEmbedStyle(*document, 2, record, 0, 0, 0, style, true);  // with the object's own class query
  document->insertionStyle = ste_FindOrAddStyle(*document, nullptr, kReasonApply, style);
  ste_InsertText(*document, "[]", 2, 2, kInsertRaw, 0, 0);
  ASSERT_EQ(text(), "ab[]cd");

  ste_PlaceCaret(*document, 4);
  ste_MoveSelectionBy(*document, -1, 0, false);
  EXPECT_EQ(selection(), (Span{2, 4}));
  // Plain text is one byte a step.
  ste_PlaceCaret(*document, 6);
  ste_MoveSelectionBy(*document, -1, 0, false);
  EXPECT_EQ(selection(), (Span{5, 6}));
}

TEST_F(CaretMovesTest, ThroughThePointerAMoveIsAShiftClickAtTheNewPlace) {
  layOut(10, 2);  // lines of ten characters, two of them visible
  insert("0123456789abcdefghijABCDEFGHIJ", 0);
  document->hooks.PointToLineHook = &recordHit;
  hits.clear();
  ste_SetSelection(*document, 2, 5, 0, 0);
  ste_MoveSelectionBy(*document, 3, 0, true);
  EXPECT_EQ(selection(), (Span{2, 8}));
  EXPECT_FALSE(document->stateFlags & kStateTracking);  // pressed and released
  // At the new caret's left edge, half a line above its bottom.
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front(), (StePoint{10, 80}));

  ste_PlaceCaret(*document, 5);
  ste_MoveSelectionBy(*document, -2, 0, true);
  EXPECT_EQ(selection(), (Span{3, 5}));

  // Onto the next line, and with the view scrolled by a line.
  ste_PlaceCaret(*document, 8);
  ste_MoveSelectionBy(*document, 6, 0, true);
  EXPECT_EQ(selection(), (Span{8, 14}));
  ste_ScrollToPosition(*document, 0, 20, 0);
  ASSERT_EQ(document->scroll.position.v, 20);
  ste_PlaceCaret(*document, 12);
  hits.clear();
  ste_MoveSelectionBy(*document, 11, 0, true);
  EXPECT_EQ(selection(), (Span{12, 23}));
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front(), (StePoint{50, 30}));  // the third line, in the document
}

}  // namespace
}  // namespace ruvi
