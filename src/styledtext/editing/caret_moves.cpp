#include "styledtext/editing/caret_moves.h"

#include <algorithm>

#include "platform/text/text.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/editing/delete_text.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/redisplay/redisplay.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/selection/selection.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {

namespace {

std::vector<SteSelectionPoint>& points(SteDocument& document) {
  if (document.selectionPoints.size() < 2) document.selectionPoints.resize(2);
  return document.selectionPoints;
}

// The point that moves when the selection is extended.
// A unit's second byte, as the class query answers it.
constexpr uint64_t kClassTrailingByte = 0x1000;
// Pointer modifiers that select by units: a drag extends the range unit by unit.
constexpr uint16_t kPointerUnits = kClickWord | kClickParagraph | kClickLine | kClickRun;
constexpr int64_t kSteUnitScale = 0x10000;

size_t movingPoint(SteDocument& document, uint16_t modifiers, bool forward) {
  if (document.selectionPairCount == 0) return 0;
  auto& p = points(document);
  if (modifiers & kKeyKeyboard) return p[0].offset >= document.selectionAnchor ? 1 : 0;
  return forward ? 2 * document.selectionPairCount - 1 : 0;
}

int64_t stepFrom(SteDocument& document, int64_t offset, int64_t count) {
  const bool backward = count < 0;
  for (int64_t i = 0; i < (backward ? -count : count); ++i) offset = ste_CharacterStep(document, offset, backward);
  return offset;
}

}  // namespace

std::pair<int64_t, int64_t> ste_UnitAt(SteDocument& document, int64_t offset) {
  if (offset < 0 || offset >= document.textLength) return {offset, offset};
  const SteRun& run = document.styleRuns[ste_StyleRunAt(document, offset)];
  const int64_t step = run.runIndex < document.styleTable.size() ? document.styleTable[run.runIndex].charUnitStep : 0;
  if (step <= 0) return {offset, offset};
  const int64_t start = run.start() + (offset - run.start()) / (step + 1) * (step + 1);
  return {start, std::min(start + step + 1, document.textLength)};
}

int64_t ste_CharacterStep(SteDocument& document, int64_t offset, bool backward) {
  if (backward) {
    if (offset <= 0) return 0;
    const int64_t before = ste_UnitAt(document, ste_PrevCharStart(document, offset)).first;
    int64_t start = before;
    int64_t end = before;
    ste_ViewCharBounds(document, before, start, end);
    return std::clamp<int64_t>(std::min(start, before), 0, offset);
  }
  if (offset >= document.textLength) return document.textLength;
  const int64_t next = std::max(ste_NextCharStart(document, offset), ste_UnitAt(document, offset).second);
  int64_t start = offset;
  int64_t end = next;
  ste_ViewCharBounds(document, offset, start, end);
  return std::clamp(std::max(end, next), offset, document.textLength);
}

int64_t ste_PrevCharStart(SteDocument& document, int64_t offset) {
  if (offset <= 0) return 0;
  size_t index = 0;
  SteTextBlock* block = &ste_FindBlock(document, offset, &index, true);
  if (offset == block->start() && index > 0) block = &ste_FindBlock(document, offset - 1, &index, true);
  const auto at = static_cast<size_t>(std::clamp<int64_t>(offset - block->start(), 0, block->length()));
  return block->start() + static_cast<int64_t>(txt_PrevChar(block->text, at));
}

int64_t ste_NextCharStart(SteDocument& document, int64_t offset) {
  if (offset >= document.textLength) return document.textLength;
  size_t index = 0;
  const SteTextBlock& block = ste_FindBlock(document, offset, &index, true);
  const auto at = static_cast<size_t>(offset - block.start());
  return block.start() + static_cast<int64_t>(txt_NextChar(block.text, at));
}

void ste_PlaceCaret(SteDocument& document, int64_t offset) {
  offset = ste_NormalizeOffset(document, offset);
  auto& p = points(document);
  if (p[0].offset != offset) {
    p[0].state |= kPointNeedsRedraw;
    document.cachedCaret[0] = document.cachedCaret[1] = 0;
  }
  p[0].offset = offset;
  p.resize(2);
  p[1] = p[0];
  document.selectionPairCount = 0;
}

void ste_MoveSelectionBy(SteDocument& document, int64_t delta, uint16_t modifiers, bool throughPointer) {
  auto& p = points(document);
  const bool ranged = document.selectionPairCount > 0;
  if (!ranged) document.selectionAnchor = p[0].offset;
  const bool forward = delta > 0;
  const size_t moving = movingPoint(document, modifiers, forward);
  int64_t moved = ste_NormalizeOffset(document, p[moving].offset + delta);
  // Backward, an offset that lands on the trailing byte of a two-byte unit goes to its first byte.
  if (!forward && moved > 0 && moved < document.textLength &&
      (ste_GetCharClass(document, moved, kClassTrailingByte) & kClassTrailingByte))
    --moved;
  if (throughPointer) {
    // As a hand would: press with the extend modifier at the new offset's caret, on the middle of its line, and
    // release there.
    SteRect caret;
    ste_GetCharRect(document, moved, true, caret);
    const int64_t scale = document.view.scale != 0 ? document.view.scale : kSteUnitScale;
    SteRect line;
    ste_ViewLineRect(document, ste_ViewLineOf(document, moved, true), true, line);
    const StePoint at{caret.bottom * scale / kSteUnitScale + document.device.originV - line.height() / 2,
                      caret.left * scale / kSteUnitScale + document.device.originH};
    const uint16_t press = modifiers | kClickExtend;
    const bool byUnits = ranged && (modifiers & kPointerUnits) != 0;
    ste_TrackPointer(document, at, byUnits ? kPointerDrag : kPointerPress, press, nullptr, false);
    ste_TrackPointer(document, at, kPointerRelease, press, nullptr, false);
    return;
  }
  // The end that stays: the other end of the moving point's range.
  const size_t last = ranged ? 2 * document.selectionPairCount - 1 : 0;
  const int64_t fixed = !ranged ? p[0].offset : moving == 0 ? p[last].offset : p[0].offset;
  const int64_t anchor = document.selectionAnchor;
  ste_SetSelection(document, std::min(fixed, moved), std::max(fixed, moved), modifiers, 0);
  document.selectionAnchor = anchor;
}

int64_t ste_MoveCaret(SteDocument& document, int64_t count, uint16_t modifiers, bool draw) {
  const bool backward = count < 0;
  if (modifiers & kKeyByWord) {
    // By words: the caret command to the next word's start, or to the start of this or the previous word; the
    // extend modifier becomes the command's extend bit.
    const auto command =
        static_cast<uint16_t>((backward ? kCaretWordStart : kCaretNextWord) | ((modifiers & kKeyExtend) << 15));
    ste_CaretCommand(document, command, draw ? kDrawNormal : kDrawNone);
    return ste_GetCaretOffset(document);
  }
  auto& p = points(document);
  if (modifiers & kKeyExtend) {
    if (document.selectionPairCount == 0) document.selectionAnchor = p[0].offset;
    const size_t moving = movingPoint(document, modifiers, !backward);
    const int64_t from = p[moving].offset;
    const int64_t to = stepFrom(document, from, count);
    const int64_t anchor = document.selectionAnchor;
    ste_SetSelection(document, std::min(anchor, to), std::max(anchor, to), 0, draw ? 1 : 0);
    document.selectionAnchor = anchor;
    return to;
  }
  int64_t start = p[0].offset;
  if (draw && document.selectionPairCount > 0) {
    // A range collapses to the end the key points at before the caret moves on.
    start = backward ? std::min(p[0].offset, p[1].offset) : std::max(p[0].offset, p[1].offset);
    ste_UpdateHighlight(document, true, kHighlightSelection);
    ste_PlaceCaret(document, start);
  }
  const int64_t offset = stepFrom(document, start, count);
  if (draw) {
    ste_SetSelection(document, offset, offset, 0, 1);
    document.selectionAnchor = offset;
  } else {
    ste_DeriveInsertionStyle(document);
  }
  return offset;
}

void ste_MoveCaretVertically(SteDocument& document, uint16_t modifiers, int direction) {
  auto& p = points(document);
  const bool extend = (modifiers & kKeyExtend) != 0;
  if (document.selectionPairCount == 0) document.selectionAnchor = p[0].offset;
  const size_t moving = extend ? movingPoint(document, modifiers, direction > 0)
                               : (direction > 0 && document.selectionPairCount > 0 ? 1 : 0);
  const int64_t from = p[moving].offset;
  // A caret at the right end of a line moves from there, not from the start of the next line.
  const bool atLineEnd = ste_CaretAtLineEnd(document);
  const int64_t lineOffset = atLineEnd ? ste_CaretLineOffset(document) : from;
  const int64_t line = ste_ViewLineOf(document, lineOffset, true);
  const int64_t anchor = extend ? document.selectionAnchor : -1;
  const auto select = [&](int64_t offset) {
    if (extend) {
      ste_SetSelection(document, std::min(anchor, offset), std::max(anchor, offset), 0, 1);
      document.selectionAnchor = anchor;
    } else {
      ste_SetSelection(document, offset, offset, 0, 1);
      document.selectionAnchor = offset;
    }
  };
  SteRect caret;
  ste_ViewCharRect(document, lineOffset, caret, true, 0);
  if (atLineEnd) caret.left = caret.right;
  if (direction < 0 && line <= 1) return select(0);
  // The view goes through the lines of a table cell before it leaves the row, and enters a row at the line of the
  // cell under the caret; with no line above, the move goes to the text's start.
  const int64_t target = ste_ViewLineFrom(document, line, caret.left, true, direction);
  if (direction < 0 && target <= 0) return select(0);
  if (target == line || target <= 0) {
    int64_t first = 0;
    int64_t end = 0;
    ste_ViewLineBounds(document, line, first, end);
    return select(direction > 0 ? (target <= 0 ? document.textLength : end) : first);
  }
  SteRect rect;
  ste_ViewLineRect(document, target, true, rect);
  // The middle of the line, clear of the caret.
  const int64_t v = direction > 0 ? (std::max(rect.top, caret.bottom) + rect.bottom) / 2
                                  : (std::min(caret.top, rect.bottom) + rect.top) / 2;
  const StePoint goal{v, caret.left};
  const int64_t offset = ste_NearerEdge(document, ste_ViewOffsetAtPoint(document, goal), goal);
  select(offset);
  if (!extend && ste_StandsAtLineEnd(document, offset, goal)) ste_MarkCaretAtLineEnd(document);
}

}  // namespace ruvi
