// An area as the union of a list of rectangles. Subtraction keeps them disjoint.
#pragma once

#include <vector>

#include "platform/base/geometry.h"

namespace ruvi {

using RectList = std::vector<GfxRect>;

// The parts of `rect` outside `hole`: above, below, left, right.
RectList rgn_SubtractRect(const GfxRect& rect, const GfxRect& hole);
void rgn_SubtractFromList(RectList& list, const GfxRect& hole);

}  // namespace ruvi
