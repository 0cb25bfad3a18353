// Reading and applying paragraph formats over the paragraphs a range touches.
#pragma once

#include <cstdint>

#include "styledtext/records/paragraph_record.h"
#include "styledtext/runs/run.h"

namespace ruvi {

struct SteDocument;

int64_t ste_GetParagraphFormat(SteDocument& document, const SteRange* range, bool accumulate,
                               SteParagraphRecord& record, SteParagraphMask& mask);
// With `cellFlag` a table paragraph reports the format of the cell that holds the range's start.
int64_t ste_GetParagraphFormatEx(SteDocument& document, const SteRange* range, bool accumulate,
                                 SteParagraphRecord& record, SteParagraphMask& mask, bool reserved, bool cellFlag);
void ste_SetParagraphFormat(SteDocument& document, const SteRange* range, const SteParagraphRecord& record,
                            const SteParagraphMask& mask, int16_t drawMode);
// `tablesOnly`: only table paragraphs change; `cellsAware`: ranges widen to whole tables, and tabs and cells are
// never applied to table paragraphs.
void ste_SetParagraphFormatEx(SteDocument& document, const SteRange* range, const SteParagraphRecord& record,
                              const SteParagraphMask& mask, bool tablesOnly, bool cellsAware, int16_t drawMode);
void ste_SetTableParagraphFormat(SteDocument& document, const SteRange* range, const SteParagraphRecord& record,
                                 const SteParagraphMask& mask, bool tables, int16_t drawMode);
void ste_GetParagraphFormatAt(const SteDocument& document, size_t index, SteParagraphRecord& record);

}  // namespace ruvi
