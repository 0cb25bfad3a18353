/*
 * Keeps the selection as pairs of points and turns pointer events, caret commands and direct calls
 * into changes of those pairs. selectionPairCount counts the ranges; at zero there is a caret,
 * read from the first point. A pointer event enters ste_TrackPointer, which finds the point under
 * it and offers it to a run's click hook, or else passes it to ste_TrackSelection; caret commands
 * end in ste_SetSelection. selectionAnchor holds the end that stays when keys extend. The old
 * caret or highlight has to be erased before the points change and the new one drawn after, and
 * cachedCaret is zeroed when the caret's place is no longer known.
 */
#include "styledtext/selection/selection.h"

#include <algorithm>

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/editing/caret_moves.h"
#include "styledtext/editing/delete_text.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/engine/globals.h"
#include "styledtext/hooks/text_hooks.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/links/link_record.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/redisplay/redisplay.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/scaling.h"
#include "styledtext/runs/style_walker.h"
#include "styledtext/runs/text_bounds.h"
#include "styledtext/scrolling/scrolling.h"
#include "styledtext/styles/style_info.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {
namespace {

// Whether the character whose byte stands at `offset` keeps words apart: a blank, a break or punctuation, in ASCII
// or beyond it.
bool separatesWords(SteDocument& document, int64_t offset) {
  // Both tests are needed, as the class lookup knows nothing of dashes or curly quotes beyond
  // ASCII.
  return ste_GetCharClass(document, offset, kClassWordSeparator) || ste_SeparatesWordsBeyondAscii(document, offset);
}

// The class bit of runs that count as one unit: a class-unit click searches by it, and a drag that
// began in such a run is held inside it.
constexpr uint64_t kClassRunUnit = 0x40;
// The characters that end a line, a caret after which stands on the next line.
constexpr std::string_view kLineEndings = "\r\n\v";

// A click puts the caret at the nearer edge of the character under the pointer; a link and a run that takes clicks
// take the character itself, so that the right half of a link's last character is in it and that of the character
// before it is not.
int64_t characterUnder(SteDocument& document, int64_t caret, StePoint pointer) {
  SteRect after, before;
  // The caret is kept unless the pointer lies left of the character after it. If character 4 spans
  // 40 to 50 and the caret is 5, a pointer at 47 is left of 50 and not left of 40, so the answer
  // is 4.
  if (caret <= 0 || !ste_ViewCharRect(document, caret, after, true, 0) || pointer.h >= after.left) return caret;
  const int64_t previous = ste_PrevCharStart(document, caret);
  // Different tops mean that the previous character is on another line, where comparing horizontal
  // positions says nothing.
  if (!ste_ViewCharRect(document, previous, before, true, 0) || before.top != after.top || pointer.h < before.left)
    return caret;
  return previous;
}

bool isActive(const SteDocument& document) { return (document.attributes & kDocInactive) == 0; }

// Code below indexes points 0 and 1 without a check, so the entry points that do so call this
// first.
void ensurePoints(SteDocument& document) {
  if (document.selectionPoints.size() < 2) document.selectionPoints.resize(2);
}

// Makes a plain point whose unit ends and hit offset all equal the offset. The current sub
// reference is stamped on it, by which ste_SelectionHighlight later knows the level the selection
// belongs to.
SteSelectionPoint pointAt(SteDocument& document, int64_t offset, uint16_t state) {
  SteSelectionPoint point;
  point.offset = offset;
  point.unitStart = point.unitEnd = offset;
  point.hitOffset = offset;
  point.state = state;
  point.subRef = document.currentSubRef;
  return point;
}

// Must run while the old points are still in place, since they say what is on the screen.
void eraseSelection(SteDocument& document) {
  if (document.selectionPairCount > 0)
    ste_UpdateHighlight(document, true, kHighlightSelection);
  else
    ste_DrawCaret(document, 4);
}

int64_t caretOffset(const SteDocument& document) {
  return document.selectionPoints.empty() ? 0 : document.selectionPoints.front().offset;
}

// The pair that moves: the last one.
size_t lastPair(const SteDocument& document) {
  // The index of the pair's first point: three ranges give 4, while one range or a caret gives 0.
  const size_t pair = document.selectionPairCount == 0 ? 0 : 2 * (static_cast<size_t>(document.selectionPairCount) - 1);
  // A selection read from a file may name more pairs than it holds points.
  return std::min(pair, document.selectionPoints.size() < 2 ? 0 : document.selectionPoints.size() - 2);
}

}  // namespace

// Finds the unit around an offset. The tests run in order of precedence, so a mode with several
// bits uses the first that matches, and a mode with none gives an empty range at the offset.
SteRange ste_ExtendToUnit(SteDocument& document, uint16_t mode, int64_t offset, bool wordMode) {
  // The run bit may be added to a click that already asks for another unit; the other unit wins.
  if (mode & (kClickClassUnit | kClickWord | kClickParagraph | kClickLine)) mode &= ~kClickRun;
  SteRange unit{offset, offset};
  // Compared as a whole, unlike the other modes, so a class unit combined with a further unit bit
  // is handled by that bit.
  if (mode == kClickClassUnit) {
    ste_FindBounds(document, offset, kClassRunUnit, unit.start, unit.end, false);
  } else if (mode & kClickWord) {
    // Trailing blanks belong to the word unless the document's attribute says otherwise.
    ste_FindWord(document, offset, unit.start, unit.end, wordMode, (document.attributes & kDocWordsWithoutBlanks) == 0);
  } else if (mode & kClickParagraph) {
    ste_GetParagraphBounds(document, offset, &unit.start, &unit.end);
  } else if (mode & kClickLine) {
    ste_FindLineBounds(document, offset, unit.start, unit.end);
  } else if (mode & kClickRun) {
    ste_GetStyleClassAt(document, offset, &unit);
  }
  // A unit is always within the text, even where a run's units do not tile it.
  unit.start = std::clamp<int64_t>(unit.start, 0, document.textLength);
  // The lower bound is the clamped start, so the range cannot come out reversed.
  unit.end = std::clamp<int64_t>(unit.end, unit.start, document.textLength);
  return unit;
}

// Replaces the selection, or adds a range with kClickAddRange. The order matters: erase, work out
// the ends, write the points, then draw and derive the typing style. With draw at zero nothing is
// erased or shown, which leaves both to the caller.
void ste_SetSelection(SteDocument& document, int64_t start, int64_t end, uint16_t modifiers, int16_t draw) {
  ensurePoints(document);
  document.cachedCaret[0] = document.cachedCaret[1] = 0;
  const bool drew = draw != 0 && isActive(document);
  if (drew) {
    ste_BeginDrawing(document, nullptr, nullptr, 0);
    eraseSelection(document);
  }
  // Tested before the offsets are normalised, as the result need not show that -1 was passed.
  const bool startIsCaret = start == -1, endIsCaret = end == -1;
  int64_t s = ste_NormalizeOffset(document, start), e = ste_NormalizeOffset(document, end);
  if (s > e) std::swap(s, e);
  uint16_t stateStart = kPointNeedsRedraw, stateEnd = kPointNeedsRedraw;
  const uint16_t units = modifiers & (kClickWord | kClickParagraph | kClickLine | kClickClassUnit | kClickRun);
  if (units) {
    // With kClickExtend, an end passed as -1 stays exactly where it is, and only the other end
    // grows to a unit.
    const bool keepCaret = (modifiers & kClickExtend) != 0;
    if (!(keepCaret && startIsCaret)) s = ste_ExtendToUnit(document, units, s, false).start;
    // The end is exclusive, so the unit is taken at the last character inside. In "one two" a
    // range of 0 to 4 asks at 3, the blank, and does not draw in the second word.
    if (!(keepCaret && endIsCaret)) e = ste_ExtendToUnit(document, units, e > s ? e - 1 : e, true).end;
    // Only word selections that came out non-empty are marked as made by unit, and an end that was
    // kept is not.
    if ((units & kClickWord) && s != e) {
      stateStart = keepCaret && startIsCaret ? kPointNeedsRedraw : kPointNeedsRedraw | kPointByUnit;
      stateEnd = keepCaret && endIsCaret ? kPointNeedsRedraw : kPointNeedsRedraw | kPointByUnit;
    }
  }
  // The caret set again where it stands, as a measurement that puts the selection back does, stays on its line.
  const bool keepsLineEnd = s == e && ste_CaretAtLineEnd(document) && caretOffset(document) == s;
  // The line-end state was read above because the points that hold it are overwritten from here
  // on.
  auto& points = document.selectionPoints;
  size_t pair = 0;
  if ((modifiers & kClickAddRange) && document.selectionPairCount > 0) {
    // With two ranges present the vector grows to six points and the new pair starts at index 4.
    points.resize(2 * (static_cast<size_t>(document.selectionPairCount) + 1));
    pair = 2 * static_cast<size_t>(document.selectionPairCount);
    ++document.selectionPairCount;
  } else {
    points.resize(2);
    document.selectionPairCount = s != e ? 1 : 0;
  }
  points[pair] = pointAt(document, s, stateStart);
  points[pair + 1] = pointAt(document, e, stateEnd);
  // The new points start with a fresh state, so the line-end mark has to be put back.
  if (keepsLineEnd) ste_MarkCaretAtLineEnd(document);
  // A range leaves the anchor alone; a caller that extends, such as ste_CaretCommand, sets it
  // afterwards.
  if (document.selectionPairCount == 0) document.selectionAnchor = s;
  if (drew) {
    ste_UpdateHighlight(document, false, kHighlightRefresh);
    if (document.selectionPairCount == 0) {
      document.cachedCaret[0] = document.cachedCaret[1] = 0;
      // The new caret is shown, as the new highlight is.
      ste_DrawCaret(document, 3);
    }
    ste_EndDrawing(document);
  }
  // A range has no insertion point, so the style for typing is derived for a caret only.
  if (document.selectionPairCount == 0) ste_DeriveInsertionStyle(document);
}

// Answers one span over all ranges, whatever direction each was made in: pairs {9, 5} and {20, 30}
// give 5 to 30. A caret gives the same offset twice.
void ste_GetSelection(const SteDocument& document, int64_t* start, int64_t* end) {
  int64_t low = caretOffset(document), high = low;
  if (document.selectionPairCount > 0) {
    // Bounded by the points present, since the count may name more pairs than there are.
    const size_t count =
        std::min(2 * static_cast<size_t>(document.selectionPairCount), document.selectionPoints.size());
    low = high = document.selectionPoints.front().offset;
    for (size_t i = 0; i < count; ++i) {
      low = std::min(low, document.selectionPoints[i].offset);
      high = std::max(high, document.selectionPoints[i].offset);
    }
  }
  if (start) *start = low;
  if (end) *end = high;
}

void ste_SelectAll(SteDocument& document, int16_t draw) {
  ensurePoints(document);
  if (draw != 0 && isActive(document)) {
    ste_BeginDrawing(document, nullptr, nullptr, 0);
    eraseSelection(document);
    ste_EndDrawing(document);
  } else {
    // Without drawing, the selection is collapsed at the start before the level changes.
    ste_SetSelection(document, 0, 0, 0, 0);
  }
  // The sub references are left before textLength is read, so that the length is that of the level
  // selected.
  ste_LeaveAllSubRefs(document, true);
  ste_SetSelection(document, 0, document.textLength, 0, draw);
}

// Drops one empty range from the count and tells the caller where its points are. It answers 0 for
// none found, 1 when no range remains and 2 when others do. The points themselves stay, so the
// caller has to remove them before asking again.
int ste_RemoveEmptyRange(SteDocument& document, size_t& index) {
  if (document.selectionPairCount == 0) return 0;
  auto& points = document.selectionPoints;
  for (size_t pair = 0; pair < document.selectionPairCount && 2 * pair + 1 < points.size(); ++pair) {
    if (points[2 * pair].offset != points[2 * pair + 1].offset) continue;
    --document.selectionPairCount;
    index = 2 * pair;
    return document.selectionPairCount == 0 ? 1 : 2;
  }
  return 0;
}

void ste_SwapPoints(SteSelectionPoint& first, SteSelectionPoint& second) { std::swap(first, second); }

StePoint ste_PointToDocument(const SteDocument& document, StePoint point, const StePoint* added) {
  // A scale of zero is taken as one to one, which also avoids a division by zero.
  const int64_t scale = document.view.scale != 0 ? document.view.scale : 0x10000;
  // Scaling is undone before the scroll is added, because the scroll is in document units. At
  // scale 0x20000, v = 100 with a drawn scroll of 300 and an origin of 10 gives 50 + 300 - 10 =
  // 340.
  point.v = point.v * 0x10000 / scale + document.scroll.drawn.v - document.device.originV;
  point.h = point.h * 0x10000 / scale + document.scroll.drawn.h - document.device.originH;
  if (added) {
    point.v += added->v;
    point.h += added->h;
  }
  return point;
}

// An offset of -1 means the present caret. The rectangle is a vertical line without width and is
// filled in either case; the result only tells whether the selection is a caret.
bool ste_GetCaretRect(SteDocument& document, int64_t offset, SteRect& rect) {
  if (offset == -1 && ste_CaretAtLineEnd(document)) {
    // At a wrapped line's end the character at the caret's offset is on the next line, so the
    // right edge of the one before is used.
    ste_GetCharRect(document, ste_CaretLineOffset(document), false, rect);
    rect.left = rect.right;
  } else {
    ste_GetCharRect(document, offset == -1 ? caretOffset(document) : offset, false, rect);
    rect.right = rect.left;
  }
  return document.selectionPairCount == 0;
}

int64_t ste_NearerEdge(SteDocument& document, int64_t offset, StePoint pointer) {
  if (!document.textView || offset >= document.textLength) return offset;
  // A character drawn right to left begins at its right edge: the view has already taken the nearer of its edges.
  if (ste_ViewDrawnRightToLeft(document, offset)) return offset;
  // Stepping forward and back again finds the whole character even when the offset lies inside it,
  // as with an object's placeholder bytes.
  const int64_t next = ste_CharacterStep(document, offset, false);
  const int64_t start = std::min(offset, ste_CharacterStep(document, next, true));
  SteRect first, last;
  // With edges at 40 and 50 the middle is 45: a pointer at 46 gives the position after the
  // character, one at 45 its start. A pointer right of the character leaves the offset as it was.
  if (ste_ViewCharRect(document, start, first, true, 0) &&
      ste_ViewCharRect(document, ste_PrevCharStart(document, next), last, true, 0) && pointer.h <= last.right)
    return (first.left + last.right) / 2 < pointer.h ? next : start;
  return offset;
}

// One offset can be shown at the end of a wrapped line or at the start of the next; the state bit
// tells which. Offset 0 has no line before it, so the bit is ignored there.
bool ste_CaretAtLineEnd(const SteDocument& document) {
  return document.selectionPairCount == 0 && !document.selectionPoints.empty() &&
         (document.selectionPoints.front().state & kPointAtLineEnd) != 0 && document.selectionPoints.front().offset > 0;
}

// An offset that lies on the line where the caret is shown, for callers that look up that line.
int64_t ste_CaretLineOffset(SteDocument& document) {
  const int64_t caret = caretOffset(document);
  return ste_CaretAtLineEnd(document) ? ste_PrevCharStart(document, caret) : caret;
}

bool ste_StandsAtLineEnd(SteDocument& document, int64_t offset, StePoint pointer) {
  if (offset <= 0 || offset > document.textLength || !document.textView) return false;
  const std::string_view before = ste_TextPointer(document, ste_PrevCharStart(document, offset));
  // After a real line ending the caret belongs on the next line, so it is not held back.
  if (before.empty() || kLineEndings.find(before.front()) != std::string_view::npos) return false;
  SteRect caret;
  // The character at the offset starts lower than the pointer, which means that the pointer was
  // over the line before.
  return ste_ViewCharRect(document, offset, caret, true, 0) && pointer.v < caret.top;
}

void ste_MarkCaretAtLineEnd(SteDocument& document) {
  // Has to follow whatever sets the caret, as new points are made without this bit.
  if (document.selectionPairCount != 0) return;
  for (SteSelectionPoint& point : document.selectionPoints) point.state |= kPointAtLineEnd;
}

// After typing at a wrap, holds the caret beside the character just typed instead of letting it
// jump to the next line.
void ste_KeepCaretWithTyping(SteDocument& document) {
  if (document.selectionPairCount != 0 || !document.textView) return;
  const int64_t caret = caretOffset(document);
  if (caret <= 0 || caret >= document.textLength) return;
  // A line that wraps at a blank or ends at a break or a cell's end goes on after it, where the caret belongs.
  const int64_t before = ste_PrevCharStart(document, caret);
  const std::string_view typed = ste_TextPointer(document, before);
  // The cast matters: as a signed char, a byte beyond ASCII would be negative and pass for a
  // blank.
  if (typed.empty() || static_cast<uint8_t>(typed.front()) <= ' ') return;
  // Two neighbouring characters on different lines mean that the text wraps between them.
  if (ste_ViewLineOf(document, caret, true) != ste_ViewLineOf(document, before, true)) ste_MarkCaretAtLineEnd(document);
}

bool ste_GetSelectionBounds(SteDocument& document, const SteRange* range, bool unscroll, bool scale, SteRect& rect) {
  std::vector<SteRange> ranges;
  if (range) {
    ranges.push_back(*range);
  } else {
    // A pair may run backwards while a drag is going on, so its ends are put in order first.
    for (size_t pair = 0; pair < document.selectionPairCount && 2 * pair + 1 < document.selectionPoints.size(); ++pair)
      ranges.push_back(
          {std::min(document.selectionPoints[2 * pair].offset, document.selectionPoints[2 * pair + 1].offset),
           std::max(document.selectionPoints[2 * pair].offset, document.selectionPoints[2 * pair + 1].offset)});
  }
  rect = {};
  for (const SteRange& r : ranges) {
    SteRect first, last;
    ste_GetCharRect(document, r.start, false, first);
    ste_GetCharRect(document, r.end, false, last);
    SteRect lines = ste_UnionRect(first, last);
    // A range over several lines can reach either side of the page in between, so the union of its
    // two end characters would be too narrow.
    if (first.top != last.top) {
      lines.left = std::min(lines.left, document.pageShape.bounds().left);
      lines.right = std::max(lines.right, document.pageShape.bounds().right);
    }
    // An empty range still gets a width of one, which keeps its place in the union.
    lines.right = std::max(lines.right, lines.left + 1);
    rect = ste_UnionRect(rect, lines);
  }
  // Scrolling comes off before scaling, as it is in document units: 300 at scroll 200 and scale
  // 0x8000 gives 100 * 0x8000 / 0x10000 = 50.
  if (unscroll) ste_OffsetRect(rect, -document.scroll.position.h, -document.scroll.position.v);
  if (scale && document.view.scale != 0 && document.view.scale != 0x10000) {
    rect.top = rect.top * document.view.scale / 0x10000;
    rect.left = rect.left * document.view.scale / 0x10000;
    rect.bottom = rect.bottom * document.view.scale / 0x10000;
    rect.right = rect.right * document.view.scale / 0x10000;
  }
  return !ranges.empty();
}

// Applies one press or drag point to the last pair. A press starts a new pair and records the
// anchor; an extension keeps the pair's first point and moves its second. Drawing comes at the
// end, by comparing with the points saved on entry.
void ste_TrackSelection(SteDocument& document, SteSelectionPoint point, uint16_t modifiers, bool extend) {
  ensurePoints(document);
  auto& points = document.selectionPoints;
  const uint16_t units = modifiers & kClickUnits;
  if (units) point.state |= kPointByUnit;
  point.unitStart = point.unitEnd = point.offset;
  point.subRef = document.currentSubRef;
  const bool active = isActive(document);
  const uint16_t oldCount = document.selectionPairCount;
  const std::vector<SteSelectionPoint> before = points;
  // A plain click where the caret already stands skips the erasing.
  if (active && oldCount == 0 && !(units == 0 && point.offset == caretOffset(document))) ste_DrawCaret(document, 4);

  if (extend) {
    const size_t pair = lastPair(document);
    SteSelectionPoint& a = points[pair];
    SteSelectionPoint& b = points[pair + 1];
    // Orders the pair so that its second point is the one to move. Keys compare with the anchor,
    // the pointer takes the nearer end: for 10 to 30 a shift-click at 12 swaps to {30, 10}, and
    // the range becomes 12 to 30.
    if ((modifiers & kClickExtend) && document.selectionPairCount > 0 && !(point.state & kPointByUnit)) {
      const bool swap = (modifiers & kClickKeyboard)
                            ? a.offset < document.selectionAnchor
                            : ste_Abs(point.offset - a.offset) < ste_Abs(point.offset - b.offset);
      if (swap) ste_SwapPoints(a, b);
    }
    if (!units) {
      b = point;
    } else {
      const SteRange unit = ste_ExtendToUnit(document, units, point.offset, false);
      // While the pointer stays inside one unit the pair is left alone.
      if (unit != document.currentUnit) {
        document.currentUnit = unit;
        // The anchor unit is the one a unit press set, which the pair holds while its drag goes on. A pair that
        // does not hold it was made since (by keys, typing or a plain click, the text perhaps changed): the unit
        // around its anchored end anchors the extension instead.
        SteRange anchor = document.anchorUnit;
        const SteRange held{std::min(a.offset, b.offset), std::max(a.offset, b.offset)};
        // Also catches an anchor whose start lies after its end.
        if (anchor.start < held.start || anchor.end > held.end || anchor.start > anchor.end) {
          anchor = ste_ExtendToUnit(document, units, a.offset, false);
          anchor.start = std::min(anchor.start, held.start);
          anchor.end = std::max(anchor.end, held.end);
          document.anchorUnit = anchor;
        }
        // The whole anchor unit stays selected in both directions. With an anchor word of 10 to
        // 15, a pointer on the word 0 to 4 gives the pair 15, 0, and one on the word 20 to 25
        // gives 10, 25.
        const bool backwards = unit.start < anchor.start;
        a = pointAt(document, backwards ? anchor.end : anchor.start, point.state);
        b = pointAt(document, backwards ? std::min(unit.start, anchor.start) : std::max(unit.end, anchor.end),
                    point.state);
      }
    }
    // The end that a shift-click or drag kept is where keys extend from afterwards; the anchor of the caret before may
    // now lie inside the range, and a shift+arrow from there would collapse it.
    if (!(modifiers & kClickKeyboard)) document.selectionAnchor = a.offset;
    // A drag that began as a caret becomes a range with its first movement.
    if (a.offset != b.offset && document.selectionPairCount == 0) document.selectionPairCount = 1;
  } else {
    const bool add = (modifiers & kClickAddRange) && oldCount > 0;
    // Without an added range all former pairs are dropped, and the count rises again below only if
    // a unit was selected.
    document.selectionPairCount = add ? oldCount + 1 : 0;
    points.resize(add ? 2 * static_cast<size_t>(document.selectionPairCount) : 2);
    const size_t pair = points.size() - 2;
    points[pair] = points[pair + 1] = point;
    if (units) {
      const SteRange unit = ste_ExtendToUnit(document, units, point.offset, false);
      points[pair].offset = unit.start;
      points[pair + 1].offset = unit.end;
      // Both units start as the pressed one: the first anchors the drag, the second lets
      // ste_TrackSelection see when the pointer enters another unit.
      document.anchorUnit = document.currentUnit = unit;
    }
    // The press is the fixed end of what its drag selects, and so of a selection that keys extend afterwards: the
    // caret it replaced no longer anchors anything.
    document.selectionAnchor = points[pair].offset;
    if (points[pair].offset != points[pair + 1].offset && document.selectionPairCount == 0)
      document.selectionPairCount = 1;
  }
  // Looked up again, because the count and the points may have changed above.
  const size_t pair = lastPair(document);
  if (modifiers & kClickShape)
    for (size_t i = pair; i < pair + 2; ++i)
      points[i].state |= kPointNeedsRedraw | kPointShape | ((modifiers & kClickClassUnit) ? kPointShapeModified : 0);
  // A single range that is empty, and a single range in a read-only document, is treated as a
  // caret.
  if (document.selectionPairCount == 1 &&
      (points[0].offset == points[1].offset || (document.attributes & kDocReadOnly)))
    document.selectionPairCount = 0;
  if (document.selectionPairCount == 0 && points.size() > 2) points.resize(2);

  // An inactive document keeps its selection up to date but shows nothing.
  if (!active) return;
  if (document.selectionPairCount > 0) {
    // With several ranges the highlight is refreshed each time, since only the first pair is
    // compared.
    const bool moved = oldCount != document.selectionPairCount || document.selectionPairCount > 1 ||
                       before.size() < 2 || before[0].offset != points[0].offset ||
                       before[1].offset != points[1].offset;
    if (moved) ste_UpdateHighlight(document, false, kHighlightSelection);
  } else {
    // The highlight of the former ranges goes before the caret is drawn.
    if (oldCount > 0) ste_UpdateHighlight(document, true, kHighlightSelection);
    ste_BeginDrawing(document, nullptr, nullptr, 0);
    ste_DrawCaret(document, 3);
    ste_EndDrawing(document);
  }
}

// Offers a pointer event to the click hook of the style under it. The hook's result goes back to
// the caller, where zero means that it did not take the event and ordinary selection follows.
int64_t ste_ClickRun(SteDocument& document, SteSelectionPoint& point, void* data, uint16_t modifiers, int16_t phase) {
  if (phase == kPointerPress && !(modifiers & kClickExtend)) {
    ste_SetSelection(document, point.offset, point.offset, 0, 0);
    // The caret stands at the nearer edge, but the run asked is the one under the pointer.
    for (SteSelectionPoint& each : document.selectionPoints) each.hitOffset = point.hitOffset;
  }
  // The run is found from the pair's first point, so it stays the one pressed even when the
  // pointer has moved off it.
  const SteSelectionPoint first = document.selectionPoints[lastPair(document)];
  SteStyleWalker walker;
  // The walker opened here is closed below whether or not the style has a click hook.
  ste_OpenWalker(document, first.hitOffset, walker, false);
  const SteStyleRecord* style = walker.curStyle;
  int64_t result = 0;
  if (style && style->hooks && style->hooks->click) {
    const int64_t runStart = walker.curStyleRunStart();
    SteTextBlock& block = ste_FindBlock(document, runStart, nullptr, true);
    const std::string_view text = ste_TextPointer(document, runStart);
    // The stored line index may be negative or out of date, so it is held within the block's
    // lines.
    const size_t line =
        std::min<size_t>(static_cast<size_t>(std::max<int16_t>(first.lineIndex, 0)), block.lines.size() - 1);
    result =
        style->hooks->click(document, phase, first, point, walker, text.data(), block.lines[line], modifiers, data);
  }
  ste_CloseWalker(document, false);
  return result;
}

// Finds the link at the selection and runs its procedure. The caller passes sources first and
// tries the targets only when this answers null.
const SteLinkRecord* ste_ClickHyperlink(SteDocument& document, int16_t phase, uint16_t modifiers,
                                        std::vector<SteLinkRecord>& links, StePoint pointer) {
  if (modifiers & kClickNoHandlers) return nullptr;
  int64_t start = 0, end = 0;
  ste_GetSelection(document, &start, &end);
  // A caret on the right half of a link's last character stands after it, so the character under
  // the pointer is tested instead.
  if (start == end) start = characterUnder(document, start, pointer);
  // The last record is not examined, and an empty list ends the loop at once.
  for (size_t i = 0; i + 1 < links.size(); ++i) {
    SteLinkRecord& link = links[i];
    if (!link.contains(start)) continue;
    if (link.procedure) {
      // The procedure works on a copy, so what it writes to its argument does not reach the stored
      // record.
      SteLinkRecord copy = link;
      // A release passes 2; a press passes the word bit of its modifiers, or zero for a plain
      // click.
      const int16_t action = phase == kPointerRelease ? 2 : static_cast<int16_t>(modifiers & kClickWord);
      link.procedure(document, copy, action, copy.id, copy.text);
    }
    return &link;
  }
  return nullptr;
}

// Handles press, drag and release in one path. A press or drag first scrolls if needed, then
// converts the point, finds the text under it and updates the selection; a release only tidies the
// pairs. Links are told last, once drawing has ended, and only if no run took the event.
int64_t ste_TrackPointer(SteDocument& document, StePoint point, int16_t phase, uint16_t modifiers, void* data,
                         bool autoScroll) {
  // Pending typing goes into the text first, as it would shift the offsets found below.
  ste_FlushTyping(document);
  ensurePoints(document);
  if (phase == kPointerPress) {
    document.stateFlags |= kStateTracking;
    // A shift-click extends from here, so the caret's offset is recorded before the press replaces
    // it.
    if (document.selectionPairCount == 0) document.selectionAnchor = caretOffset(document);
    // A press that extends or adds keeps the old selection on the screen, since it goes on being
    // part of the result.
    if (!(modifiers & (kClickExtend | kClickAddRange)) && isActive(document)) eraseSelection(document);
  }
  ste_BeginDrawing(document, nullptr, nullptr, 1);
  // Taken by value, because the vector of points may be resized before this is used.
  const SteSelectionPoint last = document.selectionPoints[lastPair(document) + 1];
  // After the press, the state of the pair's second point decides whether the run's hook gets the
  // event.
  bool byRun = !(modifiers & kClickNoHandlers) && phase != kPointerPress && (last.state & kPointInClickRun);
  int64_t result = 0;

  if (phase == kPointerDrag && autoScroll && !byRun) {
    SteRect area = document.visibleShape.bounds();
    ste_OffsetRect(area, document.device.originH, document.device.originV);
    // On an axis that may not scroll, the coordinate is placed just inside the area so that it
    // cannot trigger a scroll.
    if (document.stateFlags & kStateNoAutoScrollH) {
      point.h = area.left + 1;
    } else {
      // The area is narrowed by two on each side, so a pointer resting on the very edge already
      // scrolls.
      area.left += 2;
      if (area.right != 1) area.right -= 2;
    }
    if (document.stateFlags & kStateNoAutoScrollV) {
      point.v = area.top + 1;
    } else {
      area.top += 2;
      if (area.bottom != 1) area.bottom -= 2;
    }
    // The signs are those of scroll units: left of or above the area is positive, toward the
    // start.
    const int h = point.h < area.left ? 1 : point.h >= area.right ? -1 : 0;
    const int v = point.v < area.top ? 1 : point.v >= area.bottom ? -1 : 0;
    if ((h || v) && document.hooks.AutoScrollHook) {
      // The hook can change the point as well as the scroll position, so the conversion to
      // document coordinates has to come after it.
      document.hooks.AutoScrollHook(document, h, v, point, 9);
      ste_EndDrawing(document);
      ste_BeginDrawing(document, nullptr, nullptr, 1);
    }
  }
  const StePoint inDocument = ste_PointToDocument(document, point, nullptr);
  StePoint clamped = inDocument;
  if (phase == kPointerDrag) {
    const SteSelectionPoint& first = document.selectionPoints[lastPair(document)];
    SteRange run;
    // A drag that began in a unit run is confined to that run's rectangle, however far the pointer
    // goes.
    if (ste_GetStyleClassAt(document, first.offset, &run) & kClassRunUnit) {
      SteRect bounds;
      ste_GetSelectionBounds(document, &run, false, false, bounds);
      // Bounds of 100 to 120 allow 101 to 119. For a very flat run the inner std::max keeps the
      // upper limit from falling below the lower one, which std::clamp requires.
      clamped.v = std::clamp(clamped.v, bounds.top + 1, std::max(bounds.top + 1, bounds.bottom - 1));
      clamped.h = std::clamp(clamped.h, bounds.left + 1, std::max(bounds.left + 1, bounds.right - 1));
    }
  }

  if (phase == kPointerRelease) {
    if (byRun) {
      SteSelectionPoint copy = last;
      result = ste_ClickRun(document, copy, data, modifiers, kPointerRelease);
    }
    size_t index = 0;
    // Each round removes one empty range, until none is left or the last one turns into a caret.
    while (const int remove = ste_RemoveEmptyRange(document, index)) {
      auto& points = document.selectionPoints;
      if (remove == 1) {
        // No range remains, so both points take the same place and form the caret.
        points[index + 1] = points[index];
        break;
      }
      points.erase(points.begin() + static_cast<ptrdiff_t>(index), points.begin() + static_cast<ptrdiff_t>(index) + 2);
    }
    // Pairs leave the drag in text order. Which end was fixed is not lost, as selectionAnchor
    // still holds it.
    for (size_t pair = 0; 2 * pair + 1 < document.selectionPoints.size() && pair < document.selectionPairCount; ++pair)
      if (document.selectionPoints[2 * pair].offset > document.selectionPoints[2 * pair + 1].offset)
        ste_SwapPoints(document.selectionPoints[2 * pair], document.selectionPoints[2 * pair + 1]);
    if (document.selectionPairCount == 0) {
      ste_DeriveInsertionStyle(document);
      document.cachedCaret[0] = document.cachedCaret[1] = 0;
    }
    document.stateFlags &= ~kStateTracking;
  } else {
    SteSelectionPoint hit;
    if (document.hooks.PointToLineHook)
      document.hooks.PointToLineHook(document, clamped, (modifiers & (kClickEdge | kClickClassUnit)) != 0, hit);
    hit.pointer = clamped;
    // The pointer takes the nearer edge of the character it is over. An embedded object's placeholder bytes are one
    // character, whose middle is the middle of the whole object: a point is never put between them. A point right of
    // where a line or a table cell ends is over no character: the view answers the end, the return or the tab
    // after it, and the caret stays before that. The hit offset stays that of the character under the pointer, whose
    // run takes the click when it takes clicks itself, on either half.
    hit.offset = ste_NearerEdge(document, hit.offset, clamped);
    // Right of a line that wrapped without a break, the view answers the offset that starts the next line; the
    // point stays on the line it was over.
    if (ste_StandsAtLineEnd(document, hit.offset, clamped)) hit.state |= kPointAtLineEnd;
    document.cachedCaret[0] = document.cachedCaret[1] = 0;
    // Some styles are selected as a whole, so a click in them acts as if the run unit had been
    // asked for. The end of the text has no character to take.
    if ((ste_GetStyleClassAt(document, hit.offset, nullptr) & kClassSelectsRun) && hit.offset < document.textLength)
      modifiers |= kClickRun;
    if (phase == kPointerPress) {
      // Links take precedence: inside one, a press goes to ordinary selection and the link handler
      // even when the style has a click hook.
      const auto onLink = [&](const std::vector<SteLinkRecord>& links) {
        return std::any_of(links.begin(), links.end(),
                           [&](const SteLinkRecord& l) { return l.contains(hit.hitOffset); });
      };
      byRun = !onLink(document.linkSources) && !onLink(document.linkTargets) && (hit.state & kPointInClickRun);
      document.attributes |= kDocClickTaken;
    }
    if (byRun) result = ste_ClickRun(document, hit, data, modifiers, phase);
    if (result == 0) {
      // The bit is cleared before the point is stored, otherwise the following drag and release
      // would be sent to the run.
      hit.state &= ~kPointInClickRun;
      // A plain press starts anew; a drag and a press with the extend modifier move the existing
      // pair.
      ste_TrackSelection(document, hit, modifiers, phase != kPointerPress || (modifiers & kClickExtend));
    }
  }
  const size_t pair = lastPair(document);
  // With a caret the hook receives the same point twice.
  if (document.hooks.TrackDoneHook)
    document.hooks.TrackDoneHook(document, phase, modifiers, result, document.selectionPoints[pair],
                                 document.selectionPoints[document.selectionPairCount ? pair + 1 : pair]);
  ste_EndDrawing(document);
  // A drag never runs a link, only its press and release do.
  if ((phase == kPointerPress || phase == kPointerRelease) && result == 0)
    if (!ste_ClickHyperlink(document, phase, modifiers, document.linkSources, clamped))
      ste_ClickHyperlink(document, phase, modifiers, document.linkTargets, clamped);
  return result;
}

void ste_DefaultPointToLine(SteDocument& document, StePoint point, bool, SteSelectionPoint& result) {
  const int64_t offset = ste_ViewOffsetAtPoint(document, point);
  result = pointAt(document, offset, 0);
  // The view answers the caret position nearest the point; the hit offset is the character under it.
  result.hitOffset = characterUnder(document, offset, point);
  size_t index = 0;
  SteTextBlock& block = ste_FindBlock(document, offset, &index, false);
  result.blockIndex = static_cast<int64_t>(index);
  int16_t line = 0;
  // Keeps the last line that starts at or before the offset: with line starts of 0, 30 and 60 into
  // the block, an offset of 45 gives index 1.
  for (size_t i = 1; i < block.lines.size() && !block.lines[i].isTerminator(); ++i)
    if (block.start() + block.lines[i].offset <= offset) line = static_cast<int16_t>(i);
  result.lineIndex = line;
  // A run whose style has a click hook of its own (an embedded object's) takes clicks itself.
  if (result.hitOffset < document.textLength) {
    // Tested at the hit offset, not the caret's, so both halves of an object count as being on it.
    const SteStyleRecord& style = ste_StyleAtOffset(document, result.hitOffset);
    if (style.hooks && style.hooks->click) result.state |= kPointInClickRun;
  }
}

void ste_DefaultAutoScroll(SteDocument& document, int h, int v, StePoint& point, int16_t drawMode) {
  const StePoint before = document.scroll.position;
  ste_ScrollByUnits(document, static_cast<int16_t>(h), static_cast<int16_t>(v), drawMode);
  // With a drawn scroll that does not follow, the pointer is shifted instead: a move from 100 to
  // 120 takes 20 off point.v. The caller sees the change through the reference.
  if (document.attributes & kDocKeepDrawnScroll) {
    point.v -= document.scroll.position.v - before.v;
    point.h -= document.scroll.position.h - before.h;
  }
}

int64_t ste_OffsetAtPoint(SteDocument& document, StePoint point, const StePoint* origin) {
  if (origin) {
    point.v += origin->v;
    point.h += origin->h;
  }
  // Takes a point relative to the view and adds the scroll position, without undoing any scale.
  point.v += document.scroll.position.v;
  point.h += document.scroll.position.h;
  SteSelectionPoint result;
  if (document.hooks.PointToLineHook) document.hooks.PointToLineHook(document, point, false, result);
  return result.offset;
}

int64_t ste_PointPosition(SteDocument& document, const SteSelectionPoint& point) {
  SteTextBlock& block = ste_FindBlock(document, point.offset, nullptr, true);
  return ste_PointLine(document, block, point, nullptr, nullptr);
}

// The pair's second point follows the returned one in memory. The pointer holds only until the
// points are resized.
SteSelectionPoint* ste_LastSelectionPair(SteDocument& document) {
  ensurePoints(document);
  return &document.selectionPoints[lastPair(document)];
}

// Works out a target offset for the command and then either sets the caret there or extends the
// selection to it.
void ste_CaretCommand(SteDocument& document, uint16_t command, int16_t drawMode) {
  ensurePoints(document);
  ste_BeginDrawing(document, nullptr, nullptr, 0);
  if ((document.attributes & (kDocCaretDrawn | 0x8000000)) && document.selectionPairCount == 0)
    ste_DrawCaret(document, 4);
  const bool extend = (command & kCaretExtend) != 0;
  const int64_t c = caretOffset(document);
  int64_t start = 0, end = 0;
  ste_GetSelection(document, &start, &end);
  const auto placeCaret = [&](int64_t target) {
    // Set without drawing, since the caret was already erased above, and then shown once here.
    ste_SetSelection(document, target, target, 0, 0);
    if (drawMode != 0) ste_DrawCaret(document, 3);
  };
  // Extending, the command moves the end of the selection that its anchor does not hold, and the anchored end stays:
  // a selection made forwards grows or shrinks at its end, one made backwards at its start.
  const bool ranged = document.selectionPairCount > 0;
  // For a range of 10 to 30 with its anchor at 30, the end at 10 moves. An anchor that matches
  // neither end counts as the start.
  const int64_t anchor = !ranged ? c : document.selectionAnchor == end ? end : start;
  const int64_t moving = !ranged ? c : anchor == start ? end : start;
  const int64_t from = extend ? moving : c;
  const auto extendTo = [&](int64_t target) {
    // ste_SetSelection resets the anchor when the range collapses to a caret, so it is put back
    // afterwards.
    ste_SetSelection(document, std::min(anchor, target), std::max(anchor, target), 0, drawMode);
    document.selectionAnchor = anchor;
  };
  int64_t target = c;
  bool atLineEnd = false;  // the caret stands at the right end of a line that has no ending character
  // The low twelve bits name the command; the bits above them, such as kCaretExtend, only modify
  // it.
  switch (command & 0xFFF) {
    case kCaretDocumentStart: target = 0; break;
    case kCaretDocumentEnd: target = document.textLength; break;
    // A word is a run of characters that are no blanks, punctuation or breaks. Forward, the caret goes past the rest
    // of its word and what separates it from the next, to that word's start; back, past what separates it from the
    // word before, to the start of that word. It stops at no blank or punctuation on the way, as editors move by
    // words.
    case kCaretNextWord: {
      const int64_t length = document.textLength;
      // In "one, two" from offset 1, the first loop stops at the comma at 3 and the second at the
      // "t" at 5.
      target = std::clamp<int64_t>(from, 0, length);
      while (target < length && !separatesWords(document, target)) ++target;
      while (target < length && separatesWords(document, target)) ++target;
      break;
    }
    case kCaretWordStart: {
      // In "one, two" from offset 5, the first loop passes the blank and the comma to 3 and the
      // second goes on to 0. Each tests the character before the target, so it stops at the word's
      // first letter.
      target = std::clamp<int64_t>(from, 0, document.textLength);
      while (target > 0 && separatesWords(document, target - 1)) --target;
      while (target > 0 && !separatesWords(document, target - 1)) --target;
      break;
    }
    case kCaretLineStart:
    case kCaretLineEnd: {
      int64_t lineStart = from, lineEnd = from;
      ste_FindLineBounds(document, from, lineStart, lineEnd);
      if ((command & 0xFFF) == kCaretLineStart) {
        target = lineStart;
        // Already at the line's start, extending would do nothing, so it goes on to the start of
        // the line before.
        if (extend && target >= from && target > 0) {
          ste_FindLineBounds(document, target - 1, lineStart, lineEnd);
          target = lineStart;
        }
      } else {
        target = lineEnd;
        // The caret stays before a line's ending character.
        atLineEnd = true;
        // The bound on lineStart keeps the caret from being moved off the line, and it makes sure
        // that there is a character to read before the target.
        if (target > lineStart && target <= document.textLength) {
          const std::string_view text = ste_TextPointer(document, target - 1);
          if (!text.empty() && (text.front() == 13 || text.front() == 11)) {
            --target;
            // With an ending character the caret has an offset of its own on this line, so no mark
            // is needed to tell it from the next line's start.
            atLineEnd = false;
          }
        }
        // The same for the end: a repeated command extends to the end of the next line.
        if (extend && target <= from && target < document.textLength) {
          ste_FindLineBounds(document, from + 1, lineStart, lineEnd);
          target = lineEnd;
        }
      }
      break;
    }
    default: break;
  }
  // With the caret already at the end of the text there is nothing to extend to, so it is simply
  // set there.
  if (extend && !((command & 0xFFF) == kCaretDocumentEnd && c >= document.textLength)) {
    extendTo(target);
  } else {
    placeCaret(target);
    // The mark comes after the caret is placed, because setting it makes points without one.
    if (atLineEnd) ste_MarkCaretAtLineEnd(document);
  }
  ste_DeriveInsertionStyle(document);
  ste_EndDrawing(document);
}

void ste_SetSelectionRanges(SteDocument& document, const std::vector<SteRange>* ranges, int64_t base,
                            int16_t drawMode) {
  // A null list leaves the selection untouched, while an empty one turns it into a caret at the
  // former first point.
  if (!ranges) return;
  ensurePoints(document);
  if (drawMode != 0 && isActive(document)) eraseSelection(document);
  auto& points = document.selectionPoints;
  if (ranges->empty()) {
    points.resize(2);
    points[1] = points[0];
    document.selectionPairCount = 0;
  } else {
    points.clear();
    for (const SteRange& r : *ranges) {
      // Ranges are relative to base and keep the order of the ends they were given. Empty ones are
      // stored too, so the count matches the list.
      points.push_back(pointAt(document, ste_NormalizeOffset(document, base + r.start), kPointNeedsRedraw));
      points.push_back(pointAt(document, ste_NormalizeOffset(document, base + r.end), kPointNeedsRedraw));
    }
    document.selectionPairCount = static_cast<uint16_t>(ranges->size());
  }
  if (drawMode != 0 && isActive(document)) ste_UpdateHighlight(document, false, kHighlightRefresh);
}

// Narrows the given range to the part that is selected and answers whether there is one. Text
// drawn at another level than the selection's is treated as selected or not as a whole, and its
// range stays as it was.
bool ste_SelectionHighlight(SteDocument& document, SteRange& range) {
  if (!isActive(document) || (document.attributes & kDocReadOnly) || document.selectionPairCount == 0) return false;
  const auto& points = document.selectionPoints;
  const auto selected = [&](int64_t offset) {
    for (size_t pair = 0; pair < document.selectionPairCount && 2 * pair + 1 < points.size(); ++pair) {
      const int64_t s = std::min(points[2 * pair].offset, points[2 * pair + 1].offset);
      const int64_t e = std::max(points[2 * pair].offset, points[2 * pair + 1].offset);
      // The end is exclusive, so an anchor right after a range is not selected.
      if (offset >= s && offset < e) return true;
    }
    return false;
  };
  if (!points.empty() && points.front().subRef != document.currentSubRef) {
    // The selection lies in another level: the drawn text is selected when one of its enclosing anchors is.
    const SteSubRefPtr context = points.front().subRef;
    // Climbs from the drawn level until the parent is the selection's level, then asks whether the
    // anchor there is selected. Comparing before stepping up lets a null parent match a null
    // context.
    for (SteSubRefPtr level = document.currentSubRef; level;) {
      const SteSubRefPtr parent = level->records.front().parent.lock();
      if (parent == context) return selected(ste_SubRefAnchorOffset(document, level));
      level = parent;
    }
    return false;
  }
  for (size_t pair = 0; pair < document.selectionPairCount && 2 * pair + 1 < points.size(); ++pair) {
    const int64_t s = std::min(points[2 * pair].offset, points[2 * pair + 1].offset);
    const int64_t e = std::max(points[2 * pair].offset, points[2 * pair + 1].offset);
    // The first overlapping pair decides: a drawn range of 0 to 50 with a pair of 10 to 20 becomes
    // 10 to 20, and later pairs are not looked at.
    if (range.start < e && s < range.end) {
      range.start = std::max(range.start, s);
      range.end = std::min(range.end, e);
      return true;
    }
  }
  return false;
}

void ste_GetViewRects(const SteDocument& document, SteRect* page, SteRect* visible) {
  if (page) *page = document.pageShape.bounds();
  if (visible) *visible = document.visibleShape.bounds();
}

// Copies the page's left, top and right for layout, so it has to run after the page shape has
// changed.
void ste_SyncLayoutOrigin(SteDocument& document) {
  document.layoutOrigin = document.pageShape.bounds().topLeft();
  document.layoutRight = document.pageShape.bounds().right;
}

void ste_SetViewRects(SteDocument& document, const SteRect* page, const SteRect* visible) {
  bool widthChanged = false;
  if (page) {
    const SteRect current = document.pageShape.bounds();
    // Compared before the shape is replaced below, as afterwards the old edges are gone.
    widthChanged = page->left != current.left || page->right != current.right;
    if (!(*page == current)) document.device.changeFlags |= kDevicePageInfo;
    ste_SetShapeRect(document.pageShape, page);
  }
  if (visible) {
    if (!(*visible == document.visibleShape.bounds())) document.device.changeFlags |= 0x2;
    ste_SetShapeRect(document.visibleShape, visible);
    document.visibleBounds = visible->topLeft();
  }
  ste_SyncLayoutOrigin(document);
  if (!(document.attributes & kDocReadOnly)) document.attributes |= kDocLayoutChanged;
  // Lines break by the page's width, so a moved left or right edge invalidates the whole text; a
  // change of height alone does not.
  if (widthChanged) ste_InvalidateRange(document, 0, document.textLength);
  ++document.changeCount;
}

// Calls one kind of style hook for each run that overlaps the range. Kinds 0 and 1 share a class
// flag and kind 2 has its own; a style without the flag is passed over.
void ste_BroadcastStyles(SteDocument& document, void* data, int reason, int64_t start, int64_t length, int kind,
                         int64_t first, int64_t second, int64_t third) {
  const uint64_t flag = kind == 2 ? kClassBroadcast2 : kClassBroadcast01;
  const auto& runs = document.styleRuns;
  // Each run ends where the next one starts, so the last entry serves only as an end.
  for (size_t i = ste_StyleRunAt(document, start); i + 1 < runs.size() && runs[i].start() < start + length; ++i) {
    if (runs[i].runIndex >= document.styleTable.size()) continue;
    SteStyleRecord& style = document.styleTable[runs[i].runIndex];
    if (!(style.classFlags & flag) || !style.hooks) continue;
    const int64_t runStart = runs[i].start();
    // The first run may begin before the range. For a run of 20 to 40 and a start of 25, the hook
    // gets the text from 25 and at most 15 bytes of it.
    const int64_t offset = std::max(runStart, start);
    const int64_t next = std::min(runs[i + 1].start(), document.textLength);
    const std::string_view text = ste_TextPointer(document, offset);
    // The text pointer may cover less than the run, so the length passed on is the smaller of the
    // two.
    const int64_t available = std::min<int64_t>(static_cast<int64_t>(text.size()), next - offset);
    if (kind == 2 && style.hooks->broadcast2)
      style.hooks->broadcast2(document, style, runStart, std::min(start + length, next), text.data(), first, second,
                              third);
    else if (kind == 1 && style.hooks->broadcast1)
      style.hooks->broadcast1(document, reason, style, runStart, offset, text.data(), available);
    else if (kind == 0 && style.hooks->broadcast0)
      style.hooks->broadcast0(data, document, reason, style, runStart, offset, text.data(), available);
  }
}

void ste_NotifyTables(SteDocument& document, SteGlobals& globals, int reason) {
  // Styles hear of the reason first, then each paragraph format with a hook is called without it.
  for (SteStyleRecord& style : document.styleTable)
    if (style.hooks && style.hooks->removedFromTable) style.hooks->removedFromTable(document, globals, reason, style);
  for (SteParagraphRecord& format : document.paragraphTable)
    if (format.paraHooks && format.paraHooks->slot5) format.paraHooks->slot5(document);
}

// Splits a running index into a rectangle of the page shape and the repeat it is in. With three
// rectangles, index 7 is repeat 2 and rectangle 1, and the offset is two page sizes with their
// gaps.
size_t ste_RepeatIndex(const SteDocument& document, size_t index, StePoint* offset) {
  // At least one, so that an empty shape does not divide by zero.
  const size_t count = std::max<size_t>(document.pageShape.count(), 1);
  const size_t repeat = index / count;
  StePoint by;
  const SteRect bounds = document.pageShape.bounds();
  const int64_t flags = document.pageInfo.flags();
  if (repeat > 0) {
    // Each direction moves only if its own flag is set; otherwise the repeats lie on top of each
    // other on that axis.
    if (flags & kPageRepeats)
      by.v = static_cast<int64_t>(repeat) * (bounds.height() + document.pageInfo.word(kPageGapVAt));
    if (flags & 0x2) by.h = static_cast<int64_t>(repeat) * (bounds.width() + document.pageInfo.word(kPageGapHAt));
  }
  if (offset) *offset = by;
  return index - repeat * count;
}

void ste_CallPageHook(SteDocument& document, int64_t pageIndex, const StePoint* offset, int verb) {
  if (!document.hooks.PageDrawHook) return;
  StePoint by;
  // Multiplying by the rectangle count makes the index that of a page's first rectangle, so the
  // split gives back the offset of the whole page. Negative page numbers count as the first page.
  const size_t index = ste_RepeatIndex(
      document, static_cast<size_t>(std::max<int64_t>(pageIndex, 0)) * std::max<size_t>(document.pageShape.count(), 1),
      &by);
  // The shape's rectangles are numbered from 1 here, and the bound keeps a shape with few entries
  // in range.
  SteRect rect = document.pageShape.rects[std::min(index + 1, document.pageShape.rects.size() - 1)];
  ste_OffsetRect(rect, by.h + (offset ? offset->h : 0), by.v + (offset ? offset->v : 0));
  document.hooks.PageDrawHook(document, rect, verb);
}

void ste_ChangeResolution(SteDocument& document, int64_t oldResolution, int64_t newResolution, bool) {
  // Equal resolutions need no scaling, and zero gives no ratio to scale by.
  if (oldResolution == 0 || newResolution == 0 || oldResolution == newResolution) return;
  // The vertical resolution is the high half of the word.
  const int64_t numerator = (newResolution >> 16) & 0xFFFF;
  const int64_t denominator = (oldResolution >> 16) & 0xFFFF;
  // From 72 to 144 the ratio is 144 / 72, so sizes double. Styles and paragraph formats take the
  // same ratio and stay in proportion.
  for (SteStyleRecord& style : document.styleTable) ste_ScaleStyle(document, style, numerator, denominator);
  for (SteParagraphRecord& format : document.paragraphTable) {
    ste_ScaleParagraph(document, format, numerator, denominator);
  }
  // Line measures made at the old resolution no longer fit, so the blocks are marked as new and
  // the note of what is laid out is cleared.
  for (SteTextBlock& block : document.textBlocks) block.flags() |= kBlockNew;
  ste_ClearCurrentLaidOut(document);
  ste_SyncLayoutOrigin(document);
}

}  // namespace ruvi
