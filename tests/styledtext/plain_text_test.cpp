/*
 * Runs the plain text filters both ways, over strings in memory and over file procedures that fail
 * on purpose. Imported bytes become a document whose paragraphs are parted by carriage returns,
 * and the tests compare its text, length and style runs with what went in. Export turns a document
 * back into bytes, converting line ends when the flags ask for it and writing nested text where
 * its anchor stands. A failing file procedure's own code is expected back as the filter's result.
 */
#include <gtest/gtest.h>

#include "format_fixture.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/subrefs/sub_ref.h"

namespace ruvi {
namespace {

using PlainTextTest = FormatTest;

TEST_F(PlainTextTest, ImportsLineEndsAsParagraphBreaks) {
  struct Case {
    // A string that knows its length, since one case holds a zero byte that would end a C string
    // after the "a".
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"a\r\nb", "a\rb"},
      {"a\nb", "a\rb"},
      {"a\rb", "a\rb"},
      {"a\n\nb", "a\r\rb"},
      {std::string("a\0b", 3), "a b"},
      {"\xEF\xBB\xBF"
       "caf\xC3\xA9",
       "caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SteDocPtr document = import <SteImportFilter>(c.bytes);
    EXPECT_EQ(text(*document), c.text) << c.bytes;
    // Lengths count bytes: the last case brings in 8, loses the 3 of its byte order mark and keeps
    // 5 for four letters.
    EXPECT_EQ(document->textLength, static_cast<int64_t>(c.text.size()));
  }
}

TEST_F(PlainTextTest, ACrLfCutByABlockStaysOneBreak) {
  // The carriage return is the last byte of one block and the line feed the first of the next, so
  // the pair must be recognised across two blocks or it would give two breaks.
  const std::string bytes = std::string(kSteImportBlockSize - 1, 'x') + "\r\ny";
  SteDocPtr document = import <SteImportFilter>(bytes);
  EXPECT_EQ(text(*document), std::string(kSteImportBlockSize - 1, 'x') + "\ry");
}

TEST_F(PlainTextTest, ImportsIntoTextAtTheCaretInOneStep) {
  SteDocPtr document = import <SteImportFilter>("head tail");
  document->selectionAnchor = 5;
  // Anchor and selection points all stand at 5, just before "tail", so the selection is empty and
  // nothing is replaced.
  for (SteSelectionPoint& point : document->selectionPoints) point.offset = 5;
  SteImportFilter filter;
  ASSERT_EQ(importInto(filter, *document, "mid "), 0);
  EXPECT_EQ(text(*document), "head mid tail");
  // The closing run starts two past the text: 13 bytes here, so at 15.
  EXPECT_EQ(document->styleRuns.back().start(), document->textLength + 2);
  // The runs the import brought name entries that are still in the table.
  for (const SteRun& run : document->styleRuns) EXPECT_LT(run.runIndex, document->styleTable.size());
}

TEST_F(PlainTextTest, ExportsTheTextAndReportsAFailedWrite) {
  SteDocPtr document = import <SteImportFilter>(std::string(kWorldText) + "\nline");
  int16_t result = -1;
  EXPECT_EQ(exportAll<SteExportFilter>(*document, &result), std::string(kWorldText) + "\rline");
  EXPECT_EQ(result, 0);

  // Converted to CR LF, the last line end too.
  for (const auto& [source, expected] :
       {std::pair{"one\rtwo\r", "one\r\ntwo\r\n"}, std::pair{"a\r\rb", "a\r\n\r\nb"}}) {
    SteDocPtr lines = import <SteImportFilter>(source);
    SteExportFilter filter;
    std::string bytes;
    filter.InitExport(globals, nullptr, &bytes, 0);
    EXPECT_EQ(filter.ExportDocument(*lines, nullptr, kExportTextMember | kExportCrLf, false), 0);
    EXPECT_EQ(bytes, expected) << source;
  }

  struct Failing final : SteFileProc {
    int16_t operator()(void*, SteFileVerb verb, int64_t&, int64_t&) override {
      // Other verbs succeed, so the -34 expected below can come only from the transfer.
      return verb == SteFileVerb::Transfer ? int16_t{-34} : int16_t{0};
    }
  } failing;
  SteExportFilter filter;
  filter.InitExport(globals, &failing, nullptr, 0);
  EXPECT_EQ(filter.ExportDocument(*document, nullptr, kExportTextMember, false), -34);
}

TEST_F(PlainTextTest, ExportsNestedTextInPlaceOfItsAnchor) {
  SteDocPtr document = import <SteImportFilter>(
      "ab\x07"
      "cd");
  SteSubRefPtr nested = ste_NewSubRef(memory);
  document->textBlocks.front().subRefs = {nested};
  ste_EnterSubRef(*document, nested);
  ste_InsertText(*document, "inner", 5, 0, kInsertRaw, 0, 0);
  ste_LeaveSubRef(*document);
  EXPECT_EQ(exportAll<SteExportFilter>(*document), "abinnercd");
  EXPECT_EQ(document->currentSubRef, nullptr);
}

TEST_F(PlainTextTest, AFailedReadIsTheImportsResultAndLeavesTheText) {
  SteDocPtr document = import <SteImportFilter>("kept");
  struct Failing final : SteFileProc {
    int16_t operator()(void* data, SteFileVerb verb, int64_t&, int64_t& length) override {
      // The source claims 100 bytes, so the failure is not that of an empty file.
      if (verb == SteFileVerb::EndPosition) *static_cast<int64_t*>(data) = 100;
      if (verb != SteFileVerb::Transfer) return 0;
      length = 0;
      return -36;
    }
  } failing;
  SteImportFilter filter;
  filter.AttachSource(globals, &failing, std::nullopt, 0, -1);
  EXPECT_EQ(filter.ImportInto(*document, -1, kImportTextMember, 1, 0), -36);
  EXPECT_EQ(text(*document), "kept");
}

}  // namespace
}  // namespace ruvi
