/*
 * Runs copies, cuts, pastes and undos on small documents whose byte offsets can be counted by
 * hand. A copy is a document of its own, taken from a range or from the selection, and it is
 * usually pasted into a fresh target whose text, styles, indents, links or nested text are then
 * compared. An undo record has to be prepared before the edit it covers, while the old text and
 * formats are still there to save, and is performed after it. Offsets count bytes of UTF-8, so an
 * accented letter takes two places in the lists of attributes and indents.
 */
#include "engine_fixture.h"
#include "styledtext/clipboard/range_copy.h"
#include "styledtext/editing/caret_moves.h"
#include "styledtext/editing/delete_text.h"
#include "styledtext/memory/mem_ref.h"
#include "styledtext/selection/selection.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/undo/undo_record.h"

namespace ruvi {
namespace {

// Both suite names below are aliases of this one fixture, so either kind of test can build the
// nested text.
class EditingTest : public EngineTest {
 protected:
  // "ab", an anchor and "cd", where the anchor holds the nested text "inner".
  SteSubRefPtr insertNestedText() {
    // The literal is split because a hex escape takes all the hex digits that follow it: written
    // in one piece, the c and d would become part of the escape.
    insert(
        "ab\x07"
        "cd",
        0);
    SteSubRefPtr nested = ste_NewSubRef(memory);
    // The list pairs with the anchors of the block in order, so its one entry belongs to the one
    // anchor. Entering then makes the nested text the document's current text, which is why the
    // next insert goes to offset 0 of an empty text; without the leave, callers would go on
    // working inside it.
    document->textBlocks.front().subRefs = {nested};
    ste_EnterSubRef(*document, nested);
    insert("inner", 0);
    ste_LeaveSubRef(*document);
    return nested;
  }
};
using ClipboardTest = EditingTest;
using UndoTest = EditingTest;

// The range 7 to 9 lies wholly inside the bold word at 6 to 10, so the style has to be found from
// a run that starts before the range.
TEST_F(ClipboardTest, CopyKeepsStylesAndPasteKeepsWhatFollows) {
  insert("plain BOLD plain", 0);
  setAttribute(6, 10, kAttrBold, 1);
  const SteRange inside{7, 9};
  const SteDocPtr copy = ste_CopyRange(*document, &inside);
  ASSERT_TRUE(copy);
  EXPECT_EQ(text(copy.get()), "OL");
  EXPECT_EQ(copy->styleRuns.size(), 2u);
  EXPECT_EQ(attributeAt(kAttrBold, copy.get()), (std::vector<int16_t>{1, 1}));
  expectConsistent(*copy);

  const SteDocPtr target = newDocument();
  insert("xxyy", 0, target.get());
  setAttribute(2, 4, kAttrItalic, 1, target.get());
  // Offset 2 is just where the target's italic starts. The pasted letters must not pick it up, and
  // the italic must move on by two bytes, from 2..4 to 4..6.
  ste_PasteDocument(*target, *copy, 2, false, 0, false);
  EXPECT_EQ(text(target.get()), "xxOLyy");
  EXPECT_EQ(attributeAt(kAttrBold, target.get()), (std::vector<int16_t>{0, 0, 1, 1, 0, 0}));
  EXPECT_EQ(attributeAt(kAttrItalic, target.get()), (std::vector<int16_t>{0, 0, 0, 0, 1, 1}));
  expectConsistent(*target);

  // Text only: the target's formatting, no runs of the copy.
  ste_PasteDocument(*target, *copy, 0, true, 0, false);
  EXPECT_EQ(text(target.get()), "OLxxOLyy");
  EXPECT_EQ(attributeAt(kAttrBold, target.get())[0], 0);
  expectConsistent(*target);
}

// The three cases put the offset after, before and inside the selection. In bytes the text is h 0,
// é 1-2, llo 3-5, space 6, w 7, ö 8-9, rld 10-12. Removing 0..7 turns offset 10 into 3, right
// after the ö; removing 7..10 leaves offset 3 alone; removing 4..8 around offset 6 brings it down
// to 4, where the gap closed.
TEST_F(ClipboardTest, PasteAtAnOffsetPastASelectionLandsWhereTheOffsetWas) {
  insert("X", 0);
  const SteRange all{0, 1};
  const SteDocPtr copy = ste_CopyRange(*document, &all);
  ASSERT_TRUE(copy);
  struct Case {
    int64_t start, end, offset;
    const char* expected;
  };
  // "h\u00e9llo w\u00f6rld": the selection goes first, and the offset still names the place it named.
  for (const Case& c :
       {Case{0, 7, 10, "w\u00f6Xrld"}, Case{7, 10, 3, "h\u00e9Xllo rld"}, Case{4, 8, 6, "h\u00e9lX\u00f6rld"}}) {
    const SteDocPtr target = newDocument();
    insert("h\u00e9llo w\u00f6rld", 0, target.get());
    ste_SetSelection(*target, c.start, c.end, 0, 0);
    ste_PasteDocument(*target, *copy, c.offset, true, 0, false);
    EXPECT_EQ(text(target.get()), c.expected) << c.offset;
    expectConsistent(*target);
  }
}

TEST_F(ClipboardTest, SeveralRangesKeepTheirDistances) {
  insert("0123456789", 0);
  // Points count in pairs, a start and an end, so these four select 1..3 and 6..8. They are
  // written straight into the document, and the pair count has to be set along with them.
  document->selectionPoints = {{}, {}, {}, {}};
  document->selectionPoints[0].offset = 1;
  document->selectionPoints[1].offset = 3;
  document->selectionPoints[2].offset = 6;
  document->selectionPoints[3].offset = 8;
  document->selectionPairCount = 2;
  const SteDocPtr copy = ste_CopyRange(*document, nullptr);
  ASSERT_TRUE(copy);
  EXPECT_EQ(text(copy.get()), "1267");
  // The ranges are kept relative to the start of the first one: 6..8 less 1 gives 5..7. The copied
  // text itself is run together without the gap.
  EXPECT_EQ(copy->copiedRanges, (std::vector<SteRange>{{0, 2}, {5, 7}}));

  const SteDocPtr target = newDocument();
  insert("abcdefghij", 0, target.get());
  ste_PasteDocument(*target, *copy, 2, false, 0, false);
  // The second piece goes at 2 + 5, not right after the first.
  EXPECT_EQ(text(target.get()), "ab12cde67fghij");
  expectConsistent(*target);
}

TEST_F(ClipboardTest, TextBytesAndCuts) {
  insert("hello world", 0);
  // Zeroed and larger than the word, so the string comparison below finds an end whether or not
  // the copy writes one.
  char buffer[16] = {};
  ste_PlaceCaret(*document, 3);
  // Without a range the selection is copied, and a caret selects nothing, so no bytes are written.
  EXPECT_EQ(ste_CopyTextToBuffer(*document, nullptr, buffer), 0);
  const SteRange word{6, 11};
  EXPECT_EQ(ste_CopyTextToBuffer(*document, &word, buffer), 5);
  EXPECT_STREQ(buffer, "world");
  const SteMemRef bytes = ste_CopyTextBytes(*document, &word);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(ste_GetMemRefCount(bytes), 5);
  // The bytes belong to the caller, who has to dispose of them.
  ste_DisposeMemRef(bytes);

  // A cut is a copy and a deletion, yet it counts as one change.
  const int64_t changes = document->changeCount;
  const SteDocPtr cut = ste_CutRange(*document, &word, 0);
  EXPECT_EQ(text(cut.get()), "world");
  EXPECT_EQ(text(), "hello ");
  EXPECT_EQ(document->changeCount, changes + 1);
}

// Whether or not the host tells each keystroke's length, the record ends after whole characters.
TEST_F(UndoTest, TypingContinuesOneRecordAndUndoesWhole) {
  for (const bool lengthGiven : {true, false}) {
    document = newDocument();
    insert("ab", 0);
    // The first key replaces the selected a, so the record must hold the old text as well as the
    // extent of the new.
    ste_SetSelection(*document, 0, 1, 0, 0);
    SteUndoPtr record;
    for (const std::string key : {"x", "é", "z", "日"}) {
      SteUndoArgument argument;
      // The last record goes in and the continued one comes back, so the result must be stored
      // again for the next key. On the first turn it is null, which starts a new record.
      argument.typing = std::move(record);
      if (lengthGiven) argument.typedLength = static_cast<int64_t>(key.size());
      record = ste_PrepareUndo(*document, kUndoTyping, std::move(argument));
      type(key);
    }
    ASSERT_EQ(text(), "xéz日b");
    EXPECT_EQ(record->undoStart, 0);
    if (lengthGiven) {
      // Four keys of 1, 2, 1 and 3 bytes end at 7. When no length is given, the end is judged by
      // the outcome of the undo alone.
      EXPECT_EQ(record->undoEnd, 7);
    }
    const int64_t changes = document->changeCount;
    // Passing true asks for a record that redoes what is undone here. The change count goes back
    // by one for the whole run of typing, and the redo brings it up again.
    SteUndoPtr redo = ste_PerformUndo(*document, *record, true, 0, false);
    EXPECT_EQ(text(), "ab") << lengthGiven;
    EXPECT_EQ(document->changeCount, changes - 1);
    ASSERT_TRUE(redo);
    ste_PerformUndo(*document, *redo, false, 0, false);
    EXPECT_EQ(text(), "xéz日b") << lengthGiven;
    EXPECT_EQ(document->changeCount, changes);
    expectConsistent(*document);
  }
}

// A deletion that joins two paragraphs gives the joined one the first's format; undoing it gives the second its
// own back, whether the deletion took the break alone or text on both sides of it, by a cut or by a key.
TEST_F(UndoTest, UndoingAJoinGivesTheSecondParagraphItsFormat) {
  // In bytes the paragraphs are 0..4, 4..9 and 9..11, with the first break at 3. The range 3..4
  // takes the break alone; 1..6 also takes two letters on either side of it.
  struct Case {
    SteRange joined;
    int16_t verb;
  };
  for (const auto& [joined, verb] : std::vector<Case>{
           {{3, 4}, kUndoCut}, {{1, 6}, kUndoCut}, {{3, 4}, kUndoBackspace}, {{3, 4}, kUndoForwardDelete}}) {
    document = newDocument();
    insert("abc\rdefg\rhi", 0);
    setParagraphIndent(0, 4, 30);
    setParagraphIndent(4, 9, 10);
    setParagraphIndent(9, 11, 20);
    SteUndoPtr undo;
    if (verb == kUndoCut) {
      SteUndoArgument argument;
      argument.range = &joined;
      undo = ste_PrepareUndo(*document, kUndoCut, std::move(argument));
      ste_DeleteRange(*document, &joined, 0);
    } else {
      // For the keys no range is given, so the caret must stand in place before the record is
      // prepared: at 4 a backspace takes the break at 3, and at 3 a forward delete takes the same
      // byte.
      ste_PlaceCaret(*document, verb == kUndoBackspace ? joined.end : joined.start);
      undo = ste_PrepareUndo(*document, verb, {});
      type(verb == kUndoBackspace ? "\x08" : "\x7F");
    }
    EXPECT_EQ(indentAt(1), 30);
    ste_PerformUndo(*document, *undo, false, 0, false);
    EXPECT_EQ(text(), "abc\rdefg\rhi");
    std::vector<int64_t> indents;
    for (int64_t i = 0; i < document->textLength; ++i) indents.push_back(indentAt(i));
    EXPECT_EQ(indents, (std::vector<int64_t>{30, 30, 30, 30, 10, 10, 10, 10, 10, 20, 20})) << joined.start << verb;
    expectConsistent(*document);
  }
}

TEST_F(UndoTest, BackspacesComeBackInTheirOwnStyles) {
  insert("abé", 0);
  setAttribute(1, 2, kAttrBold, 1);
  ste_PlaceCaret(*document, 4);
  SteUndoPtr record;
  for (int i = 0; i < 2; ++i) {
    SteUndoArgument argument;
    argument.typing = std::move(record);
    record = ste_PrepareUndo(*document, kUndoBackspace, std::move(argument));
    type("\x08");
  }
  ASSERT_EQ(text(), "a");
  // Two bytes of é and one of b, gathered over two keystrokes.
  EXPECT_EQ(record->typedBytes.size(), 3u);
  ste_PerformUndo(*document, *record, false, 0, false);
  EXPECT_EQ(text(), "abé");
  EXPECT_EQ(attributeAt(kAttrBold), (std::vector<int16_t>{0, 1, 0, 0}));
  expectConsistent(*document);

  // Nothing to remove before offset 0: the given record comes back as it was.
  ste_PlaceCaret(*document, 0);
  SteUndoArgument argument;
  // Taken before the move empties the record variable, so that the returned pointer can be
  // compared with it.
  SteUndoRecord* const given = record.get();
  argument.typing = std::move(record);
  EXPECT_EQ(ste_PrepareUndo(*document, kUndoBackspace, std::move(argument)).get(), given);
}

// Kept outside the test because the hook that counts here is a lambda without captures.
int savedFormatsTold = 0;

TEST_F(UndoTest, EachParagraphFormatABackspaceSavesIsToldItEnteredTheRecord) {
  insert("ab\rcd", 0);
  setParagraphIndent(3, 5, 20);
  static SteParagraphHooks hooks;  // outlives the document, which keeps pointing at it
  // Starts from the standard hooks, so that slot4 is the one entry that differs.
  hooks = globals.paragraphHooks;
  hooks.slot4 = [](SteDocument&) { ++savedFormatsTold; };
  // The formats already in the table point at their earlier hooks, and are switched one by one.
  for (SteParagraphRecord& format : document->paragraphTable) format.paraHooks = &hooks;
  savedFormatsTold = 0;
  ste_PlaceCaret(*document, 5);
  SteUndoPtr record;
  // The four keys take d, c, the break and b, so the run crosses from the second paragraph into
  // the first.
  for (int i = 0; i < 4; ++i) {
    SteUndoArgument argument;
    argument.typing = std::move(record);
    record = ste_PrepareUndo(*document, kUndoBackspace, std::move(argument));
    type("\x08");
  }
  ASSERT_EQ(text(), "a");
  // The second paragraph's format and the first's, each saved once.
  EXPECT_EQ(record->typedParagraphs.size(), 2u);
  EXPECT_EQ(savedFormatsTold, 2);
  ste_PerformUndo(*document, *record, false, 0, false);
  EXPECT_EQ(text(), "ab\rcd");
  EXPECT_EQ(indentAt(4), 20);
  EXPECT_EQ(indentAt(1), 0);
}

TEST_F(UndoTest, FormatRecordsRestoreOrKeep) {
  insert("styled", 0);
  SteUndoPtr record = ste_PrepareUndo(*document, kUndoFormat, {});
  setAttribute(0, 3, kAttrBold, 1);
  // With true as the last argument the new formatting stays. The same record is then performed
  // again with false, so the first call must leave it able to restore the old style.
  ste_PerformUndo(*document, *record, false, 0, true);
  EXPECT_EQ(attributeAt(kAttrBold)[0], 1);
  ste_PerformUndo(*document, *record, false, 0, false);
  EXPECT_EQ(attributeAt(kAttrBold), std::vector<int16_t>(6, 0));
  expectConsistent(*document);
}

}  // namespace
}  // namespace ruvi

#include "styledtext/styles/named_styles.h"

namespace ruvi {
namespace {

TEST_F(ClipboardTest, CopiesCarryTheirNamedStyleDefinitions) {
  insert("heading text", 0);
  SteStyleRecord look = document->styleTable[0];
  look.attributes[kAttrBold] = 1;
  const int64_t index = ste_AddNamedStyle(*document, "Heading", &look, nullptr, nullptr);
  ASSERT_GT(index, 0);
  const SteRange all{0, 7};
  ste_ApplyNamedStyle(*document, &all, "Heading", 0);
  ASSERT_LT(ste_StyleAtOffset(*document, 0).styleId, 0);

  const SteDocPtr copy = ste_CopyRange(*document, &all);
  ASSERT_TRUE(copy);
  const SteStyleRecord& copied = ste_StyleAtOffset(*copy, 0);
  EXPECT_EQ(copied.attributes[kAttrBold], 1);
  // Text in a named style carries the negated id of its definition: an id of -3 in the text is
  // looked up as 3 below.
  ASSERT_LT(copied.styleId, 0);
  // The copy holds a definition for the id its text names.
  const SteStyleRecord* definition = ste_FindStyleById(*copy, -copied.styleId, nullptr);
  ASSERT_NE(definition, nullptr);
  EXPECT_TRUE(definition->isDefinition());
  EXPECT_EQ(definition->attributes[kAttrBold], 1);
}

}  // namespace
}  // namespace ruvi

#include "styledtext/links/links.h"

namespace ruvi {
namespace {

// The source links of a document as {start, end} pairs, the end record left out.
std::vector<SteRange> sourceLinks(SteDocument& document) {
  std::vector<SteRange> links;
  const auto& list = document.linkSources;
  // Comparing i + 1 with the size keeps an empty list from wrapping around, as size() - 1 would.
  for (size_t i = 0; i + 1 < list.size(); ++i) links.push_back({list[i].start, list[i].end});
  return links;
}

TEST_F(ClipboardTest, LinksMoveWithTheTextAndTravelInCopies) {
  insert("see the manual here", 0);
  SteLinkRecord link;
  link.text = "manual.html";
  const SteRange words{8, 14};
  ste_AddLink(*document, SteLinkList::Sources, &words, link, std::nullopt, false);
  ASSERT_EQ(sourceLinks(*document), (std::vector<SteRange>{{8, 14}}));

  insert("<<", 0);   // before the link: it moves
  insert("++", 12);  // inside it: it grows
  EXPECT_EQ(sourceLinks(*document), (std::vector<SteRange>{{10, 18}}));
  // One byte goes before the link and two go inside it: the start moves from 10 to 9, and the end
  // from 18 to 15.
  const SteRange cut{9, 12};
  ste_DeleteRange(*document, &cut, 0);
  EXPECT_EQ(sourceLinks(*document), (std::vector<SteRange>{{9, 15}}));
  // The end record must follow each change of length, here to two past the end of the text.
  EXPECT_EQ(document->linkSources.back().start, document->textLength + 2);

  const SteRange all{0, document->textLength};
  const SteDocPtr copy = ste_CopyRange(*document, &all);
  const SteDocPtr target = newDocument();
  insert("0123", 0, target.get());
  ste_PasteDocument(*target, *copy, 2, false, 0, false);
  // The link at 9..15 in the copy moves by the paste offset of 2.
  ASSERT_EQ(sourceLinks(*target), (std::vector<SteRange>{{11, 17}}));
  EXPECT_EQ(target->linkSources[0].text, "manual.html");
  EXPECT_EQ(target->linkSources.back().start, target->textLength + 2);
}

TEST_F(ClipboardTest, NestedTextTravelsWithItsAnchor) {
  const SteSubRefPtr nested = insertNestedText();

  const SteRange piece{1, 4};
  const SteDocPtr copy = ste_CopyRange(*document, &piece);
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->textBlocks.front().subRefs.size(), 1u);
  const SteDocPtr target = newDocument();
  insert("xy", 0, target.get());
  ste_PasteDocument(*target, *copy, 1, false, 0, false);
  EXPECT_EQ(text(target.get()),
            "xb\x07"
            "cy");
  ASSERT_EQ(target->textBlocks.front().subRefs.size(), 1u);
  SteSubRefPtr pasted = target->textBlocks.front().subRefs.front();
  // The target gets a sub-reference of its own rather than sharing the source's, yet with the same
  // nested text.
  EXPECT_NE(pasted, nested);
  ste_EnterSubRef(*target, pasted);
  EXPECT_EQ(text(target.get()), "inner");
  ste_LeaveSubRef(*target);
}

TEST_F(UndoTest, ABackspacedAnchorComesBackWithItsNestedText) {
  const SteSubRefPtr nested = insertNestedText();
  // The anchor is the byte at 2, so the caret goes right after it. Its entry must leave the
  // block's list together with the byte, or a later anchor would be paired with the wrong nested
  // text.
  ste_PlaceCaret(*document, 3);
  SteUndoPtr record = ste_PrepareUndo(*document, kUndoBackspace, {});
  type("\x08");
  ASSERT_EQ(text(), "abcd");
  EXPECT_TRUE(document->textBlocks.front().subRefs.empty());
  ste_PerformUndo(*document, *record, false, 0, false);
  EXPECT_EQ(text(),
            "ab\x07"
            "cd");
  ASSERT_EQ(document->textBlocks.front().subRefs.size(), 1u);
  ste_EnterSubRef(*document, document->textBlocks.front().subRefs.front());
  EXPECT_EQ(text(), "inner");
  ste_LeaveSubRef(*document);
}

TEST_F(ClipboardTest, APasteKeepsTheFormatOfTheParagraphItGoesInto) {
  insert("xx\r", 0);
  setParagraphIndent(0, 3, 50);
  const SteRange all{0, 3};
  const SteDocPtr copy = ste_CopyRange(*document, &all);
  ASSERT_EQ(ste_ParagraphFormatAtOffset(*copy, 0).leftIndent, 50);

  // The pasted break splits the target's one paragraph, and the flag decides which format its
  // first half gets: the target's indent of 0, or with exact the copied 50.
  for (const bool exact : {false, true}) {
    const SteDocPtr target = newDocument();
    insert("aaaa", 0, target.get());
    ste_PasteDocument(*target, *copy, 2, false, 0, exact);
    EXPECT_EQ(text(target.get()), "aaxx\raa");
    EXPECT_EQ(ste_ParagraphFormatAtOffset(*target, 0).leftIndent, exact ? 50 : 0) << exact;
    expectConsistent(*target);
  }
}

}  // namespace
}  // namespace ruvi
