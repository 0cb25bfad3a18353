// Engine state for the document-model tests: memory globals, engine globals, one document and, when asked, a
// fixed-pitch view laying it out.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/engine/globals.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/selection/selection.h"
#include "support/fixed_pitch_view.h"

namespace ruvi {

class ModelTest : public testing::Test {
 protected:
  void SetUp() override {
    ste_InitMemGlobals(memory, 0);
    ste_InitGlobals(globals, memory);
    document = ste_NewDefaultDocument(globals);
  }
  void TearDown() override {
    view.reset();
    document.reset();
    ste_DisposeGlobals(globals, 0);
    ste_DisposeMemGlobals(memory);
  }

  void insert(const std::string& text, int64_t at = -1) {
    ste_InsertText(*document, text.data(), static_cast<int64_t>(text.size()), at, kInsertRaw, 0, 0);
  }
  std::string text() { return ste_DocumentText(*document); }
  using Span = std::pair<int64_t, int64_t>;
  Span selection() {
    int64_t start = -9, end = -9;
    ste_GetSelection(*document, &start, &end);
    return {start, end};
  }

  // A page `columns` characters wide and a visible area of `rows` lines.
  FixedPitchView& layOut(int64_t columns, int64_t rows) {
    view = std::make_unique<FixedPitchView>(*document, columns);
    const SteRect page{0, 0, 1000000, columns * 10};
    const SteRect visible{0, 0, rows * 20, columns * 10};
    ste_SetShapeRect(document->pageShape, &page);
    ste_SetShapeRect(document->visibleShape, &visible);
    document->pageInfo.setFlags(document->pageInfo.flags() | 0x4);  // a fixed page area
    return *view;
  }

  SteMemGlobals memory;
  SteGlobals globals;
  SteDocPtr document;
  std::unique_ptr<FixedPitchView> view;
};

}  // namespace ruvi
