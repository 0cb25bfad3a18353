// Finding, making, cutting and loading the text blocks of a document, and the small document accessors that go
// with them. Block lookups always answer a block: an offset at or past the end gives the last one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "styledtext/blocks/text_block.h"
#include "styledtext/records/style_record.h"

namespace ruvi {

struct SteDocument;

SteTextBlock& ste_FindBlock(SteDocument& document, int64_t offset, size_t* index, bool load);
SteTextBlock& ste_FindBlockByChar(SteDocument& document, int64_t charIndex, size_t* index, bool load);
// With a text the block takes it; without one, and unless told to leave it empty, it gets an empty one.
void ste_InitBlock(SteDocument& document, int64_t start, int64_t charStart, std::string* text, SteTextBlock& block,
                   bool leaveEmpty);
// Keeps every block within the size limit and removes empty and flagged ones; true when anything changed.
bool ste_BalanceBlocks(SteDocument& document);
// Inserting into or deleting from a block notes it, so that balancing after edits visits only the blocks noted.
void ste_NoteEditedBlock(SteDocument& document, size_t index);
// Moves the offsets of every block after the one at `index`; whole pages of blocks move at once.
void ste_ShiftBlocksAfter(SteDocument& document, size_t index, int64_t bytes, int64_t chars);
// The same as ste_BalanceBlocks when only the noted blocks can need it.
bool ste_BalanceEditedBlocks(SteDocument& document);
// The default split hook: an offset within the block, 0 when it cannot be split.
int64_t ste_FindSplitPoint(SteDocument& document, const SteTextBlock& block);
// The default load hook: brings the text of a lazily read block into memory.
void ste_LoadBlockText(SteDocument& document, SteTextBlock& block);
// The bytes from `offset` to the end of its block; empty at or past the end of the text.
std::string_view ste_TextPointer(SteDocument& document, int64_t offset);
std::string_view ste_GetTextPointer(SteDocument& document, int64_t offset);
// -1: the insertion point; other negative values 0; beyond the text, or kSteTextEnd, the text length.
int64_t ste_NormalizeOffset(const SteDocument& document, int64_t offset);
void ste_SetBackColor(SteDocument& document, const SteColor& color);
SteColor ste_GetBackColor(const SteDocument& document);
void ste_SetOriginMode(SteDocument& document, int64_t value);
int64_t ste_GetOwnerId(const SteDocument& document);
int64_t ste_NextUniqueId(SteDocument& document);
void ste_MarkSelectionForUpdate(SteDocument& document);
// The offset after the next paragraph character at or after `offset`, or the text length.
int64_t ste_NextParagraphStart(SteDocument& document, int64_t offset);
// The whole text of a document, block after block (for callers and tests that want it in one piece).
std::string ste_DocumentText(SteDocument& document);

}  // namespace ruvi
