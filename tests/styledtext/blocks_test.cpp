#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "platform/text/text.h"
#include "styledtext/blocks/block_list.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/editing/delete_text.h"
#include "styledtext/formats/file_proc.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/model_fixture.h"
#include "styledtext/native/native_format.h"
#include "styledtext/selection/selection.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {
namespace {

using BlocksTest = ModelTest;

TEST_F(BlocksTest, LongTextIsCutAfterParagraphEndsAndTheViewIsTold) {
  FixedPitchView& fixed = layOut(40, 10);
  std::string line(99, 'x');
  line += '\r';
  std::string all;
  for (int i = 0; i < 100; ++i) all += line;
  insert(all, 0);
  ste_BalanceBlocks(*document);
  ASSERT_GT(document->textBlocks.size(), 2u);
  int64_t at = 0, chars = 0;
  for (const SteTextBlock& block : document->textBlocks) {
    EXPECT_EQ(block.start(), at);
    EXPECT_EQ(block.charStart(), chars);
    EXPECT_LE(block.length(), document->blockSizeLimit);
    if (&block != &document->textBlocks.back()) {
      EXPECT_EQ(block.text.back(), '\r');
    }
    at = block.end();
    chars = block.charEnd();
  }
  EXPECT_EQ(text(), all);
  const auto inserted = std::count_if(fixed.notices.begin(), fixed.notices.end(),
                                      [](const auto& n) { return n.kind == kParagraphInserted; });
  EXPECT_EQ(static_cast<size_t>(inserted), document->textBlocks.size() - 1);

  // Lookups by offset and by character find the block that holds them; the end gives the last block.
  size_t index = 99;
  for (const SteTextBlock& block : document->textBlocks) {
    EXPECT_EQ(&ste_FindBlock(*document, block.start(), &index, false), &block);
    EXPECT_EQ(&ste_FindBlock(*document, block.end() - 1, nullptr, false), &block);
    EXPECT_EQ(&ste_FindBlockByChar(*document, block.charStart(), nullptr, false), &block);
  }
  EXPECT_EQ(&ste_FindBlock(*document, document->textLength, nullptr, false), &document->textBlocks.back());
}

// Balancing after edits visits only the blocks that they touched, and leaves the blocks as a walk over all of them
// does: two documents take the same edits, and one of them is balanced by that walk.
TEST_F(BlocksTest, BalancingEditedBlocksEqualsAWalkOverAll) {
  const SteDocPtr walked = ste_NewDefaultDocument(globals);
  document->blockSizeLimit = walked->blockSizeLimit = 48;
  const auto blocks = [](const SteDocument& edited) {
    std::vector<std::tuple<int64_t, int64_t, int64_t, uint16_t, std::string>> all;
    for (const SteTextBlock& block : edited.textBlocks)
      all.emplace_back(block.start(), block.end(), block.charEnd(), block.flags(), block.text);
    return all;
  };
  std::mt19937 random(3);
  int64_t length = 0;
  for (int step = 0; step < 400; ++step) {
    const auto at = static_cast<int64_t>(random() % (length + 1));
    for (SteDocument* edited : {document.get(), walked.get()}) {
      if (step % 3 == 2 && length > 0) {
        const SteRange range{at, std::min<int64_t>(at + 1 + step % 60, length)};
        ste_DeleteRange(*edited, &range, 0);
      } else {
        const std::string added = std::string(1 + step % 40, 'x') + (step % 4 ? "" : "\r");
        ste_InsertText(*edited, added.data(), std::ssize(added), at, kInsertRaw, 0, 0);
      }
    }
    length = document->textLength;
    ste_BalanceEditedBlocks(*document);
    ste_BalanceBlocks(*walked);
    ASSERT_EQ(blocks(*document), blocks(*walked)) << "step " << step;
  }
  EXPECT_GT(document->textBlocks.size(), 10u);
}

// A table of hundreds of blocks moves whole pages of them at each edit: after every edit, every block starts where
// the one before it ends, in bytes and in characters, and holds the text a plain string model has there. Between
// the edits blocks are cut and merged, a copy of a block is taken, and the table is handed to a sub-reference and
// back.
TEST_F(BlocksTest, EditsInATableOfHundredsOfBlocksKeepEveryOffset) {
  document->blockSizeLimit = 16;
  std::string model;
  for (int i = 0; i < 400; ++i) model += i % 7 ? "ab\xC3\xA9 " : "\r";
  insert(model, 0);
  std::mt19937 random(11);
  for (int step = 0; step < 500; ++step) {
    const auto size = static_cast<int64_t>(model.size());
    int64_t at = static_cast<int64_t>(random() % static_cast<uint64_t>(size + 1));
    while (at < size && txt_IsContinuation(model[static_cast<size_t>(at)])) ++at;
    if (step % 3 == 1 && at < size) {
      int64_t to = std::min<int64_t>(at + 1 + step % 9, size);
      while (to < size && txt_IsContinuation(model[static_cast<size_t>(to)])) ++to;
      const SteRange range{at, to};
      ste_DeleteRange(*document, &range, 0);
      model.erase(static_cast<size_t>(at), static_cast<size_t>(to - at));
    } else {
      const std::string added = step % 4 ? "x\xE6\x97\xA5" : "yz\r";
      insert(added, at);
      model.insert(static_cast<size_t>(at), added);
    }
    if (step % 50 == 0) {
      const SteTextBlock copy = document->textBlocks[document->textBlocks.size() / 2];
      insert("q", 0);
      model.insert(0, "q");
      EXPECT_EQ(copy.start() + 1, document->textBlocks[document->textBlocks.size() / 2].start()) << step;
    }
    ASSERT_GT(document->textBlocks.size(), 100u);
    int64_t bytes = 0, chars = 0;
    for (const SteTextBlock& block : document->textBlocks) {
      ASSERT_EQ(block.start(), bytes) << "step " << step;
      ASSERT_EQ(block.charStart(), chars) << "step " << step;
      ASSERT_EQ(block.text, model.substr(static_cast<size_t>(bytes), block.text.size())) << "step " << step;
      ASSERT_EQ(block.length(), std::ssize(block.text)) << "step " << step;
      ASSERT_EQ(block.charEnd() - block.charStart(), static_cast<int64_t>(txt_CountChars(block.text)));
      bytes = block.end();
      chars = block.charEnd();
    }
    ASSERT_EQ(bytes, std::ssize(model));
  }
  // A sub-reference made and entered takes the table; leaving it hands the table back as it was.
  const SteBlockTable before = document->textBlocks;
  const SteSubRefPtr subRef = ste_NewSubRef(memory);
  ste_EnterSubRef(*document, subRef);
  const std::string inside = model.substr(0, 1500);
  insert(inside, 0);
  insert("x", 0);
  EXPECT_EQ(text(), "x" + inside);
  ste_LeaveSubRef(*document);
  ASSERT_EQ(document->textBlocks.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(document->textBlocks[i].start(), before[i].start());
}

// The paged block table against a plain list of block lengths and flags taking the same steps: blocks going in and
// out anywhere, the blocks after one moved or marked, a block's start set from outside the table, copies and moves.
// The table grows to hundreds of blocks and shrinks back, so that pages are cut, emptied and packed again; after
// every step each block starts where the one before it ends and keeps its own flags, and a lookup of every start
// answers the block that has it.
TEST(BlockTable, AgreesWithAPlainList) {
  SteBlockTable table;
  std::vector<int64_t> lengths;  // each block's length in bytes; a block has as many characters as half its bytes
  std::vector<uint16_t> marks;   // each block's flags
  std::mt19937 random(13);
  const auto made = [](int64_t start, int64_t length, uint16_t flags) {
    SteTextBlock block;
    block.setStart(start);
    block.setEnd(start + length);
    block.setCharStart(start / 2);
    block.setCharEnd((start + length) / 2);
    block.flags() = flags;
    return block;
  };
  const auto startOf = [&](size_t index) {
    int64_t start = 0;
    for (size_t i = 0; i < index; ++i) start += lengths[i];
    return start;
  };
  for (int step = 0; step < 3000; ++step) {
    const size_t at = random() % (lengths.size() + 1);
    const int op = static_cast<int>(random() % 10);
    const bool growing = (step / 1000) % 2 == 0;
    if (op < (growing ? 6 : 3) || lengths.empty()) {
      // A new block cuts the one before it, as a split does: the blocks after it do not move.
      const int64_t length = 2 * static_cast<int64_t>(1 + random() % 20);
      const auto flags = static_cast<uint16_t>(step & 0xfff);
      table.insert(table.begin() + static_cast<ptrdiff_t>(at), made(startOf(at), length, flags));
      lengths.insert(lengths.begin() + static_cast<ptrdiff_t>(at), length);
      marks.insert(marks.begin() + static_cast<ptrdiff_t>(at), flags);
      table.shiftAfter(at, length, length / 2);
    } else if (op < 7 && at < lengths.size()) {
      const size_t to = std::min(lengths.size(), at + 1 + random() % (growing ? 2 : 30));
      int64_t removed = 0;
      for (size_t i = at; i < to; ++i) removed += lengths[i];
      table.erase(table.begin() + static_cast<ptrdiff_t>(at), table.begin() + static_cast<ptrdiff_t>(to));
      lengths.erase(lengths.begin() + static_cast<ptrdiff_t>(at), lengths.begin() + static_cast<ptrdiff_t>(to));
      marks.erase(marks.begin() + static_cast<ptrdiff_t>(at), marks.begin() + static_cast<ptrdiff_t>(to));
      if (at > 0) table.shiftAfter(at - 1, -removed, -removed / 2);
      if (at == 0 && !lengths.empty()) {
        for (SteTextBlock& block : table) {
          block.setStart(block.start() - removed);
          block.setEnd(block.end() - removed);
          block.setCharStart(block.charStart() - removed / 2);
          block.setCharEnd(block.charEnd() - removed / 2);
        }
      }
    } else if (op < 9 && at + 1 < lengths.size()) {
      // A block grows, the start of the one after it set by hand, and the rest moved with the table.
      table[at].setEnd(table[at].end() + 2);
      table[at].setCharEnd(table[at].charEnd() + 1);
      table[at + 1].setStart(table[at + 1].start() + 2);
      table[at + 1].setCharStart(table[at + 1].charStart() + 1);
      table[at + 1].setEnd(table[at + 1].end() + 2);
      table[at + 1].setCharEnd(table[at + 1].charEnd() + 1);
      table.shiftAfter(at + 1, 2, 1);
      lengths[at] += 2;
      // The blocks from there on, across pages, are marked.
      const auto mark = static_cast<uint16_t>(0x1000 << (step % 4));
      const size_t marked = at + random() % 100;
      table.addFlags(at, marked, mark);
      for (size_t i = at; i < std::min(lengths.size(), marked); ++i) marks[i] |= mark;
    } else {
      SteBlockTable copy = table;
      table = std::move(copy);
      EXPECT_TRUE(copy.empty());
    }
    ASSERT_EQ(table.size(), lengths.size()) << step;
    int64_t start = 0;
    for (size_t i = 0; i < lengths.size(); ++i) {
      ASSERT_EQ(table[i].start(), start) << "step " << step << " block " << i;
      ASSERT_EQ(table[i].charStart(), start / 2) << "step " << step << " block " << i;
      ASSERT_EQ(table.lastStartingAt(start, false), i) << "step " << step << " block " << i;
      ASSERT_EQ(table.lastStartingAt(start / 2, true), i) << "step " << step << " block " << i;
      ASSERT_EQ(table.indexOf(table[i]), i);
      ASSERT_EQ(table[i].flags(), marks[i]) << "step " << step << " block " << i;
      ASSERT_EQ(table.endAt(i), start + lengths[i]) << "step " << step << " block " << i;
      start += lengths[i];
    }
    if (!lengths.empty()) {
      EXPECT_EQ(table.lastStartingAt(start + 5, false), lengths.size() - 1);
    }
  }
  EXPECT_EQ(table.indexOf(SteTextBlock{}), table.size());
}

// Blocks put in at the front leave each page after the first with a shift of its own. Erasing whole pages from
// the middle of a table whose last pages were already thinned packs what is left, and every block keeps its offsets.
TEST(BlockTable, PackingAfterWholePagesWentKeepsEveryOffset) {
  SteBlockTable table;
  for (int i = 0; i < 300; ++i) {
    SteTextBlock block;
    block.setEnd(2);
    block.setCharEnd(1);
    table.insert(table.begin(), block);
    table.shiftAfter(0, 2, 1);
  }
  const auto erase = [&](size_t from, size_t to) {
    table.erase(table.begin() + static_cast<ptrdiff_t>(from), table.begin() + static_cast<ptrdiff_t>(to));
    const auto removed = static_cast<int64_t>(to - from);
    table.shiftAfter(from - 1, -2 * removed, -removed);
  };
  erase(table.size() - 40, table.size() - 1);
  erase(table.size() - 60, table.size() - 2);
  erase(1, table.size() - 3);
  ASSERT_EQ(table.size(), 4u);
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].start(), 2 * static_cast<int64_t>(i)) << i;
    EXPECT_EQ(table[i].charStart(), static_cast<int64_t>(i)) << i;
    EXPECT_EQ(table.lastStartingAt(2 * static_cast<int64_t>(i), false), i);
  }
}

TEST_F(BlocksTest, EmptyAndFlaggedBlocksAreMergedAway) {
  FixedPitchView& fixed = layOut(40, 10);
  insert("one\rtwo\r", 0);
  SteTextBlock empty;
  ste_InitBlock(*document, 0, 0, nullptr, empty, false);
  document->textBlocks.insert(document->textBlocks.begin(), empty);
  fixed.notices.clear();
  EXPECT_TRUE(ste_BalanceBlocks(*document));
  ASSERT_EQ(document->textBlocks.size(), 1u);
  EXPECT_EQ(fixed.notices, (std::vector<FixedPitchView::Notice>{{0, kParagraphRemoved}}));
  EXPECT_FALSE(ste_BalanceBlocks(*document));

  // A block marked for merging joins its successor, text and all.
  std::string second = document->textBlocks.front().text.substr(4);
  document->textBlocks.front().text.resize(4);
  document->textBlocks.front().setEnd(4);
  document->textBlocks.front().setCharEnd(4);
  document->textBlocks.front().flags() |= kBlockMergeNext;
  SteTextBlock tail;
  ste_InitBlock(*document, 4, 4, &second, tail, false);
  document->textBlocks.push_back(tail);
  EXPECT_TRUE(ste_BalanceBlocks(*document));
  ASSERT_EQ(document->textBlocks.size(), 1u);
  EXPECT_EQ(document->textBlocks.front().text, "one\rtwo\r");
  EXPECT_EQ(document->textBlocks.front().charEnd(), 8);

  // Deleting all the text of the last block removes that block too, and the view drops its paragraph.
  insert(std::string(3000, 'a') + "\r" + std::string(3000, 'b'), document->textLength);
  ste_BalanceBlocks(*document);
  ASSERT_EQ(document->textBlocks.size(), 2u);
  const int64_t lastStart = document->textBlocks.back().start();
  ste_SetSelection(*document, lastStart, document->textLength, 0, 0);
  fixed.notices.clear();
  ste_DeleteRange(*document, nullptr, 0);
  ste_BalanceBlocks(*document);
  ASSERT_EQ(document->textBlocks.size(), 1u);
  EXPECT_EQ(document->textBlocks.back().end(), document->textLength);
  EXPECT_NE(std::find(fixed.notices.begin(), fixed.notices.end(), FixedPitchView::Notice{1, kParagraphRemoved}),
            fixed.notices.end());
}

TEST_F(BlocksTest, TextLoadedFromTheSourceIsCheckedAndCounted) {
  insert(std::string(3000, 'a') + "\r" + std::string(3000, 'b'), 0);
  ste_BalanceBlocks(*document);
  ASSERT_EQ(document->textBlocks.size(), 2u);
  // Two bytes of the first block that are no UTF-8, as a damaged file holds them.
  document->textBlocks.front().text[10] = '\xC3';
  document->textBlocks.front().text[20] = '\xFF';
  const std::string bytes = ste_NativeBytes(*document);
  SteMemoryReader reader(bytes);
  SteDocPtr copy = ste_NewDefaultDocument(globals);
  int64_t position = 0;
  ASSERT_EQ(ste_ReadNativeDeferred(*copy, position, std::nullopt, reader), 0);
  ASSERT_EQ(copy->textBlocks.size(), 2u);
  copy->textBlocks.front().setCharEnd(copy->textBlocks.front().charEnd() + 7);  // a count the record got wrong
  copy->textBlocks.back().setCharStart(copy->textBlocks.back().charStart() + 7);
  copy->textBlocks.back().setCharEnd(copy->textBlocks.back().charEnd() + 7);
  for (SteTextBlock& block : copy->textBlocks) ste_LoadBlockText(*copy, block);
  const std::string loaded = ste_DocumentText(*copy);
  EXPECT_TRUE(txt_IsValidUtf8(loaded));
  EXPECT_EQ(loaded.size(), 6001u);
  EXPECT_EQ(loaded.substr(9, 3), "a?a");
  EXPECT_EQ(copy->textBlocks.front().charEnd(), 3001);
  EXPECT_EQ(copy->textBlocks.back().charStart(), 3001);
  EXPECT_EQ(copy->textBlocks.back().charEnd(), 6001);
}

TEST_F(BlocksTest, ACutBlockKeepsTheSubReferencesOfTheAnchorsItKeeps) {
  // Three anchors, the last of which has no sub-reference; the cut falls after the first.
  const std::string text = std::string(10, 'a') + "\x07" + std::string(2489, 'b') + "\r" + std::string(500, 'c') +
                           "\x07" + std::string(999, 'd') + "\x07" + std::string(999, 'e');
  document->blockSizeLimit = 100000;
  insert(text, 0);
  const SteSubRefPtr first = ste_NewSubRef(memory), second = ste_NewSubRef(memory);
  document->textBlocks.front().subRefs = {first, second};
  document->blockSizeLimit = 4096;
  ASSERT_TRUE(ste_BalanceBlocks(*document));
  ASSERT_EQ(document->textBlocks.size(), 2u);
  EXPECT_EQ(document->textBlocks[0].end(), 2501);
  EXPECT_EQ(document->textBlocks[0].subRefs, std::vector<SteSubRefPtr>{first});
  EXPECT_EQ(document->textBlocks[1].subRefs, std::vector<SteSubRefPtr>{second});
  EXPECT_EQ(ste_SubRefAt(*document, 10), first);
  EXPECT_EQ(ste_SubRefAt(*document, 3001), second);
}

TEST_F(BlocksTest, MergedBlocksKeepEachSubReferenceWithItsAnchor) {
  insert(
      "a\x07"
      "b\x07\rc\x07",
      0);  // the second anchor has no sub-reference
  const SteSubRefPtr first = ste_NewSubRef(memory), last = ste_NewSubRef(memory);
  std::string tail = document->textBlocks.front().text.substr(5);
  SteTextBlock& head = document->textBlocks.front();
  head.text.resize(5);
  head.setEnd(5);
  head.setCharEnd(5);
  head.subRefs = {first};
  head.flags() |= kBlockMergeNext;
  SteTextBlock second;
  ste_InitBlock(*document, 5, 5, &tail, second, false);
  second.subRefs = {last};
  document->textBlocks.push_back(second);
  ASSERT_TRUE(ste_BalanceBlocks(*document));
  ASSERT_EQ(document->textBlocks.size(), 1u);
  EXPECT_EQ(ste_SubRefAt(*document, 1), first);
  EXPECT_EQ(ste_SubRefAt(*document, 3), nullptr);
  EXPECT_EQ(ste_SubRefAt(*document, 6), last);
}

TEST_F(BlocksTest, OffsetsAndCharacterIndicesConvertBothWays) {
  insert("a\xC3\xA9z\xE2\x82\xAC!", 0);  // a é z € !
  struct Case {
    int64_t byte, character;
  };
  for (const Case c : {Case{1, 1}, Case{3, 2}, Case{4, 3}, Case{7, 4}, Case{8, 5}}) {
    EXPECT_EQ(tmb_ByteToChar(*document, c.byte), c.character) << c.byte;
    EXPECT_EQ(tmb_CharToByte(*document, c.character), c.byte) << c.character;
  }
  for (const int64_t same : {int64_t{0}, int64_t{-1}, kSteTextEnd, kSteEndIndex}) {
    EXPECT_EQ(tmb_ByteToChar(*document, same), same);
    EXPECT_EQ(tmb_CharToByte(*document, same), same);
  }
  EXPECT_EQ(tmb_ByteToChar(*document, -5), 0);
  EXPECT_EQ(ste_CharStart(*document, 2), 1);  // inside é
  EXPECT_EQ(ste_CharStart(*document, 3), 3);
  EXPECT_EQ(ste_CharStart(*document, 6), 4);  // inside €
  EXPECT_EQ(ste_CharStart(*document, 7), 7);

  for (const auto& [given, normal] : {std::pair<int64_t, int64_t>{-7, 0}, {5, 5}, {1000, 8}, {kSteTextEnd, 8}})
    EXPECT_EQ(ste_NormalizeOffset(*document, given), normal) << given;
  ste_SetSelection(*document, 3, 3, 0, 0);
  EXPECT_EQ(ste_NormalizeOffset(*document, -1), 3);
  EXPECT_EQ(ste_GetTextPointer(*document, 4), "\xE2\x82\xAC!");
  EXPECT_TRUE(ste_GetTextPointer(*document, 8).empty());
}

TEST_F(BlocksTest, InvalidatingTellsTheViewOfEveryBlockItTouches) {
  FixedPitchView& fixed = layOut(40, 10);
  insert("first\rsecond\r", 0);
  fixed.notices.clear();
  document->textBlocks.front().flags() = 0;
  ste_InvalidateRange(*document, 0, 0);
  EXPECT_EQ(document->textBlocks.front().flags() & kBlockNew, kBlockNew);
  EXPECT_EQ(fixed.notices, (std::vector<FixedPitchView::Notice>{{0, kParagraphChanged}}));
  EXPECT_TRUE(document->attributes & kDocLayoutChanged);

  fixed.followsBlocks = false;
  fixed.notices.clear();
  ste_InvalidateRange(*document, 0, document->textLength);
  EXPECT_TRUE(fixed.notices.empty());
}

TEST_F(BlocksTest, UniqueIdsCountInTheRootDocument) {
  SteDocPtr nested = ste_NewDefaultDocument(globals);
  nested->parentDocument = document.get();
  EXPECT_EQ(ste_NextUniqueId(*nested), 1);
  EXPECT_EQ(ste_NextUniqueId(*document), 2);
  EXPECT_EQ(ste_NextUniqueId(*nested), 3);
}

}  // namespace
}  // namespace ruvi
