/*
 * Checks the native file format from end to end: documents are imported from RTF, HTML or plain
 * text, written to bytes, read into a fresh document and compared field by field. Other tests
 * assemble files by hand from a signature, records and an end record, to see what the reader makes
 * of damage. The rest install key handlers in the shared globals, which the writer and reader then
 * call for their keys, or drive the memory reader and writer directly. Handlers have to be set
 * before the write or read that is meant to reach them.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/text.h"

#include "format_fixture.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/html/html_import_filter.h"
#include "styledtext/native/native_filters.h"
#include "styledtext/native/native_format.h"
#include "styledtext/rtf/rtf_import_filter.h"
#include "styledtext/runs/table_entries.h"

namespace ruvi {
namespace {

class NativeFormatTest : public FormatTest {
 protected:
  // Writes the document and reads the bytes into a new one. The result starts at -1 so that a
  // writer that never sets it fails the check. A failed read is reported, but the copy is still
  // returned for the caller's own comparisons.
  SteDocPtr reread(SteDocument& document) {
    int16_t result = -1;
    const std::string bytes = ste_NativeBytes(document, &result);
    EXPECT_EQ(result, 0);
    SteDocPtr copy = newDocument();
    EXPECT_EQ(ste_ReadNativeBytes(*copy, bytes), 0);
    return copy;
  }
  // Builds one record with a correct length field: the key, the payload size and the count, each
  // number in 8 upper-case hex digits, then the payload. The "hello" text payload is 9 bytes (00,
  // "5,hello", 03), so its header reads 0002 00000009 00000000.
  static std::string record(std::string_view key, std::string_view payload, std::string_view count = "00000000") {
    return std::string(key) + fmt::format("{:08X}", payload.size()) + std::string(count) + std::string(payload);
  }
  static constexpr std::string_view kSignature =
      "FFFF0000000600040003\x01"
      "77AA\x03";
  static constexpr std::string_view kEnd =
      "FFFE0000000600040003\x01"
      "77AA\x03";
};

TEST_F(NativeFormatTest, BeginsWithTheSignatureAndEndsWithTheEndRecord) {
  SteDocPtr document = newDocument();
  const std::string bytes = ste_NativeBytes(*document);
  EXPECT_TRUE(bytes.starts_with(kSignature)) << bytes;
  EXPECT_TRUE(bytes.ends_with(kEnd));
  // ste_IsNativeFile answers with a result code, so 0 means that the bytes were recognised.
  SteMemoryReader reader(bytes);
  EXPECT_EQ(ste_IsNativeFile(reader, 0), 0);
}

TEST_F(NativeFormatTest, KeepsTextRunsTablesAndLinks) {
  SteDocPtr original =
      import <SteHTMLImportFilter>(std::string("<h1>Title</h1><p align=center>") + std::string(kWorldText) +
                                   " <b>bold</b> <a href=\"http://x.org\">link</a> <a name=mark>here</a></p>");
  const SteDocPtr copy = reread(*original);
  EXPECT_EQ(text(*copy), text(*original));
  EXPECT_EQ(copy->textLength, original->textLength);
  // The runs compare equal although the copy's style table is one entry longer, so the extra entry
  // must come after the others and shift no index.
  EXPECT_EQ(copy->styleRuns, original->styleRuns);
  // The view's paragraph ids belong to the session, not to the file.
  auto withoutIds = [](SteRunList runs) {
    for (SteRun& run : runs) run.paragraphId = 0;
    return runs;
  };
  EXPECT_EQ(withoutIds(copy->paragraphRuns), withoutIds(original->paragraphRuns));
  ASSERT_EQ(copy->styleTable.size(), original->styleTable.size() + 1);  // one more, all zero
  for (size_t i = 0; i < original->styleTable.size(); ++i) {
    // A font index of -1 means font 0, and the face bits are measured again from the font.
    SteStyleRecord expected = original->styleTable[i];
    expected.fontIndex = std::max<int16_t>(expected.fontIndex, 0);
    SteStyleRecord got = copy->styleTable[i];
    got.faceBits = expected.faceBits;
    EXPECT_TRUE(got == expected) << i;
  }
  ASSERT_EQ(copy->paragraphTable.size(), original->paragraphTable.size());
  for (size_t i = 0; i < original->paragraphTable.size(); ++i) {
    EXPECT_TRUE(copy->paragraphTable[i] == original->paragraphTable[i]) << i;
  }
  ASSERT_EQ(copy->fontTable.size(), original->fontTable.size());
  EXPECT_EQ(ste_FontNameText(copy->fontTable.back().name), ste_FontNameText(original->fontTable.back().name));
  ASSERT_EQ(copy->namedStyles.size(), original->namedStyles.size());
  EXPECT_EQ(copy->namedStyles[3], original->namedStyles[3]);
  // One link gives two entries: the link itself and a closing entry without a link, which stands 2
  // past the text length just as the closing style run does.
  ASSERT_EQ(copy->linkSources.size(), 2u);
  EXPECT_EQ(copy->linkSources[0].text, "http://x.org");
  EXPECT_EQ(copy->linkSources[0].start, original->linkSources[0].start);
  EXPECT_EQ(copy->linkTargets[0].text, "mark");
  EXPECT_EQ(copy->linkSources.back().start, copy->textLength + 2);
}

TEST_F(NativeFormatTest, LeavesTransientRecordsOutAndRenumbers) {
  SteDocPtr document = import <SteRTFImportFilter>("{\\rtf1 a{\\b b}{\\i c}}");
  // Taken before the write, so that the last check can tell whether writing renumbered the
  // original's own table as well as the file's.
  const uint16_t italic = document->styleRuns[2].runIndex;
  document->styleTable[document->styleRuns[1].runIndex].classFlags |= 0x80000;  // the bold style is transient
  const SteDocPtr copy = reread(*document);
  EXPECT_EQ(copy->styleTable.size(), document->styleTable.size());  // one fewer, and the empty one
  EXPECT_EQ(text(*copy), "abc");
  // Dropping the bold record moves the later ones, so the italic style has to be found through the
  // copy's own run and not by its old index. The .at() calls turn a stale index into an exception
  // instead of a stray read.
  EXPECT_NE(copy->styleTable.at(copy->styleRuns.at(2).runIndex).attributes[kAttrItalic], 0);
  EXPECT_NE(document->styleTable.at(italic).attributes[kAttrItalic], 0);
}

TEST_F(NativeFormatTest, ReadsDamagedFilesIntoValidDocuments) {
  // This local writer hides the fixture's text() function, which is why the loop below calls
  // FormatTest::text by its full name.
  SteNativeWriter text;
  ste_PutBlock(text, "hello");
  ste_FinishPayload(text);
  SteNativeWriter blocks;
  // A text block record holds a start and an end, here 0 and 5 to match the five bytes of "hello";
  // the header's count tells how many blocks there are.
  for (const int64_t v : {0, 5}) ste_PutLong(blocks, v);
  ste_FinishPayload(blocks);
  SteNativeWriter runs;
  // The numbers are pairs of start and style index: (0, 99) and (7, 3).
  for (const int64_t v : {0, 99, 7, 3}) ste_PutLong(runs, v);  // an index beyond the table and a start beyond the text
  ste_FinishPayload(runs);
  struct Case {
    const char* name;
    std::string bytes;
    int16_t result;
    std::string text;
  };
  const Case cases[] = {
      {"only the signature and the end", std::string(kSignature) + std::string(kEnd), 0, ""},
      {"an unknown key is passed over",
       std::string(kSignature) +
           record("01F4",
                  "\x01"
                  "1\x03") +
           record("0001", blocks.bytes, "00000001") + record("0002", text.bytes) + std::string(kEnd),
       0, "hello"},
      {"runs beyond their tables",
       std::string(kSignature) + record("0001", blocks.bytes, "00000001") + record("0002", text.bytes) +
           record("0004", runs.bytes, "00000002") + std::string(kEnd),
       0, "hello"},
      {"a count far beyond the payload",
       std::string(kSignature) + record("0001", blocks.bytes, "7FFFFFFF") + record("0002", text.bytes) +
           std::string(kEnd),
       0, "hello"},
      // A file cut short fails as a short read does: what it lost is not read as zeros.
      {"a payload longer than the file",
       std::string(kSignature) + "0002FFFFFFFF00000000\x00"
                                 "5,hel",
       kSteEndOfSource, ""},
      {"no signature", "FFFF00000006000400030000", kSteNotThisFormat, ""},
      {"a text block that ends before it starts",
       std::string(kSignature) +
           record("0001",
                  std::string("\x02"
                              "9\x02"
                              "1\x03",
                              5),
                  "00000001") +
           std::string(kEnd),
       kSteBadTextBlock, ""},
      // A gigabyte of text claimed by a file of a hundred bytes is never made, not even of zeros.
      {"a text block longer than the file can hold",
       std::string(kSignature) +
           record("0001",
                  std::string("\x02"
                              "0\x02"
                              "40000000\x03",
                              12),
                  "00000001") +
           record("0002", std::string("\x00"
                                      "FFFF,ab\x03",
                                      9)) +
           std::string(kEnd),
       kSteBadTextBlock, ""},
  };
  for (const Case& c : cases) {
    SteDocPtr document = newDocument();
    EXPECT_EQ(ste_ReadNativeBytes(*document, c.bytes), c.result) << c.name;
    EXPECT_EQ(FormatTest::text(*document), c.text) << c.name;
    // These rules hold whatever the result code, so a failed read must also leave a usable
    // document. With "hello" the length is 5 and the closing run starts at 7; with no text they
    // are 0 and 2. Each run must name an existing style, or later lookups would index past the
    // table.
    EXPECT_EQ(document->textLength, static_cast<int64_t>(FormatTest::text(*document).size())) << c.name;
    EXPECT_EQ(document->styleRuns.back().start(), document->textLength + 2) << c.name;
    for (const SteRun& run : document->styleRuns) EXPECT_LT(run.runIndex, document->styleTable.size()) << c.name;
  }
}

// A file cut anywhere loads into a document whose small-caps styles have real companions, so that their uses go to
// the companions and not to whatever entry the cut left named, which would then hold uses no text makes.
TEST_F(NativeFormatTest, ACutFileGivesSmallCapsStylesTheirOwnCompanions) {
  SteDocPtr original =
      import <SteRTFImportFilter>("{\\rtf1\\ansi a{\\b b}{\\i c}\\par\\qc d{\\scaps small}{\\b\\scaps both}}");
  const std::string bytes = ste_NativeBytes(*original);
  // Every prefix is tried, from no bytes up to the whole file, so the cut falls inside headers,
  // numbers and blocks as well as between records. Prefixes that the reader refuses are skipped,
  // as only loaded documents have to keep the rule.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    SteDocPtr copy = newDocument();
    if (ste_ReadNativeBytes(*copy, bytes.substr(0, cut)) != 0) continue;
    for (const SteStyleRecord& style : copy->styleTable) {
      if (style.attributes[kAttrSmallCaps] == 0) continue;
      // A negative index turns into a huge size_t here and fails the same comparison. The
      // assertion has to stop the test before the table is indexed with it.
      ASSERT_LT(static_cast<size_t>(style.smallCapsStyle), copy->styleTable.size()) << cut;
      const SteStyleRecord& companion = copy->styleTable[static_cast<size_t>(style.smallCapsStyle)];
      EXPECT_EQ(companion.attributes[kAttrSmallCaps], 0) << cut;
      // Point sizes keep whole points in the upper 16 bits. The companion has 75 percent of them,
      // rounded down: 12 points give 9, and 10 points give 7, since 750 / 100 is cut to 7.
      EXPECT_EQ(companion.pointSize, ((style.pointSize >> 16) * 75 / 100) << 16) << cut;
    }
  }
}

TEST_F(NativeFormatTest, DeferredTextIsReadWhenABlockIsNeeded) {
  const std::string source = std::string(kWorldText) + "\r" + std::string(5000, 'x') + "\rend";
  SteDocPtr original = import <SteImportFilter>(source);
  // The 5000-byte paragraph is there to force more than one block; with a single block the test
  // would say little about loading them one by one.
  ASSERT_GT(original->textBlocks.size(), 1u);
  const std::string bytes = ste_NativeBytes(*original);
  SteMemoryReader reader(bytes);
  SteDocPtr copy = newDocument();
  int64_t position = 0;
  ASSERT_EQ(ste_ReadNativeDeferred(*copy, position, std::nullopt, reader), 0);
  // The total length is already right while no block holds its text.
  EXPECT_EQ(copy->textLength, original->textLength);
  for (const SteTextBlock& block : copy->textBlocks) EXPECT_FALSE(block.resident());
  // The loads are given no reader, so the document must find the text through what the deferred
  // read left in it.
  for (SteTextBlock& block : copy->textBlocks) ste_LoadBlockText(*copy, block);
  EXPECT_EQ(text(*copy), text(*original));
}

TEST_F(NativeFormatTest, CountsUsesAndCharactersAgainAsItReads) {
  SteDocPtr original =
      import <SteRTFImportFilter>(std::string("{\\rtf1 a{\\b b}{\\i ") + std::string(kWorldText) + "}\\par\\qc d}");
  std::vector<int64_t> styleUses, paragraphUses;
  // std::exchange saves each use count and clears it in the original, so the written file cannot
  // supply the right numbers. The copy can only match the saved counts if the reader counts the
  // runs again.
  for (SteStyleRecord& style : original->styleTable) styleUses.push_back(std::exchange(style.useCount, 0));
  for (SteParagraphRecord& paragraph : original->paragraphTable)
    paragraphUses.push_back(std::exchange(paragraph.useCount, 0));
  original->textBlocks[0].setCharEnd(original->textBlocks[0].charEnd() +
                                     40);  // a character count that the text does not hold
  // The bytes now carry both falsehoods, the cleared use counts and a first block whose character
  // end is 40 too high.
  const std::string bytes = ste_NativeBytes(*original);

  SteDocPtr copy = newDocument();
  ASSERT_EQ(ste_ReadNativeBytes(*copy, bytes), 0);
  for (size_t i = 0; i < styleUses.size(); ++i) EXPECT_EQ(copy->styleTable[i].useCount, styleUses[i]) << i;
  for (size_t i = 0; i < paragraphUses.size(); ++i) EXPECT_EQ(copy->paragraphTable[i].useCount, paragraphUses[i]);
  // A purge drops entries that count as unused. Had the cleared counts survived the read, the
  // bold, italic and centred records would vanish here while runs still named them.
  ste_PurgeRuns(*copy, true, true);  // nothing that runs still name goes
  EXPECT_NE(styleOf(*copy, "b").attributes[kAttrBold], 0);
  EXPECT_NE(styleOf(*copy, "caf").attributes[kAttrItalic], 0);
  EXPECT_EQ(paragraphOf(*copy, "d").alignment, 1);

  SteMemoryReader reader(bytes);
  SteDocPtr deferred = newDocument();
  int64_t position = 0;
  ASSERT_EQ(ste_ReadNativeDeferred(*deferred, position, std::nullopt, reader), 0);
  ASSERT_FALSE(deferred->textBlocks[0].resident());
  // The character end is correct although the first block's text is not resident, so a deferred
  // read has to correct the counts too, without waiting for the blocks to be loaded.
  EXPECT_EQ(deferred->textBlocks.back().charEnd(), static_cast<int64_t>(txt_CountChars(text(*copy))));
}

TEST_F(NativeFormatTest, WritingWhatWasReadGivesTheSameBytes) {
  std::vector<SteDocPtr> documents;
  documents.push_back(newDocument());
  documents.push_back(
      import <SteRTFImportFilter>(std::string("{\\rtf1 a{\\b b}{\\i ") + std::string(kWorldText) + "}\\par\\qc d}"));
  documents.push_back(import <SteHTMLImportFilter>(std::string("<h1>Title</h1><p align=center>") +
                                                   std::string(kWorldText) +
                                                   " <b>bold</b> <a href=\"http://x.org\">link</a></p>"
                                                   "<table border=1><tr><td>a</td><td>b</td></tr></table>"));
  // A read adds an all-zero style that an imported document did not have, so equal bytes also show
  // that such entries do not pile up with each pass. Comparing the second and third outputs tells
  // an unstable writer from one that only differs on the first pass.
  for (size_t i = 0; i < documents.size(); ++i) {
    const std::string first = ste_NativeBytes(*documents[i]);
    SteDocPtr copy = newDocument();
    ASSERT_EQ(ste_ReadNativeBytes(*copy, first), 0);
    const std::string second = ste_NativeBytes(*copy);
    SteDocPtr again = newDocument();
    ASSERT_EQ(ste_ReadNativeBytes(*again, second), 0);
    EXPECT_EQ(ste_NativeBytes(*again), second) << i;
    EXPECT_EQ(second, first) << i;
  }
}

TEST_F(NativeFormatTest, CarriesWordsListsAndLinesAsTheFileGaveThem) {
  SteDocPtr original = import <SteRTFImportFilter>("{\\rtf1 one\\par two}");
  original->docValue118 = 0x118;
  original->docRect = {1, 2, 3, 4};
  original->pageOrigin = {5, -6};
  original->pairList = {{1, -2}, {3, 4}};
  original->valueList = {9};
  original->pageRefs[0] = "page";
  original->pageRefs[1] = "refs";
  original->textBlocks[0].lines[0].lineValue = 77;
  ste_SetNativeKeyHandler(globals, 3, nullptr, nullptr, nullptr, nullptr);  // line records are not in the table
  // The keys are listed explicitly so that the line records, key 3, are written and read as well.
  // They are decimal here but hexadecimal in the file: 14 is the pair list, stored under 000E.
  const int16_t keys[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 14, 15, 16, 22};
  const auto write = [&](SteDocument& document) {
    std::string bytes;
    SteMemoryWriter writer(bytes);
    // Both calls advance the same position, so the end record lands directly behind the last
    // record.
    int64_t position = 0;
    EXPECT_EQ(ste_WriteNative(document, position, keys, writer, 0), 0);
    EXPECT_EQ(ste_WriteNativeEnd(document, position, writer), 0);
    return bytes;
  };
  const std::string bytes = write(*original);
  // A payload's closing 03 followed by 0003 is the place where the line record's header starts, so
  // finding it proves that the lines were written and not merely rebuilt by the reader.
  EXPECT_NE(bytes.find("\x03"
                       "0003"),
            std::string::npos);
  SteDocPtr copy = newDocument();
  SteMemoryReader reader(bytes);
  int64_t position = 0;
  ASSERT_EQ(ste_ReadNative(*copy, position, keys, reader), 0);
  EXPECT_EQ(copy->docValue118, 0x118);
  EXPECT_EQ(copy->docRect, original->docRect);
  EXPECT_EQ(copy->pageOrigin, original->pageOrigin);
  EXPECT_EQ(copy->pairList, original->pairList);
  EXPECT_EQ(copy->valueList, original->valueList);
  EXPECT_EQ(copy->pageRefs, original->pageRefs);
  EXPECT_EQ(copy->textBlocks[0].lines, original->textBlocks[0].lines);
  EXPECT_EQ(write(*copy), bytes);

  // Line records that do not close their list are closed; a count of pairs far beyond the payload is cut.
  SteNativeWriter lines;
  for (const int64_t v : {0, 0, 0, 1}) ste_PutShort(lines, v);
  ste_FinishPayload(lines);
  SteNativeWriter pairs;
  for (const int64_t v : {8, 9}) ste_PutLong(pairs, v);
  ste_FinishPayload(pairs);
  SteDocPtr damaged = newDocument();
  ASSERT_EQ(ste_ReadNativeBytes(*damaged, std::string(kSignature) + record("0003", lines.bytes) +
                                              record("000E", pairs.bytes, "7FFFFFFF") + std::string(kEnd)),
            0);
  // The payload gives one line and no closing entry; the reader adds the closing one, which makes
  // two.
  ASSERT_EQ(damaged->textBlocks[0].lines.size(), 2u);
  EXPECT_TRUE(damaged->textBlocks[0].lines.back().isTerminator());
  // What the payload does not hold reads as zeros, but no more is made than its bytes could ever hold.
  ASSERT_FALSE(damaged->pairList.empty());
  EXPECT_EQ(damaged->pairList.front(), (std::array<int64_t, 2>{8, 9}));
  // The payload is 5 bytes (02 '8' 02 '9' 03), so the list may hold at most 5 times
  // kMostItemsPerByte pairs, however large the claimed count of 7FFFFFFF is.
  EXPECT_LE(damaged->pairList.size(), pairs.bytes.size() * SteNativeReader::kMostItemsPerByte);
}

TEST_F(NativeFormatTest, CountsMayPassTheBytesOfRepeatedNumbers) {
  // Ten equal numbers take four bytes: a count is held to what the payload can give, not to its bytes.
  SteDocPtr original = newDocument();
  original->pairList.assign(5, {0, 0});
  // Forty sevens are one item and a counted run of 39, four bytes and the closing 03. A limit of
  // one value per byte would cut the list to 5.
  original->valueList.assign(40, 7);
  SteDocPtr copy = reread(*original);
  EXPECT_EQ(copy->pairList, original->pairList);
  EXPECT_EQ(copy->valueList, original->valueList);
}

TEST_F(NativeFormatTest, TheImportCutsBlocksThatAreTooLong) {
  std::string words;
  while (words.size() < 10000) words += "word ";
  SteDocPtr original = import <SteImportFilter>(words);
  // One block holding all the text, as another writer may store it.
  SteTextBlock whole = original->textBlocks.front();
  // Copying the first block keeps its other fields; only the text and the two ends must grow to
  // cover the whole document, or the block would disagree with the runs and the text length.
  whole.text = text(*original);
  whole.setEnd(original->textLength);
  whole.setCharEnd(original->textBlocks.back().charEnd());
  original->textBlocks = {whole};
  SteDocPtr copy = import <SteNativeImportFilter>(ste_NativeBytes(*original));
  EXPECT_EQ(text(*copy), words);
  EXPECT_GT(copy->textBlocks.size(), 1u);
  for (const SteTextBlock& block : copy->textBlocks) EXPECT_LE(block.length(), copy->blockSizeLimit);
}

// The handlers below are lambdas without captures, so what they read has to go to a variable
// outside the test.
std::string readByOwnKey;

TEST_F(NativeFormatTest, KeyHandlersAddKeysOfTheirOwn) {
  ste_SetNativeKeyHandler(
      globals, 500,
      [](SteDocument&, int16_t, SteNativeReader& payload, SteKeyRead&) { return payload.block(readByOwnKey, 16); },
      [](SteDocument&, int16_t, SteNativeWriter& payload, int64_t&, int64_t) {
        ste_PutBlock(payload, "mine");
        return true;
      },
      nullptr, nullptr);
  SteDocPtr document = newDocument();
  int16_t result = -1;
  const std::string bytes = ste_NativeBytes(*document, &result);
  EXPECT_EQ(result, 0);  // a key of another writer is no failure
  // Key 500 is 01F4 in hex, and the payload is 8 bytes: 00, "4,mine" and 03. With the 20-character
  // header that makes 28. The literal is split after \0 because the digit 4 would otherwise join
  // the octal escape.
  EXPECT_NE(bytes.find(std::string("01F40000000800000000\0"
                                   "4,mine\x03",
                                   28)),
            std::string::npos);
  SteDocPtr copy = newDocument();
  EXPECT_EQ(ste_ReadNativeBytes(*copy, bytes), 0);
  EXPECT_EQ(readByOwnKey, "mine");
}

TEST_F(NativeFormatTest, TheFiltersCarryAWholeDocument) {
  SteDocPtr original = import <SteRTFImportFilter>(std::string("{\\rtf1 {\\b ") + std::string(kWorldText) + "}}");
  const std::string bytes = exportAll<SteNativeExportFilter>(*original);
  // The filter must add nothing of its own around the format, so its output is compared with the
  // direct writer's byte for byte.
  EXPECT_EQ(bytes, ste_NativeBytes(*original));
  SteDocPtr copy = import <SteNativeImportFilter>(bytes);
  EXPECT_EQ(text(*copy), std::string(kWorldText));
  EXPECT_NE(styleOf(*copy, "caf").attributes[kAttrBold], 0);
}

// What the handlers of the custom, nested-document and notice keys were given.
std::vector<std::pair<int64_t, std::string>> customRead;
SteDocument* nestedTarget = nullptr;
std::vector<std::pair<int64_t, int64_t>> notices;

TEST_F(NativeFormatTest, TheCustomListIsWrittenByItsHandlerOneElementARecord) {
  ste_SetNativeKeyHandler(
      globals, kKeyCustom,
      [](SteDocument&, int16_t, SteNativeReader& payload, SteKeyRead& read) {
        // The header's count carries the element's position in the list, not a number of items, so
        // the reader can tell where each element belongs even when there are gaps.
        std::string element;
        payload.block(element, 64);
        customRead.push_back({read.count, element});
        return true;
      },
      [](SteDocument& document, int16_t, SteNativeWriter& payload, int64_t&, int64_t item) {
        // The item argument is the index of the element that this record is for.
        ste_PutBlock(payload, document.customList[static_cast<size_t>(item)]);
        return true;
      },
      nullptr, nullptr);
  SteDocPtr document = newDocument();
  document->customList = {"", "one", "", "three"};
  const std::string bytes = ste_NativeBytes(*document);
  // The list outlives a single test run, so entries left by an earlier run must go before the read
  // fills it.
  customRead.clear();
  SteDocPtr copy = newDocument();
  EXPECT_EQ(ste_ReadNativeBytes(*copy, bytes), 0);
  // The empty elements 0 and 2 never reach the read handler, and "one" and "three" keep their
  // positions 1 and 3.
  EXPECT_EQ(customRead, (std::vector<std::pair<int64_t, std::string>>{{1, "one"}, {3, "three"}}));
}

TEST_F(NativeFormatTest, ANestedDocumentIsReadIntoTheDocumentKey18Gives) {
  SteDocPtr outer = newDocument();
  ste_InsertText(*outer, "outer", 5, 0, kInsertRaw, 0, 0);
  SteDocPtr inner = newDocument();
  ste_InsertText(*inner, "inner text", 10, 0, kInsertRaw, 0, 0);
  // The outer document's records, then the inner one's under a header that counts 1, then the end.
  std::string bytes;
  SteMemoryWriter writer(bytes);
  int64_t position = 0;
  ASSERT_EQ(ste_WriteNative(*outer, position, std::nullopt, writer, 0), 0);
  std::string nested;
  SteMemoryWriter nestedWriter(nested);
  int64_t nestedPosition = 0;
  ASSERT_EQ(ste_WriteNative(*inner, nestedPosition, std::nullopt, nestedWriter, 1), 0);
  // The inner output starts with a signature of its own, which must not appear in the middle of a
  // file, so it is cut off. The append goes past the writer, so the position has to be set to the
  // new end before the end record is written; otherwise that record would overwrite the nested
  // ones.
  bytes += nested.substr(kSignature.size());
  position = static_cast<int64_t>(bytes.size());
  ASSERT_EQ(ste_WriteNativeEnd(*outer, position, writer), 0);

  // Without a document to read it into, the nested one is passed over.
  SteDocPtr alone = newDocument();
  EXPECT_EQ(ste_ReadNativeBytes(*alone, bytes), 0);
  EXPECT_EQ(text(*alone), "outer");

  ste_SetNativeKeyHandler(
      globals, kKeyNested,
      [](SteDocument&, int16_t, SteNativeReader&, SteKeyRead& read) {
        // Setting read.nested is how the handler redirects the records that follow into another
        // document; 1 is the number given to ste_WriteNative for the inner one.
        if (read.count == 1) read.nested = nestedTarget;
        return true;
      },
      nullptr, nullptr, nullptr);
  SteDocPtr copy = newDocument();
  SteDocPtr target = newDocument();
  nestedTarget = target.get();
  EXPECT_EQ(ste_ReadNativeBytes(*copy, bytes), 0);
  // The pointer does not own the document, so it is cleared before target is destroyed and a later
  // read cannot reach a dead document.
  nestedTarget = nullptr;
  EXPECT_EQ(text(*copy), "outer");
  EXPECT_EQ(text(*target), "inner text");
  // The nested document is completed like any other, with a closing run set behind its own text
  // and not behind the outer one's.
  EXPECT_EQ(target->styleRuns.back().start(), target->textLength + kSteClosingRunGap);
}

TEST_F(NativeFormatTest, Key24IsToldOfEveryStyleAndFormatAfterARead) {
  SteDocPtr document = import <SteRTFImportFilter>(std::string("{\\rtf1 plain {\\b bold}\\par next}"));
  const std::string bytes = ste_NativeBytes(*document);
  ste_SetNativeKeyHandler(
      globals, kKeyNotices,
      [](SteDocument& d, int16_t, SteNativeReader&, SteKeyRead& read) {
        notices.push_back({read.count, read.index});
        // Each record is handed as it stands in its table.
        if (read.count == kNoticeStyle) {
          // The addresses are compared, not the contents: a handler that changes the record must
          // change the table entry itself and not a copy.
          EXPECT_EQ(read.record, &d.styleTable[static_cast<size_t>(read.index)]);
        }
        if (read.count == kNoticeParagraph) {
          EXPECT_EQ(read.record, &d.paragraphTable[static_cast<size_t>(read.index)]);
        }
        return true;
      },
      nullptr, nullptr, nullptr);
  notices.clear();
  SteDocPtr copy = newDocument();
  EXPECT_EQ(ste_ReadNativeBytes(*copy, bytes), 0);
  // The order is fixed: begin, all styles by index, all paragraph formats by index, end. The
  // expected list is built from the copy's tables, because reading may add a style that the
  // original did not have.
  std::vector<std::pair<int64_t, int64_t>> expected{{kNoticeBegin, 0}};
  for (size_t i = 0; i < copy->styleTable.size(); ++i) expected.push_back({kNoticeStyle, static_cast<int64_t>(i)});
  for (size_t i = 0; i < copy->paragraphTable.size(); ++i)
    expected.push_back({kNoticeParagraph, static_cast<int64_t>(i)});
  expected.push_back({kNoticeEnd, 0});
  EXPECT_GT(copy->styleTable.size(), 1u);
  EXPECT_EQ(notices, expected);
}

TEST_F(NativeFormatTest, TheMemoryProceduresEndTheOutputAndHandOutTheSource) {
  std::string sink = "abcdef";
  SteMemoryWriter writer(sink);
  int64_t position = 2, length = 2;
  // A transfer inside the existing bytes overwrites them without shortening the rest: two bytes at
  // position 2 replace "cd" and leave "ef".
  EXPECT_EQ(writer(const_cast<char*>("XY"), SteFileVerb::Transfer, position, length), 0);
  EXPECT_EQ(sink, "abXYef");
  // From past the end, bytes are appended.
  position = 10;
  EXPECT_EQ(writer(const_cast<char*>("Z"), SteFileVerb::Transfer, position, length = 1), 0);
  EXPECT_EQ(sink, "abXYefZ");
  // The position moves on by the length from where the caller put it, 10 to 11, although the byte
  // itself landed at index 6.
  EXPECT_EQ(position, 11);
  // The end of the output sets the size, shorter or longer.
  position = 3;
  EXPECT_EQ(writer(nullptr, SteFileVerb::EndOfOutput, position, length), 0);
  EXPECT_EQ(sink, "abX");
  position = 5;
  EXPECT_EQ(writer(nullptr, SteFileVerb::EndOfOutput, position, length), 0);
  EXPECT_EQ(sink, std::string("abX\0\0", 5));
  position = -1;
  EXPECT_EQ(writer(nullptr, SteFileVerb::EndOfOutput, position, length), kSteOutOfMemory);

  const std::string source = "source bytes";
  SteMemoryReader reader(source);
  std::string_view handed;
  EXPECT_EQ(reader(&handed, SteFileVerb::SetFileNumber, position, length), 0);
  // Equal addresses show that the reader hands out a view of the source itself, so the source
  // string has to outlive whoever holds that view.
  EXPECT_EQ(handed.data(), source.data());
  EXPECT_EQ(handed.size(), source.size());
}

TEST_F(NativeFormatTest, SixteenBitTextAndNamesComeBackAsTheyWere) {
  SteDocPtr original = import <SteRTFImportFilter>(
      std::string("{\\rtf1{\\stylesheet{\\s1\\b Heading;}}{\\s1\\b Gr\\u252?\\u223?e} h\\u233?llo "
                  "\\u55348?\\u56606?\\par zwei}"));
  ASSERT_FALSE(original->namedStyles.empty());
  original->namedStyles.front().setName(
      "\xC3\x9C"
      "berschrift");
  // Text and name are saved as UTF-8 before the 16-bit flags are set, so that the copy is compared
  // with the original wording and not with another conversion.
  const std::string text = ste_DocumentText(*original);
  const std::string name(original->namedStyles.front().nameText());
  ASSERT_EQ(name,
            "\xC3\x9C"
            "berschrift");
  original->stateFlags |= kStateText16 | kStateNames16;
  const std::string bytes = ste_NativeBytes(*original);
  // The text as low-byte-first units after the mark: "Gr" then u-umlaut.
  EXPECT_NE(bytes.find(std::string("\xFEG\0r\0\xFC\0", 7)), std::string::npos);
  // The first four bytes are 'G', 'r' and the two UTF-8 bytes of the u-umlaut. Their absence shows
  // that no UTF-8 version of the text was written beside the 16-bit one.
  EXPECT_EQ(bytes.find(text.substr(0, 4)), std::string::npos);
  // The name as a 130-byte block of units.
  EXPECT_NE(bytes.find(std::string("82,\xDC\0b\0e\0", 9)), std::string::npos);

  SteDocPtr copy = newDocument();
  ASSERT_EQ(ste_ReadNativeBytes(*copy, bytes), 0);
  EXPECT_EQ(ste_DocumentText(*copy), text);
  // Lengths count the UTF-8 bytes of the text in memory, so the different size of the 16-bit units
  // in the file must not leak into them or into the run starts.
  EXPECT_EQ(copy->textLength, original->textLength);
  ASSERT_FALSE(copy->namedStyles.empty());
  EXPECT_EQ(copy->namedStyles.front().nameText(), name);
  EXPECT_EQ(copy->styleRuns, original->styleRuns);
  EXPECT_FALSE(copy->stateFlags & (kStateText16 | kStateNames16));
  // Written again, now in UTF-8, the copy is what a copy read from UTF-8 would be.
  original->stateFlags &= ~uint64_t{kStateText16 | kStateNames16};
  EXPECT_EQ(ste_NativeBytes(*copy), ste_NativeBytes(*reread(*original)));
}

}  // namespace
}  // namespace ruvi
