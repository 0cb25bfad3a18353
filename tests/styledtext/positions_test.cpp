#include <gtest/gtest.h>

#include "styledtext/engine/globals.h"
#include "styledtext/model_fixture.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/runs/style_walker.h"

namespace ruvi {
namespace {

// Every byte ten units wide, so that positions show what was measured.
void measureTen(SteDocument&, SteStyleWalker&, const char*, int64_t length, int64_t, int64_t* positions,
                uint16_t* types) {
  for (int64_t i = 1; i <= length; ++i) positions[i] = positions[0] + 10 * i;
  if (types)
    for (int64_t i = 0; i < length; ++i) types[i] = 0;
}

class PositionsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    globals.styleHooks.measure = measureTen;
  }
  std::vector<int64_t> positions() {
    SteTextBlock& block = document->textBlocks.front();
    StePositionCacheEntry& entry = ste_GetBlockPositions(*document, block);
    std::vector<int64_t> out = entry.positions;
    ste_ReleasePositions(*document, entry);
    return out;
  }
};

TEST_F(PositionsTest, CachedPositionsFollowInsertionsAndDeletions) {
  insert("abcd", 0);
  EXPECT_EQ(positions(), (std::vector<int64_t>{0, 10, 20, 30, 40}));
  SteTextBlock& block = document->textBlocks.front();
  // Two bytes go in at 2: the cached entry grows in place instead of being measured again.
  block.text.insert(2, "xy");
  block.setEnd(block.end() + 2);
  ste_PositionsInserted(*document, block, 2, 2);
  StePositionCacheEntry* cached = ste_LookupPositions(*document, block, true, false);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->positions, (std::vector<int64_t>{0, 10, 20, 30, 40, 50, 60}));
  ste_ReleasePositions(*document, *cached);

  block.text.erase(1, 3);
  block.setEnd(block.end() - 3);
  ste_PositionsDeleted(*document, block, 1, 3);
  cached = ste_LookupPositions(*document, block, true, false);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->positions, (std::vector<int64_t>{0, 10, 20, 30}));
  ste_ReleasePositions(*document, *cached);

  ste_DropDocumentPositions(*document);
  EXPECT_EQ(ste_LookupPositions(*document, block, true, false), nullptr);
}

// Bytes put between the two bytes of a character split it, so its widths are measured again; put before it, the
// cached widths are patched.
TEST_F(PositionsTest, AnInsertionInsideACharacterDropsTheCachedWidths) {
  const struct {
    int64_t at;
    bool kept;
  } cases[] = {{1, true}, {2, false}, {3, true}};
  for (const auto& c : cases) {
    document = ste_NewDefaultDocument(globals);
    insert("a\xC3\xA9", 0);
    positions();
    SteTextBlock& block = document->textBlocks.front();
    block.text.insert(static_cast<size_t>(c.at), "x");
    block.setEnd(block.end() + 1);
    ste_PositionsInserted(*document, block, c.at, 1);
    StePositionCacheEntry* cached = ste_LookupPositions(*document, block, true, false);
    EXPECT_EQ(cached != nullptr, c.kept) << c.at;
    if (cached) {
      EXPECT_EQ(cached->positions.size(), 5u) << c.at;
      ste_ReleasePositions(*document, *cached);
    }
    ste_DropDocumentPositions(*document);
  }
}

TEST_F(PositionsTest, AnEntryInUseKeepsItsPositions) {
  std::vector<SteDocPtr> documents;
  std::vector<StePositionCacheEntry*> held;
  for (int64_t length = 1; length <= 4; ++length) {
    documents.push_back(ste_NewDefaultDocument(globals));
    const std::string text(static_cast<size_t>(length), 'x');
    ste_InsertText(*documents.back(), text.data(), length, 0, kInsertRaw, 0, 0);
    held.push_back(&ste_GetBlockPositions(*documents.back(), documents.back()->textBlocks.front()));
  }
  for (int64_t i = 0; i < 4; ++i) {
    EXPECT_EQ(held[i]->positions.size(), static_cast<size_t>(i + 2)) << i;
    EXPECT_EQ(held[i]->owner, documents[i]->ownerId) << i;
  }
  // Once one is released, the next request takes it.
  ste_ReleasePositions(*documents[1], *held[1]);
  SteDocPtr fifth = ste_NewDefaultDocument(globals);
  ste_InsertText(*fifth, "yy", 2, 0, kInsertRaw, 0, 0);
  EXPECT_EQ(&ste_GetBlockPositions(*fifth, fifth->textBlocks.front()), held[1]);
  EXPECT_EQ(held[0]->positions.size(), 2u);
}

TEST_F(PositionsTest, LinesBreakAfterBlanksAndKeepAWholeCharacter) {
  insert("hello world again", 0);
  SteStyleWalker walker;
  // Inside "world" the line ends after the last character before the blanks.
  int64_t end = 9;
  ste_FindLineBreak(*document, walker, 0, end, false);
  EXPECT_EQ(end, 5);
  end = 14;
  ste_FindLineBreak(*document, walker, 6, end, false);
  EXPECT_EQ(end, 11);
  // Punctuation may end a line; a letter may not.
  document = ste_NewDefaultDocument(globals);
  insert("well,done", 0);
  end = 7;
  ste_FindLineBreak(*document, walker, 0, end, false);
  EXPECT_EQ(end, 5);

  // A line without a break opportunity still takes its first whole character.
  document = ste_NewDefaultDocument(globals);
  insert("\xE2\x82\xAC\xE2\x82\xAC", 0);
  end = 2;
  ste_FindLineBreak(*document, walker, 0, end, false);
  EXPECT_EQ(end, 3);
}

// The blanks that end a display line take no width when a line follows in the block, and keep theirs on its last.
TEST_F(PositionsTest, TrailingBlanksOfALineTakeNoWidthUnlessItEndsTheBlock) {
  insert("abc   \nnext", 0);
  SteTextBlock& block = document->textBlocks.front();
  SteLineRecord line, after, terminator;
  line.lineFlags = kLineFirst | kLineLast | kLineTrimBlanks;
  after.offset = 7;
  after.lineFlags = kLineFirst | kLineLast;
  terminator.offset = 11;
  terminator.lineFlags = kLineTerminator;
  const struct {
    std::vector<SteLineRecord> lines;
    std::vector<int64_t> positions;
  } cases[] = {
      {{line, after, terminator}, {0, 10, 20, 30, 30, 30, 30}},
      {{line, terminator}, {0, 10, 20, 30, 40, 50, 60}},
  };
  for (const auto& c : cases) {
    block.lines = c.lines;
    EXPECT_EQ(ste_GetLinePositions(*document, block, block.lines.front(), 6), c.positions) << c.lines.size();
  }
}

TEST_F(PositionsTest, InvalidatedLinesRebuildFromTheDisplayLineOfTheChange) {
  insert("first line second line", 0);
  SteTextBlock& block = document->textBlocks.front();
  SteLineRecord one, two, terminator;
  one.offset = 0;
  one.lineFlags = kLineFirst | kLineLast | kLineValid;
  two.offset = 11;
  two.lineFlags = kLineFirst | kLineLast | kLineValid;
  terminator.offset = 22;
  terminator.lineFlags = kLineTerminator;
  block.lines = {one, two, terminator};
  block.flags() = kBlockPartialRebuild;
  EXPECT_EQ(ste_InvalidateLines(*document, block, 14, 1), 11);
  EXPECT_TRUE(block.lines[0].lineFlags & kLineValid);
  EXPECT_FALSE(block.lines[1].lineFlags & kLineValid);
  // Without a partial rebuild the whole block is laid out again.
  block.flags() = 0;
  EXPECT_EQ(ste_InvalidateLines(*document, block, 14, 1), 0);
}

}  // namespace
}  // namespace ruvi
