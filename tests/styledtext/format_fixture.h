// A text object's engine globals, and the import and export of documents through the filters, for the tests of the
// formats.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/filters/export_filter.h"
#include "styledtext/filters/import_filter.h"
#include "styledtext/runs/run_lookup.h"

namespace ruvi {

class FormatTest : public testing::Test {
 protected:
  void SetUp() override {
    ste_InitMemGlobals(memory, 0);
    ste_InitGlobals(globals, memory);
  }
  void TearDown() override {
    ste_DisposeGlobals(globals, 0);
    ste_DisposeMemGlobals(memory);
  }

  SteDocPtr newDocument() { return ste_NewDefaultDocument(globals); }

  // Imports `bytes` into `document` with the text member's flags; answers the import's result.
  int16_t importInto(SteImportFilter& filter, SteDocument& document, std::string_view bytes,
                     uint64_t flags = kImportTextMember) {
    const int16_t attached = filter.AttachSource(globals, nullptr, bytes, 0, -1);
    if (attached != 0) return attached;
    return filter.ImportInto(document, -1, flags, 1, 0);
  }
  template <class Filter>
  SteDocPtr import(std::string_view bytes, uint64_t flags = kImportTextMember) {
    SteDocPtr document = newDocument();
    Filter filter;
    EXPECT_EQ(importInto(filter, *document, bytes, flags), 0);
    return document;
  }

  template <class Filter>
  std::string exportAll(SteDocument& document, int16_t* result = nullptr) {
    Filter filter;
    std::string bytes;
    filter.InitExport(globals, nullptr, &bytes, 0);
    const int16_t answer = filter.ExportDocument(document, nullptr, kExportTextMember, false);
    if (result) *result = answer;
    return bytes;
  }

  static std::string text(const SteDocument& document) {
    std::string all;
    for (const SteTextBlock& block : document.textBlocks) all += block.text;
    return all;
  }
  // The pieces of the text in one style each, as {text, style}.
  static std::vector<std::pair<std::string, const SteStyleRecord*>> styledPieces(const SteDocument& document) {
    std::vector<std::pair<std::string, const SteStyleRecord*>> pieces;
    const std::string all = text(document);
    for (size_t i = 0; i + 1 < document.styleRuns.size(); ++i) {
      const int64_t start = document.styleRuns[i].start();
      const int64_t end = std::min<int64_t>(document.styleRuns[i + 1].start(), static_cast<int64_t>(all.size()));
      if (end <= start) continue;
      pieces.emplace_back(all.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)),
                          &document.styleTable.at(document.styleRuns[i].runIndex));
    }
    return pieces;
  }
  // The style at the first occurrence of `word`.
  static const SteStyleRecord& styleOf(SteDocument& document, std::string_view word) {
    const size_t at = text(document).find(word);
    EXPECT_NE(at, std::string::npos) << word;
    return ste_StyleAtOffset(document, static_cast<int64_t>(at == std::string::npos ? 0 : at));
  }
  static const SteParagraphRecord& paragraphOf(SteDocument& document, std::string_view word) {
    const size_t at = text(document).find(word);
    EXPECT_NE(at, std::string::npos) << word;
    return ste_ParagraphFormatAtOffset(document, static_cast<int64_t>(at == std::string::npos ? 0 : at));
  }
  static std::string fontOf(SteDocument& document, std::string_view word) {
    return std::string(ste_FontNameText(ste_FontOfStyle(document, styleOf(document, word)).name));
  }

  SteMemGlobals memory;
  SteGlobals globals;
};

// Accented, non-Latin and astral text that every format must carry through a round trip.
inline constexpr std::string_view kWorldText =
    "caf\xC3\xA9 na\xC3\xAFve \xCE\xB1\xCE\xB2\xCE\xB3 \xE6\x97\xA5\xE6\x9C\xAC "
    "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A \xF0\x9F\x98\x80";

}  // namespace ruvi
