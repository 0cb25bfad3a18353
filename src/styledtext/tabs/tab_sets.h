// Setting and reading the tab stops of the paragraphs a range touches. A tab of kind 0 given to the setter
// deletes the tab at its position; a paragraph holds at most 32 tabs, and table paragraphs keep their cells.
#pragma once

#include <cstdint>
#include <vector>

#include "styledtext/records/paragraph_record.h"
#include "styledtext/runs/run.h"

namespace ruvi {

struct SteDocument;

// A tab stop as reported over a range, with how many of the paragraphs share it.
struct SteTabUse {
  SteTabRecord tab;
  int64_t count = 0;
};

void ste_SetTab(SteDocument& document, const SteRange* range, const SteTabRecord& tab, int16_t drawMode);
// A zero entry of `flags` skips its tab.
void ste_SetTabs(SteDocument& document, const SteRange* range, const std::vector<SteTabRecord>& tabs,
                 const std::vector<int64_t>* flags, int16_t drawMode);
// The tabs in force; `uniform` gets -1 for a tab that every paragraph with tabs has the same, 0 otherwise.
void ste_GetTabs(SteDocument& document, const SteRange* range, std::vector<SteTabUse>& tabs,
                 std::vector<int64_t>* uniform, int64_t* origin);

}  // namespace ruvi
