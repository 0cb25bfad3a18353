// Styled text moves between documents as whole documents: a copy of a range is a new document holding its text,
// styles, paragraph formats and hyperlinks; a paste inserts the whole of such a document into another. A copy of
// several ranges keeps them, relative to the first, so that a paste puts each piece at the same distance.
#pragma once

#include <cstdint>

#include "styledtext/document/document.h"
#include "styledtext/memory/mem_ref.h"
#include "styledtext/runs/run.h"

namespace ruvi {

inline constexpr int kReasonCopy = 5;
inline constexpr int kReasonPaste = 6;

// Null when nothing is selected or memory ran out.
SteDocPtr ste_CopyRange(SteDocument& document, const SteRange* range);
SteDocPtr ste_CutRange(SteDocument& document, const SteRange* range, int16_t drawMode);
// The text bytes of every range one after the other, in a reference of the document's memory globals.
SteMemRef ste_CopyTextBytes(SteDocument& document, const SteRange* range);
// The buffer must hold the total length of the ranges; 0 when nothing is selected.
int64_t ste_CopyTextToBuffer(SteDocument& document, const SteRange* range, char* buffer);
// Offset -1 is the caret. Text only: the text takes the target's insertion style. Exact paragraphs: the pasted
// formats replace that of the paragraph the text goes into.
void ste_PasteDocument(SteDocument& target, SteDocument& source, int64_t offset, bool textOnly, int16_t drawMode,
                       bool exactParagraphs);
void ste_InsertDocument(SteDocument& target, SteDocument& source, int64_t offset, bool textOnly, int16_t drawMode);
uint16_t ste_TransferStyle(SteDocument& target, SteDocument& source, int reason, const SteStyleRecord& style);

}  // namespace ruvi
