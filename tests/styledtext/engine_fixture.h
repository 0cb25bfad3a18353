// A text object's worth of engine state for tests: memory globals, engine globals and one document, with helpers
// that read the document back byte by byte and check the invariants every edit must keep.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/text.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/editing/delete_text.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/engine/globals.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/table_entries.h"

namespace ruvi {

class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    ste_InitMemGlobals(memory, 0);
    ste_InitGlobals(globals, memory);
    document = ste_NewDefaultDocument(globals);
  }
  void TearDown() override {
    document.reset();
    ste_DisposeGlobals(globals, 0);
    ste_DisposeMemGlobals(memory);
  }

  SteDocPtr newDocument() { return ste_NewDefaultDocument(globals); }

  void insert(const std::string& text, int64_t at, SteDocument* into = nullptr) {
    ste_InsertText(into ? *into : *document, text.data(), static_cast<int64_t>(text.size()), at, kInsertRaw, 0, 0);
  }
  void type(const std::string& text, int16_t mode = kInsertTyped, int16_t drawMode = 0) {
    ste_InsertText(*document, text.data(), static_cast<int64_t>(text.size()), -1, mode, 0, drawMode);
  }

  std::string text(SteDocument* of = nullptr) { return ste_DocumentText(of ? *of : *document); }

  // The value of one attribute word of the style in force at each byte.
  std::vector<int16_t> attributeAt(int attribute, SteDocument* of = nullptr) {
    SteDocument& d = of ? *of : *document;
    std::vector<int16_t> values;
    for (int64_t i = 0; i < d.textLength; ++i) values.push_back(ste_StyleAtOffset(d, i).attributes[attribute]);
    return values;
  }

  // Sets an attribute word over a range, through the engine's run machinery.
  void setAttribute(int64_t from, int64_t to, int attribute, int16_t value, SteDocument* in = nullptr) {
    SteDocument& d = in ? *in : *document;
    SteRunChange change;
    change.document = &d;
    change.styles = true;
    ste_ApplyOverRuns(
        d, d.styleRuns, change,
        [&](SteRunChange&, const SteRun& run) {
          SteStyleRecord style = d.styleTable[run.runIndex];
          style.attributes[attribute] = value;
          return ste_FindOrAddStyle(d, nullptr, kReasonApply, style);
        },
        from, to);
    ste_FinishRunChange(d, change, true, 0);
    ste_DeriveInsertionStyle(d);
  }

  void setParagraphIndent(int64_t from, int64_t to, int64_t indent) {
    SteDocument& d = *document;
    SteParagraphRecord format = d.paragraphTable[0];
    format.leftIndent = indent;
    const uint16_t index = ste_AddParagraphFormat(d, kReasonApply, nullptr, format);
    SteRunChange change;
    change.document = &d;
    change.paragraphs = true;
    ste_ApplyOverRuns(
        d, d.paragraphRuns, change, [index](SteRunChange&, const SteRun&) { return index; }, from, to);
    ste_FinishRunChange(d, change, true, 0);
  }

  int64_t indentAt(int64_t offset) { return ste_ParagraphFormatAtOffset(*document, offset).leftIndent; }

  // Runs in order from 0 to the closing run, indices inside their tables, use counts equal to the runs that name
  // each entry, blocks that tile the text, and well-formed UTF-8.
  static void expectConsistent(SteDocument& d) {
    const auto checkRuns = [&](const SteRunList& runs, size_t tableSize, auto useOf, const char* what) {
      ASSERT_GE(runs.size(), 2u) << what;
      EXPECT_EQ(runs.front().start(), 0) << what;
      EXPECT_EQ(runs.back().start(), d.textLength + kSteClosingRunGap) << what;
      std::vector<int64_t> uses(tableSize, 0);
      for (size_t i = 0; i < runs.size(); ++i) {
        ASSERT_LT(runs[i].runIndex, tableSize) << what << " run " << i;
        if (i > 0) {
          EXPECT_LE(runs[i - 1].start(), runs[i].start()) << what << " run " << i;
        }
        ++uses[runs[i].runIndex];
      }
      for (size_t i = 0; i < tableSize; ++i) EXPECT_EQ(useOf(i), uses[i]) << what << " entry " << i;
    };
    checkRuns(
        d.styleRuns, d.styleTable.size(), [&](size_t i) { return d.styleTable[i].useCount; }, "style");
    checkRuns(
        d.paragraphRuns, d.paragraphTable.size(), [&](size_t i) { return d.paragraphTable[i].useCount; }, "paragraph");
    int64_t at = 0;
    for (const SteTextBlock& block : d.textBlocks) {
      EXPECT_EQ(block.start(), at);
      EXPECT_EQ(block.end() - block.start(), static_cast<int64_t>(block.text.size()));
      at = block.end();
    }
    EXPECT_EQ(at, d.textLength);
    EXPECT_TRUE(txt_IsValidUtf8(ste_DocumentText(d)));
  }

  SteMemGlobals memory;
  SteGlobals globals;
  SteDocPtr document;
};

}  // namespace ruvi
