#include "engine_fixture.h"
#include "styledtext/hooks/document_hooks.h"
#include "styledtext/hooks/text_hooks.h"
#include "styledtext/links/links.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/runs/style_walker.h"
#include "styledtext/runs/text_bounds.h"
#include "styledtext/selection/selection.h"

namespace ruvi {
namespace {

using RunsTest = EngineTest;
using Bounds = std::pair<int64_t, int64_t>;

TEST(RunLookup, AnswersTheLastOfRunsThatStartTogether) {
  const std::vector<SteRun> runs = {{0, 0}, {5, 1}, {5, 2}, {9, 3}, {12, 0}};
  struct Case {
    int64_t offset;
    size_t run;
  };
  for (const auto& [offset, run] : std::vector<Case>{{0, 0}, {4, 0}, {5, 2}, {8, 2}, {9, 3}, {11, 3}}) {
    EXPECT_EQ(ste_FindRunAtOffset(runs, offset), run) << offset;
  }
  EXPECT_EQ(ste_FindRunAtOffset({{0, 0}, {2, 0}}, 1), 0u);
  EXPECT_EQ(ste_FindRunAtOffset({{0, 0}, {0, 1}, {4, 0}}, 0), 0u);
}

// A run that names no entry, as a damaged file may leave one, reads as the first entry of its table.
TEST_F(RunsTest, ARunNamingNoEntryReadsAsTheFirst) {
  insert("abc", 0);
  document->styleRuns[0].runIndex = 9;
  document->paragraphRuns[0].runIndex = 9;
  EXPECT_EQ(&ste_StyleAtOffset(*document, 1), &document->styleTable[0]);
  EXPECT_EQ(&ste_ParagraphFormatAtOffset(*document, 1), &document->paragraphTable[0]);
  document->styleRuns[0].runIndex = 0;
  document->paragraphRuns[0].runIndex = 0;
}

TEST_F(RunsTest, EqualNeighboursMergeAndUnusedStylesGo) {
  insert("abcdefghij", 0);
  setAttribute(2, 4, kAttrBold, 1);
  setAttribute(6, 8, kAttrItalic, 1);
  ASSERT_EQ(document->styleTable.size(), 3u);
  setAttribute(2, 4, kAttrBold, 0);
  // The bold entry is gone and the italic one moved down to take its place.
  EXPECT_EQ(document->styleTable.size(), 2u);
  EXPECT_EQ(document->styleRuns.size(), 4u);
  EXPECT_EQ(attributeAt(kAttrItalic), (std::vector<int16_t>{0, 0, 0, 0, 0, 0, 1, 1, 0, 0}));
  expectConsistent(*document);

  // Adding an equal style makes no entry.
  SteStyleRecord copy = document->styleTable[1];
  EXPECT_EQ(ste_FindOrAddStyle(*document, nullptr, kReasonApply, copy), 1);
  EXPECT_EQ(document->styleTable.size(), 2u);
}

TEST_F(RunsTest, RangeListsAreOrderedAndDisjoint) {
  insert(std::string(50, 'x'), 0);
  SteRange pair{20, 5};
  EXPECT_EQ(ste_BuildRangeList(*document, &pair, false, false), (std::vector<SteRange>{{5, 20}}));
  document->selectionPoints = {{}, {}, {}, {}};
  document->selectionPoints[0].offset = 30;
  document->selectionPoints[1].offset = 40;
  document->selectionPoints[2].offset = 35;
  document->selectionPoints[3].offset = 10;
  document->selectionPairCount = 2;
  EXPECT_EQ(ste_BuildRangeList(*document, nullptr, false, false), (std::vector<SteRange>{{10, 35}, {35, 40}}));
}

TEST_F(RunsTest, TableEntriesAreNormalisedAsTheyGoIn) {
  SteStyleRecord style = document->styleTable[0];
  style.attributes[kAttrSmallCaps] = -1;
  ste_AddSmallCapsCompanion(*document, style);
  EXPECT_EQ(document->styleTable[static_cast<size_t>(style.smallCapsStyle)].pointSize, 9 << 16);
  style.attributes[kAttrSmallCaps] = 50;
  ste_AddSmallCapsCompanion(*document, style);
  EXPECT_EQ(document->styleTable[static_cast<size_t>(style.smallCapsStyle)].pointSize, 6 << 16);

  SteParagraphRecord format = document->paragraphTable[0];
  // A first line may start left of the margin; the margins themselves are never negative.
  format.leftIndent = -10;
  format.firstIndent = -30;
  const uint16_t index = ste_AddParagraphFormat(*document, kReasonApply, nullptr, format);
  EXPECT_EQ(document->paragraphTable[index].leftIndent, 0);
  EXPECT_EQ(document->paragraphTable[index].firstIndent, -30);
}

TEST_F(RunsTest, CharacterClasses) {
  insert("a b\x7F\r", 0);
  struct Case {
    int64_t offset;
    uint64_t mask, answer;
  };
  for (const auto& [offset, mask, answer] : std::vector<Case>{
           {0, 0x1, 0}, {1, 0x1, 1}, {4, 0x1, 1}, {3, 0xFF, 0x80}, {4, 0x100, 0x100}, {1, 0x4, 0x4}, {0, 0x36, 0x30}}) {
    EXPECT_EQ(ste_GetCharClass(*document, offset, mask), answer) << offset << " " << mask;
  }
  // A change of font face ends a word.
  SteFontRecord font = document->fontTable[0];
  ste_SetFontNameText(font.name, "Other");
  font.defaultFace = 3;
  SteStyleRecord style = document->styleTable[0];
  style.fontIndex = static_cast<int16_t>(ste_FindOrAddFont(*document, font));
  const uint16_t other = ste_FindOrAddStyle(*document, nullptr, kReasonApply, style);
  SteRunChange change;
  change.document = document.get();
  ste_ApplyOverRuns(
      *document, document->styleRuns, change, [other](SteRunChange&, const SteRun&) { return other; }, 1, 5);
  EXPECT_EQ(ste_GetCharClass(*document, 0, 0x36), 0x36u);
}

TEST_F(RunsTest, WordAndParagraphBounds) {
  insert("one two\rthree\rfour", 0);
  int64_t start = 0;
  int64_t end = 0;
  ste_FindWord(*document, 5, start, end, false, false);
  EXPECT_EQ(Bounds(start, end), Bounds(4, 7));
  ste_FindWord(*document, 1, start, end, false, true);
  EXPECT_EQ(Bounds(start, end), Bounds(0, 4));
  ste_GetParagraphBounds(*document, 10, &start, &end);
  EXPECT_EQ(Bounds(start, end), Bounds(8, 14));

  // A break in hidden text ends no paragraph.
  setAttribute(13, 14, kAttrHidden, 1);
  ste_GetParagraphBounds(*document, 10, &start, &end);
  EXPECT_EQ(Bounds(start, end), Bounds(8, 18));
}

TEST_F(RunsTest, TabPositions) {
  SteStyleWalker walker;
  ste_OpenWalker(*document, 0, walker, true);
  int64_t index = 0;
  EXPECT_EQ(ste_DefaultTabPosition(*document, walker, 0, 0, 1000, "", 0, nullptr, index), 24);
  EXPECT_EQ(ste_DefaultTabPosition(*document, walker, 24, 0, 1000, "", 0, nullptr, index), 48);

  SteParagraphRecord format = document->paragraphTable[0];
  format.tabCount = 1;
  format.tabs[0] = {3, 200, 0, 0};
  walker.curParagraph = &format;
  const int64_t positions[] = {0, 10, 20, 30, 40, 50};
  EXPECT_EQ(ste_DefaultTabPosition(*document, walker, 0, 0, 1000, "hello\t", 6, positions, index), 150);
  EXPECT_EQ(index, 0x8000);
  EXPECT_EQ(ste_DefaultTabPosition(*document, walker, 170, 0, 1000, "hello\t", 6, positions, index), 170);
}

// A move reports a change only when the style, a hyperlink or the highlight it stands in may differ.
TEST_F(RunsTest, WalkerReportsChangesAtRunsLinksAndTheHighlight) {
  insert("abcdefghij", 0);
  setAttribute(2, 4, kAttrBold, 1);
  SteStyleWalker walker;
  ste_OpenWalker(*document, 0, walker, true);
  EXPECT_EQ(ste_MoveWalker(walker, 1), 0);  // inside the first run
  EXPECT_EQ(ste_MoveWalker(walker, 1), 1);  // onto the bold run
  EXPECT_EQ(ste_MoveWalker(walker, 1), 0);
  EXPECT_EQ(ste_MoveWalker(walker, -2), 1);  // back before its start
  EXPECT_EQ(walker.curStyle->attributes[kAttrBold], 0);
  ste_CloseWalker(*document, true);

  SteLinkRecord link;
  link.text = "x";
  const SteRange linked{6, 8};
  ste_AddLink(*document, SteLinkList::Sources, &linked, link, std::nullopt, false);
  ste_OpenWalker(*document, 4, walker, false);
  EXPECT_EQ(ste_MoveWalker(walker, 2), 1);  // onto the link's start
  EXPECT_EQ(ste_MoveWalker(walker, 1), 0);  // inside it
  EXPECT_EQ(ste_MoveWalker(walker, 1), 1);  // out of it
  ste_CloseWalker(*document, false);

  // The piece under the walker is highlighted as far as the selection and its run reach.
  ste_SetSelection(*document, 3, 9, 0, 0);
  ste_OpenWalker(*document, 0, walker, false);
  EXPECT_FALSE(walker.highlighted);
  ste_SetWalkerOffset(walker, 2);
  EXPECT_TRUE(walker.highlighted);
  EXPECT_EQ(walker.highlightRange, (SteRange{3, 4}));
  EXPECT_EQ(walker.highlightColor, ste_HighlightColor());
  ste_CloseWalker(*document, false);
}

}  // namespace
}  // namespace ruvi
