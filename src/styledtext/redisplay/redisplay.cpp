/*
 * Runs a redraw as a bracket of temporary state: document fields are saved, replaced by the
 * caller's device, page, shapes or scroll shift, handed to the view, then put back. The
 * full-document and mark-everything paths both go through ste_Redraw, which also takes the caret
 * off before the view draws and puts it back afterwards. Highlight updates instead notify the
 * affected paragraphs and then ask the view directly. The view reads its settings from the shared
 * document, so state must be set before the view call and restored after the closing drawing hook.
 */
#include "styledtext/redisplay/redisplay.h"

#include <algorithm>
#include <optional>

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/runs/style_walker.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {

namespace {

constexpr int16_t kAttrMarked = 27;
constexpr int kRedrawFull = 1;
constexpr int kRedrawKeep = 2;
// Stored as the end offset of the saved highlight, with start 0, when nothing is highlighted.
constexpr int64_t kNoHighlight = -1;

bool hidesCaret(int16_t drawMode) { return drawMode == 1 || drawMode == 2 || drawMode == 5; }
bool active(const SteDocument& document) { return !(document.attributes & kDocInactive); }

// Both ends are inclusive: offsets that fall in blocks 2 and 4 notify blocks 2, 3 and 4.
void notifyParagraphs(SteDocument& document, int64_t from, int64_t to) {
  size_t first = 0;
  size_t last = 0;
  ste_FindBlock(document, from, &first, false);
  ste_FindBlock(document, to, &last, false);
  for (size_t i = first; i <= last; ++i) {
    tmb_NotifyParagraphChange(document, static_cast<int64_t>(i), kParagraphChanged);
  }
}

}  // namespace

int64_t ste_Redraw(SteDocument& document, const SteDevice* device, int64_t start, const SteSubRefPtr& subRef,
                   const SteShape* visible, const StePoint* adjustment, int16_t drawMode, bool showCaret, int kind) {
  if (drawMode == kDrawNone) return 0;
  // A whole redraw (start -1) is drawn at the top level; any other at the level of the given nested text, left
  // up to. The levels left come back afterwards.
  std::optional<SteSubRefPath> levels;
  if (start == -1) {
    if (document.currentSubRef) levels = ste_LeaveAllSubRefs(document, true);
  } else if (subRef != document.currentSubRef) {
    levels = ste_LeaveAllSubRefs(document, false);
    while (document.currentSubRef && document.currentSubRef != subRef) ste_LeaveSubRef(document);
  }
  // Taken after a caller such as ste_DrawDocument has set its change flags, so those flags are
  // still there once the device is put back.
  const SteDevice saved = document.device;
  document.attributes &= ~static_cast<uint64_t>(kDocFormattingChanged);
  if (device) document.device = *device;
  const StePoint scroll = document.scroll.position;
  // The adjustment is subtracted: a scroll of 100 with an adjustment of 30 draws at 70.
  if (adjustment) document.scroll.position = {scroll.v - adjustment->v, scroll.h - adjustment->h};
  ste_BeginDrawing(document, nullptr, visible, 0);
  bool wasShown = false;
  const bool caretMoves = hidesCaret(drawMode) && document.selectionPairCount == 0;
  if (caretMoves && !(document.attributes & kDocCaretNeverDrawn)) {
    // Read before the erase, since the drawn flag may no longer tell afterwards. The erase passes
    // false because the drawing bracket is already open.
    wasShown = (document.attributes & kDocCaretDrawn) != 0;
    ste_EraseCaret(document, false);
  }
  ste_ViewRedraw(document, kind, false);
  if (document.textLength == 0 && (document.pageInfo.flags() & kPageEmptyKeepsFirstLine) &&
      !document.textBlocks.empty()) {
    // The caret of an empty text stands on its first line.
    document.cachedCaret[0] =
        document.textBlocks.front().bounds.top + document.device.originV - document.scroll.position.v;
  }
  // The nested level must be back before the caret test below, which compares the selection's
  // level with the current one.
  if (levels) ste_RestoreSubRefPath(document, *levels);
  if (showCaret && active(document) && !(document.attributes & kDocCaretNeverDrawn) &&
      !document.selectionPoints.empty() && document.selectionPoints[0].subRef == document.currentSubRef) {
    ste_DrawCaret(document, 8);
    if (caretMoves && wasShown) {
      // The flag is cleared first, so the hook gets the second verb with the caret marked as not
      // drawn.
      document.attributes &= ~static_cast<uint64_t>(kDocCaretDrawn);
      ste_DrawCaret(document, 3);
    }
  }
  // Closes the bracket while the replacement device is still in place, so the hook gets the port
  // it was opened with.
  ste_EndDrawing(document);
  document.attributes &= ~kDocClearedAfterRedraw;
  document.device = saved;
  document.scroll.position = scroll;
  // Runs last, when device and scroll are the document's own again. A whole redraw, start -1, is
  // reported as position 0.
  if (document.hooks.UpdateDoneHook)
    document.hooks.UpdateDoneHook(document, tmb_ByteToChar(document, std::max<int64_t>(start, 0)));
  return 0;
}

int64_t ste_RedrawDocument(SteDocument& document, const SteDevice* device, int64_t start, const SteSubRefPtr& subRef,
                           const SteShape* visible, const StePoint* adjustment, int16_t drawMode, bool showCaret) {
  const int64_t result =
      ste_Redraw(document, device, start, subRef, visible, adjustment, drawMode, showCaret, kRedrawKeep);
  // Tested after the redraw, so a request raised during it is honoured. This second pass uses the
  // document's own device and scroll.
  if (document.stateFlags & kStateRedrawAgain) ste_RequestRedraw(document, drawMode, kRedrawKeep);
  return result;
}

void ste_DrawDocument(SteDocument& document, const SteRange* range, const SteDevice* device, const SteShape* visible,
                      const SteShape* page, const StePoint* adjustment, int16_t drawMode, int kind) {
  const SteSubRefPtr levels = document.currentSubRef;
  // With no current nested text and a null one passed on, ste_Redraw finds no levels to leave,
  // whatever the start. The saved level returns at the end.
  document.currentSubRef = nullptr;
  const SteShape savedPage = document.pageShape;
  const SteShape savedVisible = document.visibleShape;
  const SteDevice savedDevice = document.device;
  if (page) {
    document.pageShape = *page;
    // Lines were broken for the old page shape, so every block is marked for rebuilding, and again
    // once the old shape returns.
    for (SteTextBlock& block : document.textBlocks) block.flags() |= kBlockRebuildLines;
    document.device.changeFlags |= kDeviceReplaced;
  }
  if (visible) document.visibleShape = *visible;
  if (device) {
    document.device = *device;
    document.device.changeFlags |= kDeviceReplaced;
  }
  // Only the range's end is passed on, as the start. The caret is left out when a nested text was
  // current, and is drawn below once that level is back.
  ste_Redraw(document, nullptr, range ? range->end : -1, nullptr, nullptr, adjustment, drawMode, !levels, kind);
  ste_RequestRedraw(document, drawMode, kind);
  if (page) {
    document.pageShape = savedPage;
    for (SteTextBlock& block : document.textBlocks) block.flags() |= kBlockRebuildLines;
    document.device.changeFlags |= kDevicePageInfo;
  }
  if (visible) document.visibleShape = savedVisible;
  if (device) {
    document.device = savedDevice;
    document.device.changeFlags |= kDeviceReplaced;
  }
  document.currentSubRef = levels;
  if (levels && active(document)) {
    ste_BeginDrawing(document, nullptr, nullptr, 0);
    ste_DrawCaret(document, 8);
    ste_EndDrawing(document);
  }
}

void ste_DrawAll(SteDocument& document, const SteDevice* device, const SteShape* visible, const SteShape* page,
                 const StePoint* adjustment, int16_t drawMode) {
  // The end of -1 becomes the start that ste_Redraw takes as a whole redraw.
  const SteRange all{0, -1};
  ste_DrawDocument(document, &all, device, visible, page, adjustment, drawMode, 0);
}

void ste_RequestRedraw(SteDocument& document, int16_t drawMode, int kind) {
  if (drawMode == kDrawNone) return;
  // Kinds 0 and 1 pass through and any other becomes 2, so 7 is sent as 2.
  ste_ViewRedraw(document, kind == kRedrawFull ? kRedrawFull : kind != 0 ? kRedrawKeep : 0, false);
}

void ste_BeginDrawing(SteDocument& document, const SteDevice* device, const SteShape*, int) {
  if (document.hooks.DrawingHook) document.hooks.DrawingHook(document, 0, (device ? *device : document.device).port);
}

void ste_EndDrawing(SteDocument& document) {
  if (document.hooks.DrawingHook) document.hooks.DrawingHook(document, 1, document.device.port);
}

// Opens no drawing bracket itself, so callers put one around it.
void ste_DrawCaret(SteDocument& document, int verb) {
  if (document.selectionPairCount != 0 || !document.hooks.DrawCaretHook || document.selectionPoints.empty()) return;
  document.hooks.DrawCaretHook(document, &document.selectionPoints[0], verb);
}

void ste_EraseCaret(SteDocument& document, bool bracket) {
  if (bracket) ste_BeginDrawing(document, nullptr, nullptr, 0);
  if (document.hooks.DrawCaretHook && !document.selectionPoints.empty()) {
    document.hooks.DrawCaretHook(document, &document.selectionPoints[0], 4);
  }
  if (bracket) ste_EndDrawing(document);
}

void ste_CaretVerb(SteDocument& document, int verb) {
  // Tested before the bracket opens, so the drawing hook is not called for nothing.
  if (!active(document) || document.selectionPairCount != 0) return;
  ste_BeginDrawing(document, nullptr, nullptr, 0);
  ste_DrawCaret(document, verb);
  ste_EndDrawing(document);
}

void ste_UpdateHighlight(SteDocument& document, bool collapse, int16_t reason) {
  auto& points = document.selectionPoints;
  auto& highlight = document.savedSelection;
  if (highlight.size() < 2) highlight.resize(2);
  const int64_t oldStart = highlight[0].offset;
  const int64_t oldEnd = highlight[1].offset;
  const bool hadHighlight = oldEnd != kNoHighlight && oldEnd > oldStart;
  if (document.selectionPairCount > 0 && points.size() >= 2) {
    const int64_t start = std::min(points[0].offset, points[1].offset);
    const int64_t end = std::max(points[0].offset, points[1].offset);
    // Covers the old and new ranges together, so paragraphs that lose the highlight are redrawn
    // too: 10 to 20 changing to 15 to 30 notifies 10 to 30.
    notifyParagraphs(document, hadHighlight ? std::min(start, oldStart) : start,
                     hadHighlight ? std::max(end, oldEnd) : end);
    highlight[0].offset = start;
    highlight[1].offset = end;
  } else {
    if (hadHighlight) notifyParagraphs(document, oldStart, oldEnd);
    highlight[0].offset = 0;
    highlight[1].offset = kNoHighlight;
  }
  const bool collapsed = (collapse || reason == kHighlightDeactivate) && points.size() >= 2;
  // The highlight was recorded above from the uncollapsed points, so it still holds the full range
  // while the view sees an empty one.
  if (collapsed) points[1].offset = points[0].offset;
  if (document.selectionPairCount > 0 || collapse || reason == 3 || reason == kHighlightSelection ||
      reason == kHighlightDeactivate || reason == kHighlightActivate || reason == kHighlightRefresh || collapsed) {
    ste_ViewRedraw(document, kRedrawKeep, false);
  }
  if (reason == kHighlightDeactivate && points.size() >= 2 && highlight[1].offset != kNoHighlight) {
    points[1].offset = highlight[1].offset;
  }
}

void ste_ApplyMarkColor(SteDocument& document, SteStyleWalker& walker) {
  const SteColor mark = document.globals->shadeColor;
  if (!(document.pageInfo.flags() & kPageUsesRect) || mark == SteColor{}) return;
  // Only the effective style is changed; the style record the run points to keeps its own
  // background.
  if (walker.curStyle && walker.curStyle->attributes[kAttrMarked] != 0) walker.effectiveStyle.backColor = mark;
}

}  // namespace ruvi
