// Putting bytes of text into a document: typed keys (which may wait in the typing buffer), pasted and imported
// text (in chunks that never split a UTF-8 character), and the shift of everything behind the insertion point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "styledtext/runs/run_list.h"

namespace ruvi {

struct SteDocument;
struct SteFloatAnchor;
class SteTextBlock;

enum SteInsertMode : int16_t { kInsertTyped = 0, kInsertTypedText = 1, kInsertRaw = 2, kInsertFlushed = 3 };
enum SteKeyModifier : uint16_t { kKeyExtend = 0x1, kKeyByWord = 0x200, kKeyKeyboard = 0x4000, kKeyNoRuns = 0x8000 };

// The text may be the document's own: it is copied before anything moves.
int16_t ste_InsertText(SteDocument& document, const char* bytes, int64_t length, int64_t position, int16_t mode,
                       uint16_t modifiers, int16_t drawMode);
int16_t ste_FlushTyping(SteDocument& document);
int64_t ste_GetCaretOffset(const SteDocument& document);
// The new length of the block that took the bytes, or 0 when it could not grow.
int64_t ste_InsertBytes(SteDocument& document, const char* bytes, int64_t length, int64_t offset, int16_t mode);
void ste_InsertTypedRun(SteDocument& document, const char* bytes, int64_t start, int64_t count, int16_t drawMode);
// May replace a tab or paragraph break typed inside a table cell.
int16_t ste_IsEditingChar(SteDocument& document, int64_t offset, char* byte);
void ste_ShiftOffsets(SteDocument& document, SteTextBlock& block, size_t blockIndex, int64_t offset, int64_t length,
                      int64_t charCount, bool styleRule, bool paragraphRule);
void ste_ShiftRunOffsets(SteRunList& runs, int64_t offset, int64_t length, bool rule);
void ste_UpdateTrailingBreak(SteDocument& document);
// The first anchor at or after the offset and how many follow it; null when there is none.
SteFloatAnchor* ste_FindAnchorAtOffset(SteDocument& document, int64_t offset, int64_t& count);
void ste_SmartQuoteHook(SteDocument& document, int64_t caret, uint64_t classBits, char* buffer, int16_t& length);

}  // namespace ruvi
