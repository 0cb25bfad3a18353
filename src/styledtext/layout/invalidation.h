// After a change, the affected blocks are marked for layout, their cached positions dropped and the view told
// which paragraphs changed; and the page index of a point in a document whose page area repeats.
#pragma once

#include <cstdint>

#include "styledtext/geometry/shape.h"

namespace ruvi {

struct SteDocument;

// Marks [from, to) in the current level and the whole text of every enclosing sub-reference level.
void ste_InvalidateRange(SteDocument& document, int64_t from, int64_t to);
void ste_MarkRangeChanged(SteDocument& document, int64_t from, int64_t to);

struct SteRepeat {
  StePoint offset;  // of the page the point is on
  int64_t horizontal = 0;
  int64_t vertical = 0;
  int64_t lowestV = 0;
};
int16_t ste_PageIndexAtPoint(SteDocument& document, StePoint point, SteRepeat* repeat, bool unscroll);

}  // namespace ruvi
