#include <gtest/gtest.h>

#include "styledtext/clipboard/range_copy.h"
#include "styledtext/model_fixture.h"
#include "styledtext/native/native_codec.h"
#include "styledtext/native/native_format.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/subrefs/sub_ref_native.h"

namespace ruvi {
namespace {

class SubRefNativeTest : public ModelTest {
 protected:
  // A sub-reference holding `text`, with one nested in it when asked.
  SteSubRefPtr nestedText(const std::string& text, bool withInner) {
    SteSubRefPtr subRef = ste_NewSubRef(memory);
    ste_EnterSubRef(*document, subRef);
    insert(withInner ? text + "\x07" : text, 0);
    if (withInner) document->textBlocks.front().subRefs.push_back(nestedText("deep", false));
    ste_LeaveSubRef(*document);
    subRef->records.front().minWidth = 33;
    return subRef;
  }
};

TEST_F(SubRefNativeTest, NestedTextSurvivesTheNativeFormat) {
  insert(
      "a\x07"
      "b",
      0);
  document->textBlocks.front().subRefs.push_back(nestedText("inner", true));
  const std::string bytes = ste_NativeBytes(*document);

  SteDocPtr copy = ste_NewDefaultDocument(globals);
  ASSERT_EQ(ste_ReadNativeBytes(*copy, bytes), 0);
  {
    // Written again, the nested text says it came from a file; from then on what is read writes the same bytes.
    const std::string again = ste_NativeBytes(*copy);
    SteDocPtr second = ste_NewDefaultDocument(globals);
    ASSERT_EQ(ste_ReadNativeBytes(*second, again), 0);
    EXPECT_EQ(ste_NativeBytes(*second), again);
  }
  EXPECT_EQ(ste_DocumentText(*copy),
            "a\x07"
            "b");
  const SteSubRefPtr read = ste_SubRefAt(*copy, 1);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->records.front().minWidth, 33);
  EXPECT_TRUE(read->records.front().subFlags & kSubRefFromFile);
  ste_EnterSubRef(*copy, read);
  EXPECT_EQ(ste_DocumentText(*copy), "inner\x07");
  const SteSubRefPtr deep = ste_SubRefAt(*copy, 5);
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->records.front().parent.lock(), read);
  ste_EnterSubRef(*copy, deep);
  EXPECT_EQ(ste_DocumentText(*copy), "deep");
  ste_LeaveAllSubRefs(*copy, true);
  EXPECT_EQ(ste_DocumentText(*copy),
            "a\x07"
            "b");
}

TEST_F(SubRefNativeTest, PastedAnchorsKeepTheListInStepWithTheText) {
  // The destination's nested text stays with its anchor when an anchor without any is pasted before it.
  insert("y\x07", 0);
  const SteSubRefPtr kept = nestedText("kept", false);
  document->textBlocks.front().subRefs.push_back(kept);
  SteDocPtr source = ste_NewDefaultDocument(globals);
  const std::string plain = "x\x07";
  ste_InsertText(*source, plain.data(), 2, 0, kInsertRaw, 0, 0);
  const SteRange all{0, 2};
  SteDocPtr piece = ste_CopyRange(*source, &all);
  ASSERT_TRUE(piece);
  ste_PasteDocument(*document, *piece, 0, false, 0, false);
  ASSERT_EQ(text(),
            "x\x07"
            "y\x07");
  EXPECT_EQ(ste_SubRefAt(*document, 1), nullptr);
  EXPECT_EQ(ste_SubRefAt(*document, 3), kept);

  // So does plain text with an anchor inserted before it.
  ste_InsertText(*document, plain.data(), 2, 0, kInsertRaw, 0, 0);
  EXPECT_EQ(ste_SubRefAt(*document, 1), nullptr);
  EXPECT_EQ(ste_SubRefAt(*document, 3), nullptr);
  EXPECT_EQ(ste_SubRefAt(*document, 5), kept);
}

TEST_F(SubRefNativeTest, CountsFromAFileAreNotTrusted) {
  SteNativeWriter writer;
  ste_PutLong(writer, 0x7FFFFFFF);  // sub-references claimed
  ste_PutLong(writer, 0x7FFFFFFF);  // records of the first
  ste_PutLong(writer, 5);
  ste_FinishPayload(writer);
  SteNativeReader reader(writer.bytes);
  SteTextBlock block;
  EXPECT_LE(ste_ReadSubRefs(*document, reader, block, nullptr, kSteNativeVersion), 1);
  EXPECT_LE(block.subRefs.size(), 1u);

  // Nested text that is not UTF-8, with character indices that do not fit it, reads back repaired and counted.
  {
    SteDocPtr source = ste_NewDefaultDocument(globals);
    const std::string anchor = "a\x07";
    ste_InsertText(*source, anchor.data(), 2, 0, kInsertRaw, 0, 0);
    SteSubRefPtr subRef = nestedText("xyz", false);
    SteTextBlock& nested = subRef->records.front().blocks.front();
    nested.text = "\xFF\xC3z";
    nested.setCharEnd(999);
    source->textBlocks.front().subRefs.push_back(subRef);
    SteDocPtr copy = ste_NewDefaultDocument(globals);
    ASSERT_EQ(ste_ReadNativeBytes(*copy, ste_NativeBytes(*source)), 0);
    const SteSubRefPtr read = ste_SubRefAt(*copy, 1);
    ASSERT_NE(read, nullptr);
    const SteTextBlock& back = read->records.front().blocks.front();
    EXPECT_EQ(back.text, "\xEF\xBF\xBD\xEF\xBF\xBDz");
    EXPECT_EQ(back.charStart(), 0);
    EXPECT_EQ(back.charEnd(), 3);
  }

  // More sub-references than anchors: the extra ones go.
  insert("x\x07", 0);
  document->textBlocks.front().subRefs = {ste_NewSubRef(memory), ste_NewSubRef(memory)};
  ste_FitSubRefsToDocument(*document);
  EXPECT_EQ(document->textBlocks.front().subRefs.size(), 1u);
}

TEST_F(SubRefNativeTest, NestedRunsFollowTheirEntriesWhenATableIsThinned) {
  insert("a\x07", 0);
  SteSubRefPtr nested = nestedText("inner", false);
  document->textBlocks.front().subRefs.push_back(nested);
  SteStyleRecord unused = document->styleTable.front(), italic = unused;
  unused.attributes[kAttrOutline] = -1;
  italic.attributes[kAttrItalic] = -1;
  const uint16_t gone = ste_AddStyle(*document, nullptr, kReasonFindOrAdd, unused);
  const uint16_t kept = ste_AddStyle(*document, nullptr, kReasonFindOrAdd, italic);
  ASSERT_LT(gone, kept);
  ste_AdjustStyleUse(*document, kept, 1);
  nested->records.front().styleRuns.front().runIndex = kept;
  ste_PurgeRuns(*document, true, false);
  const uint16_t now = nested->records.front().styleRuns.front().runIndex;
  ASSERT_LT(now, document->styleTable.size());
  EXPECT_EQ(document->styleTable[now].attributes[kAttrItalic], -1);

  // Thinned while the nested text is entered: the text around it, waiting on the stack, follows too.
  SteStyleRecord spare = document->styleTable.front(), bold = spare;
  spare.attributes[kAttrOutline] = -1;
  bold.attributes[kAttrBold] = -1;
  const uint16_t spareAt = ste_AddStyle(*document, nullptr, kReasonFindOrAdd, spare);
  const uint16_t outer = ste_AddStyle(*document, nullptr, kReasonFindOrAdd, bold);
  ASSERT_LT(spareAt, outer);
  ste_AdjustStyleUse(*document, outer, 1);
  ste_AdjustStyleUse(*document, document->styleRuns.front().runIndex, -1);
  document->styleRuns.front().runIndex = outer;
  ste_EnterSubRef(*document, nested);
  ste_PurgeRuns(*document, true, false);
  ste_LeaveSubRef(*document);
  const uint16_t around = document->styleRuns.front().runIndex;
  ASSERT_LT(around, document->styleTable.size());
  EXPECT_EQ(document->styleTable[around].attributes[kAttrBold], -1);
}

// Nested text whose runs begin at one place, as a damaged file gives them, reads them as one run, the later, so that
// every run holds text. Before, such runs were kept, and an export of the document never ended.
TEST_F(SubRefNativeTest, NestedRunsThatBeginAtOnePlaceReadAsOne) {
  insert("a\x07", 0);
  SteSubRefPtr nested = nestedText("inner", false);
  document->textBlocks.front().subRefs.push_back(nested);
  SteRunList& runs = nested->records.front().styleRuns;
  runs.insert(runs.begin(), SteRun{0, 0, 0});
  ASSERT_EQ(runs[1].start(), 0);
  SteDocPtr copy = ste_NewDefaultDocument(globals);
  ASSERT_EQ(ste_ReadNativeBytes(*copy, ste_NativeBytes(*document)), 0);
  const SteSubRefPtr read = ste_SubRefAt(*copy, 1);
  ASSERT_NE(read, nullptr);
  const SteRunList& back = read->records.front().styleRuns;
  for (size_t i = 1; i < back.size(); ++i) EXPECT_LT(back[i - 1].start(), back[i].start()) << i;
}

}  // namespace
}  // namespace ruvi
