/*
 * Moves a document's view by changing one scroll position that is held between zero and a maximum.
 * Requests in units, distances, positions or text offsets become a signed distance and go through
 * ste_ScrollBy, which rounds, clamps and stores it and then calls ste_ScrollRedraw for the hooks,
 * the drawing and the caret. Range queries and clamping after a shrink write the position directly
 * instead. The maximum is worked out anew for each request, because layout may have changed the
 * extent of the text. scroll.previous must hold the old position before a move, since the redraw
 * takes its distance from the difference. Operations that measure the whole document leave the sub
 * references first and restore the path at the end.
 */
#include "styledtext/scrolling/scrolling.h"

#include <algorithm>

#include "styledtext/document/document.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/redisplay/redisplay.h"
#include "styledtext/selection/selection.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {
namespace {

// Set in the device's change flags by each ste_ScrollRedraw, even when the position did not
// change.
constexpr uint64_t kDeviceScrolled = 0x10;
// While this page flag is set, a scroll leaves the caret at its place on the screen and moves it
// through the text instead. ste_ScrollToOffset turns it off for its own duration.
constexpr int64_t kPageKeepsCaret = 0x400;
// Bounds the corrections in keepCaretOnScreen, which might not settle when a line is taller than
// the visible area.
constexpr int kCaretFollowTries = 3;

bool isActive(const SteDocument& document) { return (document.attributes & kDocInactive) == 0; }

// The visible area in document coordinates.
SteRect visibleInDocument(const SteDocument& document) {
  // The visible shape does not move with the scroll, so the position is added: a shape from 0 to
  // 400 at position 1000 gives 1000 to 1400.
  SteRect visible = document.visibleShape.bounds();
  ste_OffsetRect(visible, document.scroll.position.h, document.scroll.position.v);
  return visible;
}

// Rounds away from zero to a whole unit. The mask is the negated unit, so -16 gives ~(-16) + 1 =
// 16; a distance of 20 then becomes (20 + 15) / 16 * 16 = 32, and -20 becomes -32.
int64_t roundUp(int64_t distance, int64_t mask) {
  if (mask == kNoRounding || distance == 0) return distance;
  const int64_t unit = ~mask + 1;
  if (unit <= 1) return distance;
  const int64_t magnitude = (ste_Abs(distance) + unit - 1) / unit * unit;
  return distance < 0 ? -magnitude : magnitude;
}

// The display line under a vertical position of the document, as the view lays it out.
bool lineAt(SteDocument& document, int64_t v, int64_t& line, SteRect& rect) {
  // Without a view or any laid-out line it answers false and leaves the line and rectangle alone,
  // which callers take as no scroll.
  if (!document.textView) return false;
  const int64_t count = ste_ViewLineCount(document);
  if (count <= 0) return false;
  const int64_t offset = ste_ViewOffsetAtPoint(document, {v, document.pageShape.bounds().left});
  // Lines are numbered from 1. The clamp keeps a position above or below the text on the first or
  // last line.
  line = std::clamp<int64_t>(ste_ViewLineOf(document, offset, true), 1, count);
  ste_ViewLineRect(document, line, true, rect);
  return true;
}

// A block's vertical extent as the view lays it out: from its first character's line to its last one's.
void measureBlock(SteDocument& document, SteTextBlock& block) {
  // An empty block has no last character, so std::max measures its start twice. The larger bottom
  // wins, which keeps the extent at least as tall as the first line.
  if (!document.textView) return;
  SteRect first, last;
  ste_ViewCharRect(document, block.start(), first, true, 0);
  ste_ViewCharRect(document, std::max(block.start(), block.end() - 1), last, true, 0);
  block.bounds.top = first.top;
  block.bounds.bottom = std::max(first.bottom, last.bottom);
}

// The false answer past the last line also ends the loop in nearestLine.
bool lineRect(SteDocument& document, int64_t line, SteRect& rect) {
  if (line < 1 || line > ste_ViewLineCount(document)) return false;
  ste_ViewLineRect(document, line, true, rect);
  return true;
}

// The line that an edge of the visible area cuts, or the nearest one beyond it: toward the end, the line that ends
// first below the edge; toward the start, the one that begins last above it. A table row's lines are those of each
// cell in turn, so lines near the one found by number are looked at by where they lie.
bool nearestLine(SteDocument& document, int64_t line, int64_t edge, bool below, SteRect& found) {
  // Lines looked at on either side of the one found, so at most 65 rectangles are asked for.
  constexpr int64_t kNearby = 32;
  bool any = false;
  SteRect rect;
  for (int64_t n = std::max<int64_t>(1, line - kNearby); n <= line + kNearby && lineRect(document, n, rect); ++n) {
    const bool beyond = below ? rect.bottom > edge : rect.top < edge;
    // The best candidate lies beyond the edge but closest to it: with an edge of 400 and line
    // bottoms of 390, 410 and 430, searching toward the end keeps 410.
    if (beyond && (!any || (below ? rect.bottom < found.bottom : rect.top > found.top))) {
      found = rect;
      any = true;
    }
  }
  return any;
}

// Turns a unit code into a distance for ste_ScrollBy. A negative code goes toward the end and a
// positive one toward the start, but kScrollStart and kScrollEnd go by magnitude alone.
int64_t verticalDistance(SteDocument& document, int16_t code) {
  const int magnitude = ste_Abs(code);
  int64_t maxV = 0;
  ste_GetScrollMax(document, nullptr, &maxV);
  if (magnitude == kScrollStart) return document.scroll.position.v;
  // This may be more than what remains from the current position; ste_ScrollBy clamps it to the
  // rest of the way.
  if (magnitude == kScrollEnd) return -maxV;
  if (magnitude == 0 || magnitude > kScrollEnd) return 0;
  const SteRect visible = visibleInDocument(document);
  int64_t line = 0;
  SteRect rect;
  if (code < 0) {
    if (document.scroll.position.v >= maxV) return 0;
    const int64_t edge = visible.bottom;
    if (!lineAt(document, edge, line, rect)) return 0;
    // No line ends below the edge, so only room after the text is left and the scroll goes all the
    // way to the maximum.
    if (!nearestLine(document, line, edge, true, rect)) return -(maxV - document.scroll.position.v);
    // A step brings the cut line fully in, a page makes it the top line. With 1000 to 1400 visible
    // and a line from 1390 to 1410, the step is 1400 - 1410 = -10 and the page 1000 - 1390 = -390.
    return magnitude == kScrollStep ? edge - rect.bottom : visible.top - rect.top;
  }
  if (document.scroll.position.v <= 0) return 0;
  const int64_t edge = visible.top;
  if (!lineAt(document, edge, line, rect)) return 0;
  // Above the first line there is only the room before it.
  if (!nearestLine(document, line, edge, false, rect)) return document.scroll.position.v;
  // The mirror of the case toward the end: a page makes the cut line the bottom one. With 1000 to
  // 1400 visible and a line from 990 to 1010, the step is 10 and the page 1400 - 1010 = 390.
  return magnitude == kScrollStep ? edge - rect.top : visible.bottom - rect.bottom;
}

int64_t horizontalDistance(SteDocument& document, int16_t code) {
  int64_t maxH = 0;
  ste_GetScrollMax(document, &maxH, nullptr);
  const int64_t width = document.visibleShape.bounds().width();
  int64_t distance = 0;
  switch (ste_Abs(code)) {
    case kScrollStep: {
      // Widths below 8 would divide to zero and the step would not move, so they use 1.
      const int64_t unit = document.scroll.unitH != 0 ? document.scroll.unitH : width < 8 ? 1 : width / 8;
      distance = unit;
      break;
    }
    case kScrollPage: distance = width; break;
    case kScrollStart: distance = document.scroll.position.h; break;
    case kScrollEnd: distance = maxH; break;
    default: return 0;
  }
  return code < 0 ? -distance : distance;
}

// Puts the caret back where it stood on the screen before the scroll.
void keepCaretOnScreen(SteDocument& document) {
  // Works in two systems: caretFollow is relative to the visible area's top left, while the hook
  // takes document coordinates, hence the drawn scroll added below. The selection really moves, as
  // both points are replaced by the one found.
  const SteRect visible = document.visibleShape.bounds();
  auto& follow = document.scroll.caretFollow;
  for (int i = 0; i < kCaretFollowTries; ++i) {
    SteSelectionPoint point;
    if (document.hooks.PointToLineHook)
      document.hooks.PointToLineHook(
          document,
          {visible.top + follow.v + document.scroll.drawn.v, visible.left + follow.h + document.scroll.drawn.h}, false,
          point);
    document.selectionPoints.resize(2);
    document.selectionPoints[0] = document.selectionPoints[1] = point;
    // The cached caret is kept in screen coordinates as {v, h} and has to match the new point
    // before the caret is measured.
    document.cachedCaret[0] = follow.v + visible.top;
    document.cachedCaret[1] = follow.h + visible.left;
    SteRect caret;
    ste_GetCaretRect(document, -1, caret);
    ste_OffsetRect(caret, -document.scroll.drawn.h, -document.scroll.drawn.v);
    caret.top -= 2;
    caret.bottom += 2;
    // A caret that sticks out moves the asked point inward by the overshoot and a little more, and
    // the search runs again. With the top at 0, a caret top of -5 and follow.v of 4, the next try
    // uses 0 + 4 + 5 + 3 = 12.
    if (caret.top < visible.top)
      follow.v = visible.top + follow.v - caret.top + 3;
    else if (caret.bottom > visible.bottom)
      follow.v = visible.bottom - caret.bottom - 1 + follow.v;
    else
      break;
  }
  ste_DrawCaret(document, 8);
}

}  // namespace

SteRect ste_GetContentBounds(SteDocument& document) {
  const int64_t flags = document.pageInfo.flags();
  // With both flags set the page is the content, however little text it holds; otherwise the
  // laid-out text is.
  if ((flags & 0x20) && (flags & 0x4)) {
    SteRect bounds = document.pageShape.bounds();
    if (flags & kPageRepeats) {
      SteRepeat repeat;
      const StePoint bottom{document.scroll.textBounds.bottom + document.scroll.extraV, bounds.left};
      const int64_t pages = ste_PageIndexAtPoint(document, bottom, &repeat, false) + 1;
      // The last page has no gap after it. With a vertical repeat of 820, a gap of 20 and the text
      // ending on page index 2, three pages give top + 820 * 3 - 20 = top + 2440.
      bounds.bottom = bounds.top + repeat.vertical * pages - document.pageInfo.word(kPageGapVAt);
    }
    return bounds;
  }
  return document.scroll.textBounds;
}

void ste_GetScrollMax(SteDocument& document, int64_t* maxH, int64_t* maxV) {
  // The extent has to be current before it is read below, otherwise the maximum would describe the
  // text before its last layout.
  if (document.textView) ste_UpdateDocumentExtent(document, true);
  SteRect visible = document.visibleShape.bounds();
  // The scale is fixed point with 0x10000 as one to one, and content is measured unscaled. At
  // 0x20000 an area 400 high shows only 200 of the document, so the maximum grows.
  if (!(document.attributes & kDocOffsetByView) && document.view.scale != 0 && document.view.scale != 0x10000) {
    visible.bottom = visible.top + visible.height() * 0x10000 / document.view.scale;
    visible.right = visible.left + visible.width() * 0x10000 / document.view.scale;
  }
  const SteRect content = ste_GetContentBounds(document);
  const auto& scroll = document.scroll;
  // Content smaller than the visible area gives zero, which leaves nothing to scroll.
  const int64_t v = std::max<int64_t>(content.bottom + scroll.extraV - visible.bottom, 0);
  const int64_t h = std::max<int64_t>(content.right + scroll.extraH - visible.right, 0);
  // The mask rounds the maximum down to a whole unit: 1000 with a mask of -16 becomes 992.
  if (maxV) *maxV = scroll.roundingV == kNoRounding ? v : v & scroll.roundingV;
  if (maxH) *maxH = scroll.roundingH == kNoRounding ? h : h & scroll.roundingH;
}

// Has a side effect: a position beyond the maximum is pulled back before it is reported. An axis
// is touched only when one of its two values was asked for.
bool ste_GetScrollRange(SteDocument& document, int64_t* h, int64_t* v, int64_t* maxH, int64_t* maxV) {
  int64_t mostH = 0, mostV = 0;
  ste_GetScrollMax(document, &mostH, &mostV);
  auto& scroll = document.scroll;
  bool changed = false;
  if (h || maxH) {
    scroll.position.h = std::min(scroll.position.h, mostH);
    scroll.drawn.h = scroll.position.h;
  }
  if (v || maxV) {
    scroll.position.v = std::min(scroll.position.v, mostV);
    scroll.drawn.v = scroll.position.v;
  }
  const auto report = [&](int64_t* out, int64_t value, int64_t& last) {
    if (!out) return;
    *out = value;
    // A value that was not asked for neither counts as a change nor replaces what was last
    // reported, so a later query can still find it changed.
    changed = changed || value != last;
    last = value;
  };
  report(h, scroll.position.h, scroll.reportedH);
  report(v, scroll.position.v, scroll.reportedV);
  report(maxH, mostH, scroll.reportedMaxH);
  report(maxV, mostV, scroll.reportedMaxV);
  return changed;
}

// Both pairs of maximum pointers receive the same values and the units are one in both directions.
void ste_GetScrollInfo(SteDocument& document, int64_t* maxH, int64_t* maxV, int64_t* unitH, int64_t* unitV,
                       int64_t* maxH2, int64_t* maxV2) {
  int64_t h = 0, v = 0;
  ste_GetScrollMax(document, &h, &v);
  if (maxH) *maxH = h;
  if (maxV) *maxV = v;
  if (maxH2) *maxH2 = h;
  if (maxV2) *maxV2 = v;
  if (unitH) *unitH = 1;
  if (unitV) *unitV = 1;
}

// An axis whose pointer is null stays where it is. For the others the distance is rounded and then
// clamped, so rounding cannot carry the view outside its range, and the real movement is written
// back.
void ste_ScrollBy(SteDocument& document, int64_t* h, int64_t* v, bool noRoundH, bool noRoundV, bool notify,
                  int16_t drawMode, bool hasRange) {
  int64_t maxH = 0, maxV = 0;
  ste_GetScrollMax(document, &maxH, &maxV);
  auto& scroll = document.scroll;
  scroll.previous = scroll.position;
  StePoint next = scroll.position;
  if (v) {
    if (!noRoundV) *v = roundUp(*v, scroll.roundingV);
    // From position 100 a distance of 150 would reach -50; the clamp gives 0 and the distance
    // comes back as 100.
    next.v = std::clamp<int64_t>(scroll.position.v - *v, 0, maxV);
    *v = scroll.position.v - next.v;
  }
  if (h) {
    if (!noRoundH) *h = roundUp(*h, scroll.roundingH);
    next.h = std::clamp<int64_t>(scroll.position.h - *h, 0, maxH);
    *h = scroll.position.h - next.h;
  }
  if (!(next == scroll.position)) {
    // The caret is taken off before the position changes, while its place on the screen still
    // matches the old scroll. Ranges have no caret to hide.
    if (document.selectionPairCount == 0 && isActive(document)) {
      ste_BeginDrawing(document, nullptr, nullptr, 0);
      if (document.pageInfo.flags() & kPageKeepsCaret) {
        if (document.cachedCaret[1] == 0) ste_DrawCaret(document, 9);
        const SteRect visible = document.visibleShape.bounds();
        // Remembers where the caret stands relative to the visible corner; keepCaretOnScreen looks
        // for text at this place after the move.
        scroll.caretFollow = {document.cachedCaret[0] - visible.top, document.cachedCaret[1] - visible.left};
      }
      if (document.attributes & kDocCaretDrawn) ste_DrawCaret(document, 4);
      ste_EndDrawing(document);
    }
    document.attributes |= kDocLayoutChanged;
    scroll.position = next;
    if (!(document.attributes & kDocKeepDrawnScroll)) scroll.drawn = next;
  }
  // Called even when nothing moved, because it also flags the device and shows the caret.
  ste_ScrollRedraw(document, notify, drawMode, hasRange);
}

void ste_ScrollRedraw(SteDocument& document, bool notify, int16_t drawMode, bool hasRange) {
  auto& scroll = document.scroll;
  document.device.changeFlags |= kDeviceScrolled;
  if (!(scroll.previous == scroll.position)) {
    const int64_t dv = scroll.previous.v - scroll.position.v, dh = scroll.previous.h - scroll.position.h;
    if (notify && document.hooks.ScrollHook) {
      // Each axis gets a call of its own, also when its distance is zero, so a hook must accept a
      // call that moves nothing.
      document.hooks.ScrollHook(document, 0, dv, drawMode);
      document.hooks.ScrollHook(document, dh, 0, drawMode);
    }
    SteShape area = ste_NewShape(&document.visibleShape.bounds());
    // The bounds are recomputed because only the single rectangle was inset.
    if (scroll.inset) ste_InsetRect(area.rects[1], scroll.inset, scroll.inset), ste_RecomputeShapeBounds(area);
    if (document.hooks.ScrollBracketHook) document.hooks.ScrollBracketHook(document, &area, scroll.position.v, true);
    tmb_NotifyParagraphChange(document, -1, kParagraphsAll);
    if (drawMode != 0) {
      const SteSubRefPath path = ste_LeaveAllSubRefs(document, true);
      if (document.hooks.ScrollBracketHook) document.hooks.ScrollBracketHook(document, &area, scroll.position.v, false);
      // The flag is up only around the redraw of an edit scroll and is cleared after it in every
      // mode.
      if (drawMode == kDrawEdit) document.stateFlags |= kStateRedrawingScroll;
      ste_ViewRedraw(document, drawMode == kDrawNormal ? 1 : drawMode, false);
      document.stateFlags &= ~kStateRedrawingScroll;
      ste_RestoreSubRefPath(document, path);
    }
  }
  // The caret that the scroll hid is shown again, where it now stands.
  if (!hasRange && drawMode != 0 && isActive(document) && document.selectionPairCount == 0) {
    // With a range selected, without drawing or in an inactive document no caret is shown here.
    if (document.pageInfo.flags() & kPageKeepsCaret) {
      keepCaretOnScreen(document);
    } else {
      ste_BeginDrawing(document, nullptr, nullptr, 0);
      ste_DrawCaret(document, 8);
      ste_EndDrawing(document);
    }
  }
}

void ste_ScrollByUnits(SteDocument& document, int16_t horizontal, int16_t vertical, int16_t drawMode) {
  document.scroll.previous = document.scroll.position;
  // Lines and maximum are measured at the level of the whole document, so the sub references are
  // left before the distances are worked out.
  const SteSubRefPath path = ste_LeaveAllSubRefs(document, true);
  int64_t h = horizontalDistance(document, horizontal);
  int64_t v = verticalDistance(document, vertical);
  int64_t maxH = 0, maxV = 0;
  ste_GetScrollMax(document, &maxH, &maxV);
  // Rounding is dropped on an axis whose move reaches the maximum, since the clamp decides the
  // final position there.
  ste_ScrollBy(document, &h, &v, document.scroll.position.h - h >= maxH, document.scroll.position.v - v >= maxV, true,
               ste_EditDrawMode(drawMode) == kDrawEdit && drawMode == kDrawNormal ? 9 : drawMode,
               document.selectionPairCount > 0);
  ste_RestoreSubRefPath(document, path);
}

void ste_ScrollToPosition(SteDocument& document, int64_t h, int64_t v, int16_t drawMode) {
  auto& scroll = document.scroll;
  scroll.previous = scroll.position;
  const SteSubRefPath path = ste_LeaveAllSubRefs(document, true);
  int64_t maxH = 0, maxV = 0;
  ste_GetScrollMax(document, &maxH, &maxV);
  // Only the upper side is bounded here; a negative target is caught by the clamp in ste_ScrollBy.
  int64_t targetV = std::min(v, maxV);
  // Walk the blocks down to the first that shows at the target; blocks not yet measured are measured on the way,
  // and as the text grows so may the maximum that bounds the target.
  const SteRect visible = document.visibleShape.bounds();
  const auto count = static_cast<int64_t>(document.textBlocks.size());
  for (int64_t i = 0; i < count; ++i) {
    SteTextBlock& block = document.textBlocks[static_cast<size_t>(i)];
    if (block.flags() & kBlockRebuildLines) {
      measureBlock(document, block);
      if (document.hooks.ProgressHook) document.hooks.ProgressHook(document, kProgressMeasure, i, count);
      // Only a block that reaches below the text's known extent can raise the maximum; asking again for every
      // block would measure the whole text once a block.
      if (block.bounds.bottom > scroll.textBounds.bottom) {
        int64_t measured = 0;
        ste_GetScrollMax(document, &maxH, &measured);
        if (measured != maxV) {
          maxV = measured;
          targetV = std::min(v, maxV);
        }
      }
    }
    // Stops at the first block that overlaps the view at the target, so blocks further down stay
    // unmeasured. With 0 to 400 visible and a target of 1000, a block from 950 to 1100 ends the
    // walk.
    if (block.bounds.bottom > visible.top + targetV && block.bounds.top < visible.bottom + targetV) break;
  }
  const int64_t targetH = std::min(h, maxH);
  // Distance is position minus target, so a target further down gives a negative one.
  int64_t dh = scroll.position.h - targetH, dv = scroll.position.v - targetV;
  // The first call tells the hooks but draws nothing. The second draws with notify off, so
  // ScrollHook hears of the move once; it relies on scroll.previous still holding the old
  // position.
  ste_ScrollBy(document, &dh, &dv, targetH >= maxH, v >= maxV, true, 0, document.selectionPairCount > 0);
  if ((dh || dv) && drawMode != 0) ste_ScrollRedraw(document, false, drawMode, document.selectionPairCount > 0);
  ste_RestoreSubRefPath(document, path);
}

void ste_ScrollDistance(SteDocument& document, int64_t h, int64_t v, int16_t drawMode) {
  int64_t maxH = 0, maxV = 0;
  ste_GetScrollMax(document, &maxH, &maxV);
  // Rounding is also dropped when the move reaches the start, not only at the maximum.
  const bool reachesH = document.scroll.position.h - h >= maxH || document.scroll.position.h - h <= 0;
  const bool reachesV = document.scroll.position.v - v >= maxV || document.scroll.position.v - v <= 0;
  ste_ScrollBy(document, &h, &v, reachesH, reachesV, true, drawMode, document.selectionPairCount > 0);
}

bool ste_ClampScroll(SteDocument& document, int16_t drawMode, bool extent) {
  auto& scroll = document.scroll;
  scroll.previous = scroll.position;
  const SteSubRefPath path = ste_LeaveAllSubRefs(document, true);
  // The extent comes first, because the maximum below has to reflect the text after it shrank.
  ste_UpdateDocumentExtent(document, extent);
  int64_t maxH = 0, maxV = 0;
  ste_GetScrollMax(document, &maxH, &maxV);
  bool moved = false;
  // Only a position beyond the maximum is changed; one within range stays, so the view does not
  // jump on each edit.
  if (scroll.position.v > maxV) {
    scroll.position.v = maxV;
    if (!(document.attributes & kDocKeepDrawnScroll)) scroll.drawn.v = maxV;
    moved = true;
  }
  if (scroll.position.h > maxH) {
    scroll.position.h = maxH;
    if (!(document.attributes & kDocKeepDrawnScroll)) scroll.drawn.h = maxH;
    moved = true;
  }
  ste_RestoreSubRefPath(document, path);
  // Paragraphs are told even when the position was still in range.
  tmb_NotifyParagraphChange(document, -1, kParagraphsAll);
  if (moved && drawMode != 0) ste_ScrollRedraw(document, true, drawMode == kDrawNormal ? 9 : drawMode, false);
  return moved;
}

bool ste_ScrollToOffset(SteDocument& document, int64_t offset, int64_t marginH, int64_t marginV, int16_t drawMode,
                        bool centre) {
  const int64_t pageFlags = document.pageInfo.flags();
  // Left on, the flag would make the scroll drag the caret along the text instead of bringing the
  // offset into view. The saved flags go back before returning.
  document.pageInfo.setFlags(pageFlags & ~kPageKeepsCaret);
  auto& scroll = document.scroll;
  scroll.previous = scroll.position;
  SteRect caret;
  ste_GetCaretRect(document, offset, caret);
  caret.top -= 1;
  caret.bottom += 1;
  const SteRect visible = visibleInDocument(document);
  const SteSubRefPath path = ste_LeaveAllSubRefs(document, true);
  int64_t maxH = 0, maxV = 0;
  ste_GetScrollMax(document, &maxH, &maxV);

  const int64_t height = visible.height();
  // A caret taller than the view can never fit, so a strip one unit high at its middle stands for
  // it.
  if (caret.height() > height) {
    const int64_t middle = (caret.top + caret.bottom) / 2;
    caret.top = middle;
    caret.bottom = middle + 1;
    marginV = 0;
  } else if (caret.height() > height / 4 || marginV > height / 3) {
    marginV = 0;
  }
  marginH = std::min(marginH, visible.width() / 2);
  int64_t dv = 0, dh = 0;
  if (!(document.stateFlags & kStateNoAutoScrollV)) {
    // With the visible bottom at 400, the caret bottom at 520 and a margin of 10, dv is 400 - 520
    // - 10 = -130, which leaves the caret 10 above the new bottom. Centring adds half the height.
    if (caret.bottom > visible.bottom)
      dv = visible.bottom - caret.bottom - marginV - (centre ? height / 2 : 0);
    else if (caret.top < visible.top)
      dv = marginV + visible.top - caret.top + (centre ? height / 2 : 0);
  }
  if (!(document.stateFlags & kStateNoAutoScrollH)) {
    if (caret.right > visible.right)
      dh = visible.right - marginH - caret.right;
    else if (caret.left < visible.left)
      dh = marginH + visible.left - caret.left;
  }
  bool moved = false;
  if (dv != 0 || dh != 0) {
    ste_ScrollBy(document, &dh, &dv, scroll.position.h - dh >= maxH, scroll.position.v - dv >= maxV, true,
                 drawMode == kDrawNormal ? 9 : drawMode, document.selectionPairCount > 0);
    // The scroll moved the caret on the screen, so its cached place no longer holds.
    document.cachedCaret[0] = document.cachedCaret[1] = 0;
    scroll.previous = scroll.position;
    // ste_ScrollBy wrote back the real movement, so a request that was clamped to nothing counts
    // as not moved.
    moved = dv != 0 || dh != 0;
  }
  document.pageInfo.setFlags(pageFlags);
  ste_RestoreSubRefPath(document, path);
  return moved;
}

}  // namespace ruvi
