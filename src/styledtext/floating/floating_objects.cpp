/*
 * Places floating objects on the page, draws them and disposes of them. An added object's wrap
 * rectangle goes into the document's exclusion shape, and the object itself into the parallel list
 * exclusionRefs: entry i there belongs to rects[i + 1], as rects[0] holds the shape's bounds.
 * Anchors name the same rectangles by number, counted from 1, so an insertion has to keep shape,
 * list and anchors in step before lines flow again. Drawing and disposal walk the list and send a
 * message to each object's hook. The rest finds the page area at a text offset, draws the document
 * into a rectangle and collects line segments.
 */
#include "styledtext/floating/floating_objects.h"

#include <algorithm>

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/fonts/colors.h"
#include "styledtext/hooks/document_hooks.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/redisplay/redisplay.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/runs/text_bounds.h"
#include "styledtext/selection/selection.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/view/layout_bridge.h"
#include "styledtext/view/text_view.h"

namespace ruvi {
namespace {

constexpr uint64_t kFloatAlignment = kFloatAtLeft | kFloatAtCentre | kFloatAtRight;
constexpr int64_t kDefaultEmbedKind = 0;
constexpr int64_t kNearVisible = 8;
constexpr int64_t kRelayoutMargin = 16;
constexpr uint64_t kDeviceExclusionChanged = 0x4;
constexpr int64_t kPageMarginsInUse = 0x40000000;
constexpr int kShapeKindNone = 3;

// The hook is called whether or not the page's own margins are in use, and has the last word on
// the result.
SteRect pageMargins(SteDocument& document) {
  SteRect margins;
  if (document.pageInfo.flags() & kPageMarginsInUse) margins = document.pageInfo.rect(kPageMarginsAt);
  if (document.hooks.PageRectHook) document.hooks.PageRectHook(document, 0, margins);
  return margins;
}

}  // namespace

// Entries added by the resize are null; the drawing and disposal loops pass over them, so a
// rectangle may exclude text without having an object.
void ste_SyncExclusionRefs(SteDocument& document) { document.exclusionRefs.resize(document.exclusionShape.count()); }

// Lines near the rectangle flow again, from the block before the first one it reaches.
void ste_RelayoutForRect(SteDocument& document, const SteRect& rect) {
  const SteSubRefPath path = ste_LeaveAllSubRefs(document, true);
  SteRect grown = rect;
  ste_InsetRect(grown, -kRelayoutMargin, -kRelayoutMargin);
  SteRect covered;
  size_t found = document.textBlocks.size();
  for (size_t i = 0; i < document.textBlocks.size(); ++i) {
    const SteTextBlock& block = document.textBlocks[i];
    // The test uses the union of the blocks so far, so a rectangle lying between two blocks is
    // found too, at the block whose bounds close the gap.
    covered = ste_UnionRect(covered, block.bounds);
    if ((block.flags() & kBlockRebuildLines) || ste_SectRect(&covered, &grown, nullptr)) {
      found = i;
      break;
    }
  }
  if (found < document.textBlocks.size()) {
    // One block earlier, because a changed line width may let text move back across the block
    // boundary. If block 3 is found, the text from the start of block 2 to the end is invalidated.
    const size_t from = found > 0 ? found - 1 : 0;
    ste_InvalidateRange(document, document.textBlocks[from].start(), document.textLength);
  } else {
    ste_UpdateDocumentExtent(document, true);
  }
  ste_RestoreSubRefPath(document, path);
}

// The first entry of the list is a header whose `right` grows by 2 for each segment, so three
// segments add 6. An empty list means that nothing is being collected. Segments are stored
// horizontal coordinate first, whereas a StePoint is built vertical first.
void ste_AppendSegment(std::vector<SteRect>& lineList, StePoint from, StePoint to) {
  if (lineList.empty()) return;
  lineList.front().right += 2;
  lineList.push_back({from.h, from.v, to.h, to.v});
}

void ste_DrawSegment(SteDocument& document, StePoint from, StePoint to, int64_t width, int64_t color, int64_t pattern) {
  ste_AppendSegment(document.lineList, from, to);
  if (document.textView) document.textView->drawSegment(from, to, width, color, pattern);
}

void ste_DrawLine(SteDocument& document, StePoint from, StePoint to) { ste_DrawSegment(document, from, to, 1, 0, 0); }

void ste_FrameShape(SteDocument& document, const SteRect& rect, int64_t color, int shapeKind, int64_t penWidth) {
  if (shapeKind == kShapeKindNone) return;
  // Right and bottom are drawn in by the pen width: a rectangle from 0 to 100 with a pen of 2 has
  // its corners at 0 and 98. The modulo below joins the last corner to the first.
  const int64_t right = rect.right - penWidth, bottom = rect.bottom - penWidth;
  const StePoint corners[] = {{rect.top, rect.left}, {rect.top, right}, {bottom, right}, {bottom, rect.left}};
  for (int i = 0; i < 4; ++i) ste_DrawSegment(document, corners[i], corners[(i + 1) % 4], penWidth, color, 0);
}

// Points are moved to the rectangle's top left corner but not scaled to its size. They are taken
// in pairs, so five points give two segments and the last point is ignored.
void ste_DrawPicture(SteDocument& document, const StePicture& picture, const SteRect& rect) {
  if (picture.width == 0 || picture.height == 0 || picture.points.size() < 2) return;
  for (size_t i = 0; i + 1 < picture.points.size(); i += 2) {
    const StePoint a = picture.points[i], b = picture.points[i + 1];
    ste_DrawSegment(document, {a.v + rect.top, a.h + rect.left}, {b.v + rect.top, b.h + rect.left}, 1, 0, 0);
  }
}

int64_t ste_TextWidth(SteDocument&, const char*, int64_t) { return 0; }
int64_t ste_SetPenColor(SteDevice&, const SteRect&, bool) { return 0; }
void ste_FillRect(SteDocument&, const SteRect&, int64_t) {}
void ste_HiliteRect(SteDocument&, const SteRect&) {}
void ste_DrawBitmap(SteDocument&, const SteRect&) {}
void ste_PenNormal(SteDocument&) {}
void ste_DrawDone(SteDocument&) {}

void ste_FloatingRects(const SteDocument& document, const SteFloatingObject& object, const SteRect& exclusion,
                       SteRect* bounds, SteRect* wrap, SteRect* data) {
  // The stored rectangles keep the place where the object was put, while the exclusion rectangle
  // tells where it is now. With a stored wrap at 100, an exclusion rectangle at 130 and a scroll
  // position of 20, dh is 10 and the wrap lands at 110, which is 130 less the scroll.
  const int64_t dh = exclusion.left - object.floatWrap.left - document.scroll.position.h;
  const int64_t dv = exclusion.top - object.floatWrap.top - document.scroll.position.v;
  if (bounds) {
    *bounds = object.floatBounds;
    ste_OffsetRect(*bounds, dh, dv);
  }
  if (wrap) {
    *wrap = object.floatWrap;
    ste_OffsetRect(*wrap, dh, dv);
  }
  if (data) {
    // Flags of 0x50000 give an inset of 5 on every side of the wrap rectangle.
    const int64_t inset = (object.floatFlags >> kFloatInsetShift) & 0xFF;
    *data = object.floatWrap;
    ste_InsetRect(*data, inset, inset);
    ste_OffsetRect(*data, dh, dv);
  }
}

int64_t ste_DefaultFloatingHook(SteDocument& document, SteFloatingObject& object, const SteRect& exclusion, StePoint,
                                int message) {
  // A refresh turns into a full draw for an object that still waits to be drawn, unless it is
  // highlighted; that case goes to the refresh branch below.
  if (message == kFloatRefresh && !(object.floatFlags & kFloatHighlighted) && (object.floatFlags & kFloatNeedsDrawing))
    message = kFloatDraw;
  if (message == kFloatDraw) {
    SteRect bounds, wrap, data;
    ste_FloatingRects(document, object, exclusion, &bounds, &wrap, &data);
    SteRect near = wrap;
    ste_InsetRect(near, -kNearVisible, -kNearVisible);
    // An object with a host value is not painted here; its highlight and its drawing flag are
    // still handled below.
    if (object.hostValue == 0 && ste_SectRect(&near, &document.visibleShape.bounds(), nullptr)) {
      const int64_t background = ste_PackColor(document.backColor);
      const int64_t color = (object.floatFlags & kFloatDocumentColor) ? background : object.floatColor;
      ste_FillRect(document, wrap, background);
      // The wrap has just been filled with the background, so a second fill is needed for a
      // different colour only.
      if (color != background) ste_FillRect(document, data, color);
      if (object.floatBorder) {
        SteRect around;
        if (ste_SectRect(&data, &bounds, &around)) {
          ste_DrawBorder(document.globals->drawTarget, static_cast<uint32_t>(object.floatBorder), 0,
                         ste_UnpackColor(color), around, false, false);
        }
      }
    }
    if (object.floatFlags & kFloatHighlighted) ste_HiliteRect(document, bounds);
    object.floatFlags &= ~kFloatNeedsDrawing;
  } else if (message == kFloatRefresh && (object.floatFlags & kFloatHighlighted)) {
    SteRect bounds;
    ste_FloatingRects(document, object, exclusion, &bounds, nullptr, nullptr);
    ste_HiliteRect(document, bounds);
  } else if (message == kFloatDispose && object.hostValue == 0 && object.embed) {
    // Gives back the style use that ste_AddFloatingObject took for the embedded object. The last
    // use empties the record but leaves it in the table, so the indexes of other styles stay as
    // they are. Since `embed` is reset afterwards, a second dispose message changes nothing.
    for (size_t i = 0; i < document.styleTable.size(); ++i) {
      SteStyleRecord& style = document.styleTable[i];
      if (style.embedRef != object.embed) continue;
      if (style.useCount <= 1) {
        style.useCount = 0;
        style.embedRef.reset();
        style.embedHandler = 0;
        style.hooks = &document.globals->styleHooks;
      } else {
        --style.useCount;
      }
      break;
    }
    object.embed.reset();
  }
  return 0;
}

void ste_AddExclusionRect(SteDocument& document, const SteRect& rect, size_t index,
                          const std::shared_ptr<SteFloatingObject>& object, int16_t drawMode) {
  ste_SyncExclusionRefs(document);
  SteShape& shape = document.exclusionShape;
  if (ste_ShapeIsEmpty(shape)) {
    ste_AddRectToShape(shape, rect);
    index = 0;
  } else {
    index = std::min(index, shape.count());
    // The extra 1 steps over the bounds in rects[0]. The new rectangle gets number index + 1, so
    // anchors with a number above index move up: at index 0, anchors 1 and 2 become 2 and 3.
    shape.rects.insert(shape.rects.begin() + static_cast<ptrdiff_t>(index) + 1, rect);
    for (SteFloatAnchor& anchor : document.floatingObjects)
      if (anchor.rectNumber > static_cast<int16_t>(index)) ++anchor.rectNumber;
  }
  // The list is first lengthened to the new count, and the insertion then makes it one too long.
  // For A and B with N at index 0 it goes A, B, null, then N, A, B, null, and the resize cuts off
  // the spare null.
  ste_SyncExclusionRefs(document);
  document.exclusionRefs.insert(document.exclusionRefs.begin() + static_cast<ptrdiff_t>(index), object);
  document.exclusionRefs.resize(shape.count());
  document.device.changeFlags |= kDeviceExclusionChanged;
  // The rectangle may have been put straight into the vector, so the bounds must be brought up to
  // date before the lines flow again.
  ste_RecomputeShapeBounds(shape);
  ste_RelayoutForRect(document, rect);
  if (drawMode != 0) ste_ViewRedraw(document, 1, false);
  ++document.changeCount;
}

// An anchor sits at the start of its paragraph: offset 52 in a paragraph from 40 to 75 gives 40,
// which is also the answer. The search for the first anchor at or after that start needs the list
// in offset order, and inserting at the place found keeps it so.
int64_t ste_SetAnchor(SteDocument& document, int64_t offset, int16_t rectNumber, int16_t drawMode) {
  int64_t start = 0, end = 0;
  ste_GetParagraphBounds(document, ste_NormalizeOffset(document, offset), &start, &end);
  auto& anchors = document.floatingObjects;
  auto at = std::find_if(anchors.begin(), anchors.end(), [&](const SteFloatAnchor& a) { return a.offset >= start; });
  // The iterator that erase returns replaces the old one, which is no longer valid, and marks the
  // place for the insertion.
  if (at != anchors.end() && at->offset == start && at->rectNumber == rectNumber) at = anchors.erase(at);
  if (rectNumber != 0) anchors.insert(at, SteFloatAnchor{start, rectNumber});
  ste_InvalidateRange(document, start, document.textLength);
  if (drawMode != 0) ste_ViewRedraw(document, 1, false);
  return start;
}

void ste_AddFloatingObject(SteDocument& document, const SteFloatingObject& object, int64_t handler, int16_t drawMode) {
  auto record = std::make_shared<SteFloatingObject>(object);
  if (record->floatFlags & kFloatAlignment) {
    SteRect area = document.pageShape.bounds();
    if (document.pageInfo.flags() & kPageMarginsInUse) {
      const SteRect margins = document.pageInfo.rect(kPageMarginsAt);
      area.left += margins.left;
      area.right -= margins.right;
    }
    // In an area from 0 to 600, a wrap 200 wide leaves 400 free: it starts at 200 when centred,
    // 400 at the right and 0 at the left. Centre wins if both centre and right are set. A wrap
    // wider than the area makes `free` negative and hangs over its edge.
    const int64_t free = area.width() - record->floatWrap.width();
    const int64_t left = area.left + ((record->floatFlags & kFloatAtCentre)  ? free / 2
                                      : (record->floatFlags & kFloatAtRight) ? free
                                                                             : 0);
    const int64_t dh = left - record->floatWrap.left;
    // Both rectangles move by the same distance, so the bounds keep their place relative to the
    // wrap.
    ste_OffsetRect(record->floatWrap, dh, 0);
    ste_OffsetRect(record->floatBounds, dh, 0);
  }
  if (!record->floatHook) record->floatHook = &ste_DefaultFloatingHook;
  if (record->hostValue == 0 && record->embed) {
    SteStyleRecord style = document.globals->defaultStyle;
    style.embedRef = record->embed;
    style.embedHandler = handler ? handler : kDefaultEmbedKind;
    style.classFlags |= kClassFloatingObject;
    // The embedded object also gets a style record, with one use counted for this object; the
    // dispose message finds the record by its embedRef and releases that use.
    const uint16_t index = ste_FindOrAddStyle(document, nullptr, kReasonApply, style);
    ste_AdjustStyleUse(document, index, 1);
  }
  // Without this flag ste_DrawFloatingObjects returns at once and disposal sends no messages.
  document.stateFlags |= kStateFloatingExclusion;
  ste_AddExclusionRect(document, record->floatWrap, 0, record, 0);
  // The rectangle went in at index 0, so its number is 1. The draw mode of 0 in both calls puts
  // off the redraw until the object is anchored.
  if (record->floatFlags & kFloatAnchored) record->anchorOffset = ste_SetAnchor(document, object.anchorOffset, 1, 0);
  if (drawMode != 0) {
    document.stateFlags |= kStateRedrawAgain;
    ste_ViewRedraw(document, 1, false);
    ste_DrawFloatingObjects(document, kFloatDraw);
  }
}

void ste_DrawFloatingObjects(SteDocument& document, int message) {
  if (!(document.stateFlags & kStateFloatingExclusion)) return;
  const SteSubRefPath path = ste_LeaveAllSubRefs(document, true);
  ste_BeginDrawing(document, nullptr, nullptr, 0);
  const StePoint at{-document.scroll.position.v, -document.scroll.position.h};
  for (size_t i = 0; i < document.exclusionRefs.size(); ++i)
    if (const auto& object = document.exclusionRefs[i]; object && object->floatHook)
      object->floatHook(document, *object, document.exclusionShape.rects[i + 1], at, message);
  ste_EndDrawing(document);
  ste_RestoreSubRefPath(document, path);
}

void ste_DisposeFloatingObjects(SteDocument& document) {
  if (document.stateFlags & kStateFloatingExclusion) {
    const StePoint at{-document.scroll.position.v, -document.scroll.position.h};
    // The index into the shape is limited to its last rectangle, so an object still gets its
    // dispose message when the list is longer than the shape. The exclusion shape and the anchors
    // are left as they are.
    for (size_t i = 0; i < document.exclusionRefs.size(); ++i)
      if (const auto& object = document.exclusionRefs[i]; object && object->floatHook)
        object->floatHook(document, *object,
                          document.exclusionShape.rects[std::min(i + 1, document.exclusionShape.rects.size() - 1)], at,
                          kFloatDispose);
  }
  document.exclusionRefs.clear();
}

// An origin of -1 takes the first page area without looking up the line. Other values choose the
// page that holds the line at `offset`, and an origin of 0 or more also shifts the result to the
// right by that much.
SteRect ste_PageAreaAt(SteDocument& document, int64_t offset, int64_t origin) {
  if (document.currentSubRef) return document.currentSubRef->records.front().subBounds;
  size_t index = 0;
  if (origin != -1 && document.textView) {
    SteRect line;
    ste_ViewLineRect(document, ste_ViewLineOf(document, ste_NormalizeOffset(document, offset), true), true, line);
    const SteRect page = document.pageShape.bounds();
    const int64_t step = page.height() + document.pageInfo.word(kPageGapVAt);
    // With pages 800 high, a gap of 20 and the first page at 0, a line at 1700 is on repeat 1700 /
    // 820 = 2, and the index is that of the first rectangle there. The test of `step` keeps the
    // division from zero.
    if ((document.pageInfo.flags() & kPageRepeats) && step > 0 && line.top > page.top)
      index = static_cast<size_t>((line.top - page.top) / step) * document.pageShape.count();
  }
  StePoint by;
  const size_t within = ste_RepeatIndex(document, index, &by);
  SteRect rect = document.pageShape.rects[std::min(within + 1, document.pageShape.rects.size() - 1)];
  ste_OffsetRect(rect, by.h, by.v);
  const SteRect margins = pageMargins(document);
  rect.left += margins.left;
  rect.right -= margins.right;
  if (origin >= 0) ste_OffsetRect(rect, origin, 0);
  return rect;
}

int64_t ste_DrawIntoRect(SteDocument& document, const SteDevice* device, int64_t start, const SteRect& rect,
                         int16_t drawMode) {
  const SteSubRefPath path = ste_LeaveAllSubRefs(document, true);
  const SteRect page = document.pageShape.bounds();
  // Carries the page's top left corner to that of the rectangle and cancels the scroll: a
  // rectangle at 50, a page at 0 and a scroll of 300 give 350.
  const StePoint adjustment{rect.top - page.top + document.scroll.position.v,
                            rect.left - page.left + document.scroll.position.h};
  SteShape shape = ste_NewShape(&rect);
  document.attributes |= kDocFramesNotDrawn;
  const int64_t result = ste_RedrawDocument(document, device ? device : &document.device, start, nullptr, &shape,
                                            &adjustment, drawMode == kDrawNormal ? 3 : drawMode, false);
  ste_ViewRedraw(document, 1, false);
  document.attributes &= ~kDocFramesNotDrawn;
  ste_RestoreSubRefPath(document, path);
  // 0 means that the text was drawn to its end; another result is passed on unchanged.
  return result == document.textLength ? 0 : result;
}

}  // namespace ruvi
