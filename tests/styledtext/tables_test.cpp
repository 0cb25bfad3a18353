/*
 * Lays out small documents and checks what the table, tab and block code makes of them, from
 * finding cells to fitting columns and cutting blocks. A row is one paragraph: tab characters part
 * its cells, and its tab records hold the column widths. Text is therefore inserted first and
 * makeRows called over its offsets afterwards, and later checks in a test rest on the edits before
 * them.
 */
#include <gtest/gtest.h>

#include "styledtext/editing/delete_text.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/model_fixture.h"
#include "styledtext/runs/style_walker.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/selection/selection.h"
#include "styledtext/styles/paragraph_format.h"
#include "styledtext/tables/tables.h"
#include "styledtext/tabs/tab_sets.h"

namespace ruvi {
namespace {

namespace pf = paragraph_field;

class TablesTest : public ModelTest {
 protected:
  // Makes the paragraphs of [from, to) rows of table `id` with `columns` cells of `width`.
  void makeRows(int64_t from, int64_t to, int columns, int64_t width, int64_t id = 7) {
    SteParagraphRecord row;
    row.tableBlock[kTableColumns] = columns;
    row.tableBlock[kTableId] = id;
    row.tabCount = static_cast<int16_t>(columns);
    // In a table row tabPosition holds the column's own width, not a running position, so equal
    // columns all get the same number.
    for (int i = 0; i < columns; ++i) row.tabs[i].tabPosition = width;
    SteParagraphMask mask;
    mask.set(pf::tabCount);
    // The mask names every tab and table word, not just those filled in, so a second call on the
    // same rows also resets what the first left.
    for (int i = 0; i < kMaxTabs; ++i) mask.set(pf::tab(i));
    for (int i = 0; i < kTableBlockWords; ++i) mask.set(pf::tableWord(i));
    const SteRange range{from, to};
    ste_SetParagraphFormat(*document, &range, row, mask, 0);
  }
  int64_t caret() { return document->selectionPoints.front().offset; }
};

TEST_F(TablesTest, CellsAreFoundBetweenSeparators) {
  // Offsets: a 0, tab 1, bb 2 and 3, tab 4, c 5, return 6. A cell's range stops before its
  // separator.
  insert("a\tbb\tc\r", 0);
  makeRows(0, 6, 3, 100);
  EXPECT_EQ(ste_CellIndexAt(*document, 5), 2);
  EXPECT_EQ(ste_CellIndexAt(*document, 2), 1);
  SteRange cell;
  ASSERT_TRUE(ste_CellRange(*document, 5, &cell));
  EXPECT_EQ(cell, (SteRange{5, 6}));
  ASSERT_TRUE(ste_CellRange(*document, 3, &cell));
  EXPECT_EQ(cell, (SteRange{2, 4}));
  int64_t end = 7;
  EXPECT_TRUE(ste_ClipToCell(*document, 2, end));
  EXPECT_EQ(end, 4);

  ste_SetSelection(*document, 3, 3, 0, 0);
  ste_MoveToCell(*document, false);
  // Going forward lands at the start of the next cell; going back, below, lands at the end of the
  // previous one, 4 and not 2.
  EXPECT_EQ(caret(), 5);
  ste_MoveToCell(*document, true);
  EXPECT_EQ(caret(), 4);

  // Cells never answer less than the least width; a paragraph outside a table takes the page's.
  EXPECT_EQ(ste_CellWidth(*document, 0, false), 100);
  makeRows(0, 6, 3, 5);
  EXPECT_EQ(ste_CellWidth(*document, 0, false), kMinCellWidth);
}

TEST_F(TablesTest, TheTableRangeCoversItsRowsAndPastingFillsCells) {
  insert("before\r\t\r\t\rafter", 0);  // rows at 7 and 9
  makeRows(7, 10, 2, 100);
  SteRange table;
  ste_TableRange(*document, 8, table);
  EXPECT_EQ(table, (SteRange{7, 11}));
  ste_TableRange(*document, 2, table);
  EXPECT_EQ(table, (SteRange{0, 0}));

  // A tab in the pasted text moves on to the next cell and a return to the next row, so 3 lands in
  // the second row's first cell and the separators are not doubled.
  EXPECT_TRUE(ste_PasteIntoCells(*document, 7, "1\t2\r3"));
  EXPECT_EQ(text(), "before\r1\t2\r3\t\rafter");

  // A selection across two cells is cut at the cell boundary.
  const SteRange across{7, 10};
  const auto pieces = ste_SplitRangeByCells(*document, &across);
  ASSERT_TRUE(pieces);
  // The separator at 8 belongs to neither piece, so the pieces hold cell text alone.
  EXPECT_EQ(*pieces, (std::vector<SteRange>{{7, 8}, {9, 10}}));
}

TEST_F(TablesTest, TabsAreSetReplacedAndRemoved) {
  insert("one\rtwo\r", 0);
  const SteRange both{0, 6};
  ste_SetTab(*document, &both, {1, 36, 0, 0}, 0);
  ste_SetTab(*document, &both, {1, 72, 0, 0}, 0);
  const SteRange second{5, 5};
  ste_SetTab(*document, &second, {2, 72, 0, 0}, 0);  // centred in the second paragraph only
  std::vector<SteTabUse> tabs;
  std::vector<int64_t> uniform;
  ste_GetTabs(*document, &both, tabs, &uniform, nullptr);
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[0].tab.tabPosition, 36);
  // -1 marks the tab at 36, alike in both paragraphs; 0 marks the one at 72, which is of kind 1 in
  // the first and 2 in the second.
  EXPECT_EQ(uniform, (std::vector<int64_t>{-1, 0}));

  ste_SetTab(*document, &both, {0, 36, 0, 0}, 0);
  EXPECT_EQ(ste_ParagraphFormatAtOffset(*document, 0).tabCount, 1);
  EXPECT_EQ(ste_ParagraphFormatAtOffset(*document, 0).tabs[0].tabPosition, 72);

  // A paragraph that holds 32 tabs takes no more.
  std::vector<SteTabRecord> many;
  for (int i = 1; i <= kMaxTabs + 4; ++i) many.push_back({1, 100 + i, 0, 0});
  ste_SetTabs(*document, &second, many, nullptr, 0);
  EXPECT_EQ(ste_ParagraphFormatAtOffset(*document, 5).tabCount, kMaxTabs);
  // Held by value, so the comparison is with the record as it stood before the call.
  const auto before = ste_ParagraphFormatAtOffset(*document, 5);
  ste_SetTab(*document, &second, {1, 999, 0, 0}, 0);
  EXPECT_EQ(ste_ParagraphFormatAtOffset(*document, 5), before);
}

// Makes each character ten wide whatever its style, counting on from positions[0], which the
// caller must have set; positions needs length + 1 entries.
void measureTen(SteDocument&, SteStyleWalker&, const char*, int64_t length, int64_t, int64_t* positions, uint16_t*) {
  for (int64_t i = 1; i <= length; ++i) positions[i] = positions[0] + 10 * i;
}

TEST_F(TablesTest, AutomaticColumnsFitTheirContent) {
  globals.styleHooks.measure = measureTen;
  insert("ab\tcdef\rx\ty\r", 0);
  makeRows(0, document->textLength, 2, 0);
  const SteRange table{0, document->textLength};
  ste_FitTableColumns(*document, table, false);
  const SteParagraphRecord& row = ste_ParagraphFormatAtOffset(*document, 0);
  EXPECT_EQ(row.tabs[0].tabPosition, 20 + 2);  // the widest text of the column, and two
  EXPECT_EQ(row.tabs[1].tabPosition, 40 + 2);
  // The second row's y measures only 10, yet its column takes the 40 of cdef in the row above.
  EXPECT_EQ(ste_ParagraphFormatAtOffset(*document, 10).tabs[1].tabPosition, 42);

  // Fixed widths are left alone.
  makeRows(0, document->textLength, 2, 0);
  SteParagraphRecord fixed = ste_ParagraphFormatAtOffset(*document, 0);
  fixed.tableBlock[kTableFixedWidths] = 1;
  SteParagraphMask mask;
  // Only this word is masked in, so the zero widths just set stay and show whether fitting touched
  // them.
  mask.set(pf::tableWord(kTableFixedWidths));
  ste_SetParagraphFormat(*document, &table, fixed, mask, 0);
  ste_FitTableColumns(*document, table, false);
  EXPECT_EQ(ste_ParagraphFormatAtOffset(*document, 0).tabs[0].tabPosition, 0);
}

TEST_F(TablesTest, CellPiecesFollowOneAnotherWhenARowFormatStartsInsideItsParagraph) {
  insert("ab cd\tef\rgh", 0);
  makeRows(0, 9, 2, 100);
  // As a damaged file may leave it: the row's format begins at "cd", after the paragraph's start.
  auto& runs = document->paragraphRuns;
  ASSERT_GE(runs.size(), 3u);
  const uint16_t row = runs.front().runIndex;
  // The first run drops to entry 0 and the row's entry begins again at 3, so "ab " lies outside
  // the table while the rest of the same paragraph lies in it.
  runs.front().runIndex = 0;
  runs.insert(runs.begin() + 1, SteRun{3, row, 0});
  ASSERT_TRUE(ste_IsInTable(*document, 3));
  ASSERT_FALSE(ste_IsInTable(*document, 1));
  const SteRange range{1, 7};
  const auto pieces = ste_SplitRangeByCells(*document, &range);
  ASSERT_TRUE(pieces);
  int64_t last = 0;
  for (const SteRange& piece : *pieces) {
    // Pieces may touch, but must not overlap, go backwards or be empty.
    EXPECT_GE(piece.start, last);
    EXPECT_LT(piece.start, piece.end);
    last = piece.end;
  }
  ste_SetSelection(*document, 1, 7, 0, 0);
  ste_DeleteRange(*document, nullptr, 0);
  EXPECT_LT(document->textLength, 11);
}

TEST_F(TablesTest, BlocksAreCutBetweenRowsNeverInsideOne) {
  insert("cell a\tcell b\r", 0);
  makeRows(0, document->textLength, 2, 100);
  std::string rows;
  // A row is 14 characters, so the text comes to 5614, enough for several blocks.
  for (int i = 0; i < 400; ++i) rows += "cell a\tcell b\r";
  insert(rows, 0);
  ASSERT_TRUE(ste_IsInTable(*document, 3000));
  ste_BalanceBlocks(*document);
  ASSERT_GT(document->textBlocks.size(), 1u);
  for (const SteTextBlock& block : document->textBlocks) EXPECT_EQ(block.text.back(), '\r');

  // One row longer than a block may be: its blanks are no place to cut it.
  document = ste_NewDefaultDocument(globals);
  insert("\tx\r", 0);
  makeRows(0, document->textLength, 2, 100);
  std::string row;
  while (row.size() < 9000) row += "word ";
  // It holds no return, so all 9000 characters join the first cell of one paragraph.
  insert(row, 0);
  ASSERT_TRUE(ste_IsInTable(*document, 100));
  ste_BalanceBlocks(*document);
  EXPECT_EQ(document->textBlocks.size(), 1u);
}

TEST_F(TablesTest, AnObjectInACellWidensItsColumn) {
  insert("a\tb\r", 0);
  makeRows(0, document->textLength, 2, 0);
  SteEmbedData box;
  box.rect = {0, 0, 50, 200};
  const SteEmbedPtr object = ste_NewEmbed(globals, kEmbedRect, &box, 0, 0, 0, 77, false);
  SteStyleRecord style;
  ste_PrepareEmbedStyle(*document, 2, object, 0, 0, 0, style, false);
  // Must be set before the insertion, since the two characters take the object from the insertion
  // style.
  document->insertionStyle = ste_FindOrAddStyle(*document, nullptr, kReasonApply, style);
  ste_InsertText(*document, "[]", 2, 2, kInsertRaw, 0, 0);
  ASSERT_EQ(text(), "a\t[]b\r");
  // The object's own width with its pads, never the caller's value it carries.
  EXPECT_EQ(ste_MaxEmbedWidth(*document, {0, document->textLength}, false), 202);
  EXPECT_EQ(ste_ColumnContentWidth(*document, 0, 1), kMinCellWidth + 202);
  EXPECT_EQ(ste_ColumnContentWidth(*document, 0, 0), kMinCellWidth);
}

}  // namespace
}  // namespace ruvi
