// Removing text: ranges or the selection, block by block, keeping the style and paragraph runs and the use counts
// of their tables consistent; the editing keys found in typed text; and the insertion style, the style the next
// typed character gets.
#pragma once

#include <cstdint>

#include "styledtext/runs/run.h"

namespace ruvi {

struct SteDocument;

// What a deletion in one block reports for the redraw; the layout fields stay zero on this platform.
struct SteChangeRecord {
  int64_t first = 0;
  int64_t start = 0;
  int64_t textLength = 0;
  int64_t value = 0;
  int16_t words[4] = {};
};

SteDocument& ste_DeleteRange(SteDocument& document, const SteRange* range, int16_t drawMode);
// Deletes from `from` towards `to`, but not past the end of the block holding `from`; `to` returns the end reached.
int64_t ste_DeleteInBlock(SteDocument& document, int64_t from, int64_t& to, SteChangeRecord* change, int16_t drawMode);
// The bytes that a backspace, or a forward delete, removes with the caret at `caret`: the character before it, or at
// it, within its table cell; empty where the key removes nothing, as at a cell's edge or at the end of a line, not an
// empty one, just before a table.
SteRange ste_KeyDeletionRange(SteDocument& document, bool backspace, int64_t caret);
void ste_HandleEditingKey(SteDocument& document, const char* key, int64_t index, uint16_t modifiers, int16_t drawMode);
void ste_DeriveInsertionStyle(SteDocument& document);
uint16_t ste_StyleAtCaret(SteDocument& document);
void ste_ApplyInsertionStyleHook(SteDocument& document);
void ste_RetainRunsAt(SteDocument& document, int64_t offset, uint16_t& style, uint16_t* paragraph, bool take);
void ste_RestoreRunsAt(SteDocument& document, uint16_t style, uint16_t paragraph, int64_t offset);
void ste_RelayoutAtOffset(SteDocument& document, int64_t offset, SteChangeRecord* change);

}  // namespace ruvi
