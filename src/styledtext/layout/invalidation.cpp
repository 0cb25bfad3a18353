/*
 * Marks text blocks for layout after a change and works out which repeated page a point falls on.
 * ste_InvalidateRange has ste_MarkRangeChanged set the flags and then, while the view is active,
 * notifies it of the blocks between the two ends. ste_PageIndexAtPoint stands apart from both and
 * works from the page shape, the gaps and the scroll position.
 */
#include "styledtext/layout/invalidation.h"

#include <algorithm>

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {

void ste_MarkRangeChanged(SteDocument& document, int64_t from, int64_t to) {
  document.attributes |= kDocLayoutChanged;
  ste_DropLayoutCache(document, from, to);
  ste_ClearCurrentLaidOut(document);
  size_t first = 0;
  ste_FindBlock(document, from, &first, false);
  auto& blocks = document.textBlocks;
  for (size_t i = first; i < blocks.size(); ++i) {
    uint16_t& flags = blocks.flagsAt(i);
    flags = (flags & kBlockKept) | kBlockNew;
    // The test follows the marking, so an empty range still marks the block found for `from`. With
    // blocks 0 to 10 and 10 to 20, a `to` of 10 marks just the first.
    if (blocks.endAt(i) >= to) break;
  }
  // Points of this level at or after the first marked block are placed again.
  auto& points = document.selectionPoints;
  // Offsets count within one level, so points of another level cannot be compared with these
  // blocks.
  if (points.empty() || points.front().subRef != document.currentSubRef) return;
  const int64_t start = blocks.startAt(first);
  const size_t count = document.selectionPairCount == 0 ? 1 : points.size();
  for (size_t i = 0; i < count && i < points.size(); ++i)
    if (points[i].offset >= start) points[i].state |= kPointNeedsRedraw;
  if (document.selectionPairCount == 0) document.cachedCaret[0] = document.cachedCaret[1] = 0;
}

void ste_InvalidateRange(SteDocument& document, int64_t from, int64_t to) {
  const SteSubRefPath path = ste_LeaveAllSubRefs(document, false);
  ste_MarkRangeChanged(document, from, to);
  if (ste_ViewActive(document)) {
    size_t first = 0, last = 0;
    ste_FindBlock(document, from, &first, false);
    ste_FindBlock(document, to, &last, false);
    // `last` is included, so a range within one block still gives one notice.
    for (size_t i = first; i <= last; ++i)
      tmb_NotifyParagraphChange(document, static_cast<int64_t>(i), kParagraphChanged);
  }
  while (document.currentSubRef) {
    ste_LeaveSubRef(document);
    ste_MarkRangeChanged(document, 0, document.textLength);
  }
  ste_RestoreSubRefPath(document, path);
}

int16_t ste_PageIndexAtPoint(SteDocument& document, StePoint point, SteRepeat* repeat, bool unscroll) {
  SteRect page = document.pageShape.bounds();
  if (unscroll) ste_OffsetRect(page, -document.scroll.drawn.h, -document.scroll.drawn.v);
  const SteRect& text = document.scroll.textBounds;
  const int64_t gapV = document.pageInfo.word(kPageGapVAt), gapH = document.pageInfo.word(kPageGapHAt);
  const int64_t lowest = (text.bottom - 1 - text.top) + page.top + gapV + document.pageInfo.word(kPageOffsetVAt);
  int64_t index = 0;
  SteRepeat out;
  out.lowestV = lowest;
  if (document.pageInfo.flags() & kPageRepeats) {
    // A page and gap that add up to zero would divide by zero below, so the step becomes 1.
    const int64_t step = page.height() + gapV == 0 ? 1 : page.height() + gapV;
    // With a top of 0 and a step of 720, a point at 1500 gives index 2 and an offset of 1440. A
    // point below `lowest` counts as being at `lowest`, which bounds the index.
    index = (std::min(point.v, lowest) - page.top) / step;
    out.offset.v = step * index;
    out.vertical = step;
  } else {
    const int64_t step = page.width() + gapH == 0 ? 1 : page.width() + gapH;
    index = (point.h - page.left) / step;
    out.offset.h = step * index;
    out.horizontal = step;
  }
  if (repeat) *repeat = out;
  return static_cast<int16_t>(index);
}

}  // namespace ruvi
