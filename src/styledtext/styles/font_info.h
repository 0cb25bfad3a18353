// Reading and applying the font of a range, through the styles of its runs.
#pragma once

#include <cstdint>

#include "styledtext/records/font_record.h"
#include "styledtext/records/style_record.h"
#include "styledtext/runs/run.h"

namespace ruvi {

struct SteDocument;

// With `accumulate` false the output starts cleared with a full mask; otherwise the runs merge into it.
int64_t ste_GetFontInfo(SteDocument& document, const SteRange* range, bool accumulate, SteFontRecord& font,
                        SteFontMask& mask);
void ste_SetFontInfo(SteDocument& document, const SteRange* range, const SteFontRecord& font, const SteFontMask& mask,
                     int16_t drawMode);
void ste_SetStyleFontInfo(SteDocument& document, const SteRange* range, const SteStyleRecord& style,
                          const SteStyleMask& styleMask, const SteFontRecord& font, const SteFontMask& fontMask,
                          int16_t drawMode);

}  // namespace ruvi
