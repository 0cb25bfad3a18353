// Where a document's view stands over its content, and what the scroll operations keep between calls.
// Positions are {v, h}; a positive scroll distance moves toward the start.
#pragma once

#include <cstdint>

#include "styledtext/geometry/shape.h"

namespace ruvi {

inline constexpr int64_t kNoRounding = -1;

struct SteScrollState {
  StePoint position;
  StePoint previous;
  StePoint drawn;  // follows the position unless the document keeps it (attribute 0x10)
  // What ste_GetScrollRange last answered.
  int64_t reportedH = 0;
  int64_t reportedV = 0;
  int64_t reportedMaxH = 0;
  int64_t reportedMaxV = 0;
  int64_t extraH = 0;               // added to the content's right edge
  int64_t extraV = 0;               // added to its bottom
  int64_t unitH = 0;                // 0: an eighth of the visible width
  int64_t roundingH = kNoRounding;  // not (unit - 1)
  int64_t roundingV = kNoRounding;
  StePoint caretFollow;  // the caret relative to the visible area's top left
  int16_t inset = 0;     // of the visible area, for the scroll notices
  int64_t topBlock = 0;  // the block at the scroll position
  // The laid-out text's bounds after layout, and the lower edge of its last block.
  SteRect textBounds;
  int64_t lastBlockBottom = 0;
};

}  // namespace ruvi
