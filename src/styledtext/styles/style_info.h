// Reading and applying character style over a range: what is in force (with a mask of the fields that agree),
// applying masked fields run by run, and the small style lookups selection and the text member use.
#pragma once

#include <cstdint>

#include "styledtext/records/style_record.h"
#include "styledtext/runs/run.h"

namespace ruvi {

struct SteDocument;

// Set while a named style is being applied: the per-run step then keeps a run's local changes.
inline constexpr uint64_t kStateApplyingNamedStyle = 0x100000000;

// compareMode 0: the style of the first run and a mask of what agrees over the range; otherwise the mask gains
// what equals `style` as given. Answers the first range's start, or the insertion point.
int64_t ste_GetStyleInfo(SteDocument& document, const SteRange* range, int compareMode, SteStyleRecord& style,
                         SteStyleMask& mask);
// Applies the masked fields over the range, never the font index.
void ste_SetStyleInfo(SteDocument& document, const SteRange* range, const SteStyleRecord& style,
                      const SteStyleMask& mask, int16_t drawMode);
void ste_ApplyStyleInfo(SteDocument& document, const SteRange* range, const SteStyleRecord& style,
                        const SteStyleMask& mask, int16_t drawMode, bool trimBlanks);
// The first run from `offset` on whose masked fields (each ANDed with `andMask` when given) equal the reference;
// `offset` and `end` then bound it and the matching runs after it.
bool ste_FindStyleRun(SteDocument& document, int64_t& offset, int64_t& end, const SteStyleRecord& reference,
                      const SteStyleMask& mask, const SteStyleRecord* andMask);
uint64_t ste_GetStyleClassAt(SteDocument& document, int64_t offset, SteRange* range);
bool ste_CopyStyleById(SteDocument& document, int64_t styleId, SteStyleRecord& style);

}  // namespace ruvi
