/*
 * Puts bytes into a styled document and moves whatever is addressed by a byte offset behind them.
 * ste_InsertText is the way in: raw bytes go to ste_InsertBytes in chunks, while typed bytes
 * either wait in the document's typing buffer or are split into plain runs, editing keys and
 * quotes. The plain runs and translated quotes go through ste_InsertTypedRun, which replaces the
 * selection and then calls ste_InsertBytes. That function changes the block's text and the
 * document's length first, has ste_ShiftOffsets move the runs, anchors and selection, and settles
 * the new bytes' style last. A nonzero typingDrawMode marks waiting keys, and they are flushed
 * before other text goes in so that the order of typing holds.
 */
#include "styledtext/editing/insert_text.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/text/text.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/editing/delete_text.h"
#include "styledtext/engine/globals.h"
#include "styledtext/floating/floating_objects.h"
#include "styledtext/fonts/colors.h"
#include "styledtext/hooks/text_hooks.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/links/links.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/redisplay/redisplay.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/style_walker.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/selection/selection.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/tables/tables.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {

namespace {

// Blocks are balanced once this many bytes went in since the last time.
constexpr int64_t kBalanceAfter = 257;

bool inactive(const SteDocument& document) { return (document.attributes & kDocInactive) != 0; }

void clearLineEnd(SteDocument& document) {
  if (!document.selectionPoints.empty()) document.selectionPoints[0].state &= ~kPointAtLineEnd;
}

// ste_InsertBytes does the counting. During a bulk change the count just goes on growing, so the
// first call after it finds the balance due.
void balanceIfDue(SteDocument& document) {
  if (document.bytesSinceBalance >= kBalanceAfter && !(document.stateFlags & kStateBulkChange)) {
    ste_BalanceEditedBlocks(document);
  }
}

void redraw(SteDocument& document, int16_t drawMode) {
  if (drawMode != kDrawNone) {
    ste_RedrawDocument(document, nullptr, -1, document.currentSubRef, nullptr, nullptr, drawMode, true);
  }
}

// The line-layout cache entries of this document's blocks after the edited one follow the text they describe.
void shiftPositionCache(SteDocument& document, size_t blockIndex, int64_t length) {
  // Entries are matched by the start their block had before the edit, so this must run while the
  // later blocks still hold their old offsets. With 3 bytes inserted, an entry for the block at
  // 500 is found at 500 and moved to 503; an entry that matches no later block stays as it is.
  const auto& blocks = document.textBlocks;
  const auto later = blocks.begin() + static_cast<ptrdiff_t>(blockIndex) + 1;
  for (StePositionCacheEntry& entry : document.globals->positionCache) {
    if (entry.owner != document.ownerId) continue;
    const auto block = std::lower_bound(later, blocks.end(), entry.blockStart,
                                        [](const SteTextBlock& b, int64_t start) { return b.start() < start; });
    if (block == blocks.end() || block->start() != entry.blockStart) continue;
    entry.blockStart += length;
    entry.blockEnd += length;
  }
}

void releasePositionCache(SteDocument& document) {
  for (StePositionCacheEntry& entry : document.globals->positionCache) {
    if (entry.owner == document.ownerId) entry = StePositionCacheEntry{};
  }
}

// After an edit of a document whose page area repeats downward: the device is told when the text needs another
// number of pages, and when it needs fewer the visible area below the pages still in use is cleared. The area is
// taken below page (stored count - 2), the last page before the one that went, however many went at once.
void checkPageCount(SteDocument& document, int16_t drawMode) {
  if (drawMode == kDrawNone || !(document.pageInfo.flags() & kPageRepeats)) return;
  const SteRect& text = document.scroll.textBounds;
  // The bounds end one past the last row and column, so 1 is taken off each to get a point inside
  // the text. The page index found there is zero-based, hence the 1 added to make it a count.
  const StePoint lowest{text.bottom + document.pageInfo.word(kPageOffsetVAt) - 1, text.right - 1};
  const int64_t needed = ste_PageIndexAtPoint(document, lowest, nullptr, false) + 1;
  const int64_t stored = document.pageInfo.pageCount();
  if (needed != stored) {
    document.device.changeFlags |= kDevicePageInfo;
    if (needed < stored && !document.pageShape.rects.empty()) {
      const size_t perPage = std::max<size_t>(document.pageShape.count(), 1);
      StePoint repeat;
      // With 5 stored pages of 2 rectangles each, the index asked for is (5 - 2) * 2 = 6. A stored
      // count below 2 is held at page 0.
      const size_t index =
          ste_RepeatIndex(document, static_cast<size_t>(std::max<int64_t>(stored - 2, 0)) * perPage, &repeat);
      const SteRect& page = document.pageShape.rects[std::min(index + 1, document.pageShape.rects.size() - 1)];
      SteRect area = document.visibleShape.bounds();
      // The page's bottom is moved by its repeat distance and then from document to device
      // coordinates by the origin and the scroll drawn. If that falls at or below the visible
      // bottom, nothing is left to clear.
      area.top = page.bottom + repeat.v + document.device.originV - document.scroll.drawn.v;
      if (area.top < area.bottom) {
        ste_BeginDrawing(document, nullptr, nullptr, 0);
        ste_FillRect(document, area, ste_PackColor(document.backColor));
        ste_EndDrawing(document);
      }
    }
  }
  ste_ViewRedraw(document, drawMode, false);
}

}  // namespace

int64_t ste_GetCaretOffset(const SteDocument& document) {
  return document.selectionPoints.empty() ? 0 : document.selectionPoints[0].offset;
}

// The mode is reset and the buffer emptied before the insertion, because ste_InsertText calls back
// here first: the nested call then sees no waiting keys and returns 0 instead of recursing.
// kInsertFlushed keeps the bytes from being buffered again, and position -1 puts them at the
// caret.
int16_t ste_FlushTyping(SteDocument& document) {
  if (document.typingDrawMode == 0) return 0;
  const int16_t drawMode = document.typingDrawMode;
  document.typingDrawMode = 0;
  const std::string bytes = std::move(document.typingBuffer);
  document.typingBuffer.clear();
  return ste_InsertText(document, bytes.data(), static_cast<int64_t>(bytes.size()), -1, kInsertFlushed, 0, drawMode);
}

// The rule decides who gets bytes inserted exactly where a run starts. With runs at 0, 10 and 20
// and 3 bytes inserted at 10, a true rule gives 0, 13, 23, so the bytes extend the run before; a
// false rule gives 0, 10, 23, so they belong to the run at 10.
void ste_ShiftRunOffsets(SteRunList& runs, int64_t offset, int64_t length, bool rule) {
  const int64_t key = rule ? offset - 1 : offset;
  // Runs are in ascending order of start: the first one past the key is found by halving.
  size_t i = runs.upperBound(key);
  // Of two runs with the same start the first stays and takes the new bytes: 10, 10, 20 becomes
  // 10, 13, 23. A first run at 0 stays as well, so that the text still begins with a run after an
  // insertion at 0.
  if (i + 1 < runs.size() && (runs[i].start() == runs[i + 1].start() || runs[i].start() == 0)) ++i;
  // Starts that a deletion would take below zero stop at zero; those after them move all together.
  for (; i < runs.size() && runs[i].start() + length < 0; ++i) runs[i].setStart(0);
  runs.shiftFrom(i, length);
}

// Carries one edit of `length` bytes, negative for a deletion, through the offsets kept for the
// document. The caller has already changed the block's text; the block's start stays and its end
// moves.
void ste_ShiftOffsets(SteDocument& document, SteTextBlock& block, size_t blockIndex, int64_t offset, int64_t length,
                      int64_t charCount, bool styleRule, bool paragraphRule) {
  block.setEnd(block.end() + length);
  block.setCharEnd(block.end() == 0 ? 0 : block.charEnd() + charCount);
  if (block.start() == 0) block.setCharStart(0);
  // The cache goes before the blocks: it finds its entries by the old block starts, which the next
  // call changes.
  shiftPositionCache(document, blockIndex, length);
  ste_ShiftBlocksAfter(document, blockIndex, length, charCount);
  ste_ShiftRunOffsets(document.styleRuns, offset, length, styleRule);
  ste_ShiftRunOffsets(document.paragraphRuns, offset, length, paragraphRule);
  for (SteFloatAnchor& anchor : document.floatingObjects) {
    // A deletion pulls anchors inside the removed bytes to its start: with 5 bytes removed at 10,
    // an anchor at 12 goes to 10 and one at 20 to 15.
    if (anchor.offset >= offset) anchor.offset = std::max(offset, anchor.offset + length);
  }
  auto& points = document.selectionPoints;
  // With no selection the first point is still in use, as the caret.
  const size_t used = document.selectionPairCount == 0 ? 1 : 2 * document.selectionPairCount;
  for (size_t i = 0; i < used && i < points.size(); ++i) {
    SteSelectionPoint& point = points[i];
    point.state |= kPointNeedsRedraw;
    // An insertion also moves a point that stands exactly at the offset, which is what leaves the
    // caret behind text typed at it.
    if (length >= 0 ? point.offset >= offset : point.offset > offset) {
      point.offset = std::max(offset, point.offset + length);
    }
  }
  // Without a selection, the second point and the anchor are kept equal to the caret, so that
  // extending a selection starts from where the caret is now.
  if (document.selectionPairCount == 0 && points.size() >= 2) {
    points[1] = points[0];
    document.selectionAnchor = points[0].offset;
  }
  for (SteRange& range : document.copiedRanges) {
    if (length < 0) {
      if (range.start > offset) range.start = std::max(offset, range.start + length);
      if (range.end > offset) range.end = std::max(offset, range.end + length);
    } else if (range.end >= offset) {
      range.end += length;
    }
  }
  ste_ShiftLinks(document, SteLinkList::Sources, offset, length);
  ste_ShiftLinks(document, SteLinkList::Targets, offset, length);
  document.cachedCaret[0] = document.cachedCaret[1] = 0;
  // Called last, so that the hook sees the runs, points and links already moved.
  if (document.hooks.TextChangedHook) document.hooks.TextChangedHook(document, offset, length);
}

// The flag is cleared before the length is tested, so an empty document does not keep it from its
// earlier text.
void ste_UpdateTrailingBreak(SteDocument& document) {
  document.attributes &= ~static_cast<uint64_t>(kDocEndsWithBreak);
  if (document.textLength == 0) return;
  if (ste_GetCharClass(document, document.textLength - 1, kClassParagraphBreak) & kClassParagraphBreak) {
    document.attributes |= kDocEndsWithBreak;
  }
}

namespace {

// Bytes put beside an embedded object, by a program rather than at the caret, join the object's run and would be
// measured and drawn as part of it: they take the style that the object's insertion fixup derives, as text typed
// after the object does. A paste or an import gives its bytes their own runs.
void joinedObjectRun(SteDocument& document, int64_t offset, int64_t length) {
  // The offsets have been shifted by now, so the run found at the offset is the one the new bytes
  // joined.
  const uint16_t joined = document.styleRuns[ste_StyleRunAt(document, offset)].runIndex;
  if (joined >= document.styleTable.size()) return;
  // A copy, so that the fixup can rewrite the record while the table's entry, still used by the
  // object, keeps its values.
  SteStyleRecord style = document.styleTable[joined];
  if (!style.isEmbedded() || !style.hooks || !style.hooks->insertionFixup) return;
  if (!style.hooks->insertionFixup(document, style, offset)) return;
  const uint16_t text = ste_FindOrAddStyle(document, nullptr, kReasonFindOrAdd, style);
  if (text == joined) return;
  SteRunChange change;
  change.document = &document;
  change.styles = true;
  ste_ApplyOverRuns(
      document, document.styleRuns, change, [text](SteRunChange&, const SteRun&) { return text; }, offset,
      offset + length);
  ste_FinishRunChange(document, change, false, kDrawNone);
}

}  // namespace

// The offset must lie in the block found for it; past that block's text the call returns 0 before
// text, runs or points move. Unless the mode is raw, bytes that begin with the ignored character
// are left out as a whole. The typing draw is left to the caller.
int64_t ste_InsertBytes(SteDocument& document, const char* bytes, int64_t length, int64_t offset, int16_t mode) {
  const int64_t chars = static_cast<int64_t>(txt_CountChars(std::string_view(bytes, static_cast<size_t>(length))));
  document.bytesSinceBalance += length;
  size_t index = 0;
  SteTextBlock& block = ste_FindBlock(document, offset, &index, true);
  ste_NoteEditedBlock(document, index);
  block.flags() |= kBlockRebuildLines;
  const int64_t result = block.length() + length;
  bool applied = false;
  const bool ignored =
      mode != kInsertRaw && length > 0 && static_cast<uint8_t>(bytes[0]) == document.globals->ignoredChar;
  if (!ignored) {
    // Taken before the length grows. When text is appended to a document with no final break,
    // paragraph runs starting at the offset move on and the bytes continue the last paragraph;
    // otherwise a paragraph run starting there keeps its start and takes them.
    const bool atEnd = offset == document.textLength && !(document.attributes & kDocEndsWithBreak);
    const auto at = static_cast<size_t>(offset - block.start());
    if (at > block.text.size()) return 0;
    block.text.insert(at, bytes, static_cast<size_t>(length));
    ste_MakeRoomForAnchors(block, static_cast<int64_t>(at), std::string_view(bytes, static_cast<size_t>(length)));
    // Read before the shift, which moves a caret at the offset: with the caret at 10 and 3 bytes
    // inserted there it stands at 13 afterwards, and the comparison below would fail.
    const int64_t caretBefore = ste_GetCaretOffset(document);
    document.textLength += length;
    ste_ShiftOffsets(document, block, index, offset, length, chars, offset < document.textLength, atEnd);
    ste_PositionsInserted(document, block, static_cast<int64_t>(at), length);
    const uint16_t insertion = document.insertionStyle;
    if (caretBefore == offset && insertion != kSteNoIndex && insertion < document.styleTable.size()) {
      const int64_t before = offset == 0 ? 0 : offset - 1;
      const uint16_t present = document.styleRuns[ste_StyleRunAt(document, before)].runIndex;
      const uint16_t inserted = document.styleRuns[ste_StyleRunAt(document, offset)].runIndex;
      // If the runs before and at the offset both have the insertion style, the new bytes have it
      // already and the run list is left alone.
      if (present != insertion || inserted != insertion) {
        SteRunChange change;
        change.document = &document;
        change.styles = true;
        ste_ApplyOverRuns(
            document, document.styleRuns, change, [insertion](SteRunChange&, const SteRun&) { return insertion; },
            offset, offset + length);
        ste_FinishRunChange(document, change, false, kDrawNone);
        applied = true;
      }
    }
    if (!applied && !(document.stateFlags & kStateBulkChange)) joinedObjectRun(document, offset, length);
  }
  ste_InvalidateLines(document, ste_FindBlock(document, offset, &index, false), offset, length);
  tmb_NotifyParagraphChange(document, static_cast<int64_t>(index), kParagraphChanged);
  // An insertion that stops short of the end leaves the last character, and so the flag,
  // unchanged.
  if (offset + length >= document.textLength) ste_UpdateTrailingBreak(document);
  if (applied) ste_DeriveInsertionStyle(document);
  return result;
}

// Answers 1 for a byte to be handled as a key and 0 for one to be inserted. In a table a tab
// becomes the cell tab and counts as a key, while a paragraph break becomes a line break and is
// still text, so callers must also compare the byte. A negative offset turns the table test off.
int16_t ste_IsEditingChar(SteDocument& document, int64_t offset, char* byte) {
  const SteGlobals& g = *document.globals;
  const auto ch = static_cast<uint8_t>(*byte);
  if (offset >= 0 && (ch == g.tabChar || ch == g.paraBreakChar) && ste_IsInTable(document, offset)) {
    if (ch == g.tabChar) {
      *byte = static_cast<char>(g.cellTabChar);
      return 1;
    }
    *byte = static_cast<char>(g.lineBreakChar);
    return 0;
  }
  return ch == g.backspaceChar || ch == g.leftArrowChar || ch == g.rightArrowChar || ch == g.upArrowChar ||
                 ch == g.downArrowChar || ch == g.forwardDeleteChar
             ? 1
             : 0;
}

// The selection is deleted without drawing and before the caret is read, so the bytes go where the
// deletion left it and one redraw shows both changes. An empty run returns at once, without
// counting a change or touching the selection.
void ste_InsertTypedRun(SteDocument& document, const char* bytes, int64_t start, int64_t count, int16_t drawMode) {
  if (count == 0) return;
  ++document.changeCount;
  const bool deleted = document.selectionPairCount > 0;
  if (deleted) ste_DeleteRange(document, nullptr, kDrawNone);
  ste_InsertBytes(document, bytes + start, count, ste_GetCaretOffset(document), kInsertTyped);
  clearLineEnd(document);
  balanceIfDue(document);
  ste_KeepCaretWithTyping(document);
  redraw(document, drawMode);
}

// A quote opens at the start of a block or after a blank and closes otherwise: in say "hi" the
// first follows a space and opens, the second follows i and closes. If the bits name no quote,
// buffer and length stay as they came and the character goes in as typed. The buffer must have
// room for the whole replacement.
void ste_SmartQuoteHook(SteDocument& document, int64_t caret, uint64_t classBits, char* buffer, int16_t& length) {
  if (!(classBits & kClassQuote)) return;
  const bool single = (classBits & kClassSingleQuote) != 0;
  size_t index = 0;
  const SteTextBlock& block = ste_FindBlock(document, caret, &index, true);
  bool opening = true;
  if (caret > block.start()) {
    int64_t p = caret - 1;
    // The byte before the caret may be the tail of a longer character, so the search steps back to
    // its first byte, though not past the block's start.
    uint64_t answer = ste_GetCharClass(document, p, 0x3501);
    while ((answer & kClassContinuation) && p > block.start()) answer = ste_GetCharClass(document, --p, 0x3501);
    opening = (answer & kClassBlank) != 0;
  }
  const SteGlobals& g = *document.globals;
  const SteCharString& quote = g.charStrings[single ? (opening ? kOpenSingleQuote : kCloseSingleQuote)
                                                    : (opening ? kOpenDoubleQuote : kCloseDoubleQuote)];
  std::copy_n(quote.bytes.begin(), quote.length, buffer);
  length = quote.length;
}

SteFloatAnchor* ste_FindAnchorAtOffset(SteDocument& document, int64_t offset, int64_t& count) {
  auto& anchors = document.floatingObjects;
  const auto found = std::find_if(anchors.begin(), anchors.end(),
                                  [offset](const SteFloatAnchor& anchor) { return anchor.offset >= offset; });
  // The count includes the anchor returned: with anchors at 8, 12 and 20, offset 10 gives the one
  // at 12 and a count of 2.
  count = anchors.end() - found;
  return found == anchors.end() ? nullptr : &*found;
}

namespace {

// Text that goes in as it is, with no typing rules, in pieces no longer than a block holds.
int16_t insertRaw(SteDocument& document, const char* bytes, int64_t length, int64_t position, int16_t mode,
                  int16_t drawMode) {
  // Held from before the flush and the deletion, so that the final redraw gets the one that was
  // current when the call began.
  const SteSubRefPtr subRef = document.currentSubRef;
  int16_t result = ste_FlushTyping(document);
  if (drawMode != kDrawNone) result = 1;
  if (drawMode != kDrawNone && !inactive(document)) ste_EraseCaret(document, true);
  clearLineEnd(document);
  ++document.changeCount;
  int64_t offset = position;
  // Position -1 means the caret and replaces the selection; an explicit position leaves the
  // selected text in place.
  if (position == -1) {
    if (document.selectionPairCount > 0) ste_DeleteRange(document, nullptr, kDrawNone);
    offset = ste_GetCaretOffset(document);
  } else {
    offset = ste_NormalizeOffset(document, position);
  }
  const int64_t limit = std::max<int64_t>(document.blockSizeLimit, 4);
  int16_t redrawMode = drawMode;
  if (drawMode == kDrawNormal && length <= limit) {
    ste_InsertBytes(document, bytes, length, offset, mode);
    redrawMode = kDrawEdit;
  } else {
    if (length > limit) releasePositionCache(document);
    int64_t done = 0;
    // With a limit of 100 and 250 single-byte characters, the pieces are 98, 98 and 54 bytes, the
    // last one inserted after the loop.
    while (length - done > limit) {
      const std::string_view rest(bytes + done, static_cast<size_t>(length - done));
      // The chunk ends where the character holding the byte at limit - 2 begins.
      int64_t chunk = static_cast<int64_t>(txt_PrevChar(rest, static_cast<size_t>(limit - 1)));
      // A chunk of 0 would keep the loop from ever advancing.
      if (chunk <= 0) chunk = limit - 1;
      const int64_t blockLength = ste_InsertBytes(document, bytes + done, chunk, offset + done, mode);
      if (blockLength > limit && ste_BalanceEditedBlocks(document)) releasePositionCache(document);
      done += chunk;
    }
    ste_InsertBytes(document, bytes + done, length - done, offset + done, mode);
    // Raises the count to the threshold, so that the call below balances however few bytes the
    // last piece had, unless a bulk change is on.
    document.bytesSinceBalance = kBalanceAfter;
    ste_InvalidateRange(document, offset, offset + length);
    if (drawMode == kDrawNormal) redrawMode = kDrawEdit;
  }
  balanceIfDue(document);
  if (drawMode == kDrawNone) return result;
  ste_RedrawDocument(document, nullptr, -1, subRef, nullptr, nullptr, redrawMode, true);
  checkPageCount(document, drawMode);
  return result;
}

// Typed text that may wait in the typing buffer, to go in with the keys after it: answers the insertion's result
// when it waits (or the buffer has just gone in), nothing when it is to go in now.
std::optional<int16_t> bufferTyping(SteDocument& document, const char* bytes, int64_t length, int16_t mode,
                                    uint16_t modifiers, int16_t drawMode) {
  // kInsertTypedText may wait without asking; kInsertTyped waits only if a filter hook is set and
  // answers 1.
  bool buffer = mode == kInsertTypedText;
  if (mode == kInsertTyped) {
    buffer = document.hooks.TypingFilterHook &&
             document.hooks.TypingFilterHook(document, bytes,
                                             static_cast<int16_t>(std::min<int64_t>(length, INT16_MAX))) == 1;
  }
  if (!buffer || drawMode == kDrawNone || modifiers != 0) return std::nullopt;
  for (int64_t i = 0; i < length; ++i) {
    char byte = bytes[i];
    // Offset -1 skips the table test, so a tab or break can wait and is converted at the flush, by
    // the caret's place at that time. An editing key sends the whole text in now.
    if (ste_IsEditingChar(document, -1, &byte) != 0) return std::nullopt;
  }
  const bool pending = document.typingDrawMode != 0;
  document.typingBuffer.append(bytes, static_cast<size_t>(length));
  // The first keys to wait set the draw mode for the whole buffer; later ones only append.
  if (!pending) {
    document.typingDrawMode = drawMode;
  } else if (mode == kInsertTyped) {
    // A filter that no longer lets keys wait has the buffer go in at once.
    const auto& buffered = document.typingBuffer;
    const auto count = static_cast<int16_t>(std::min<size_t>(buffered.size(), INT16_MAX));
    if (document.hooks.TypingFilterHook(document, buffered.data(), count) == 0) return ste_FlushTyping(document);
  }
  return 0;
}

}  // namespace

int16_t ste_InsertText(SteDocument& document, const char* given, int64_t length, int64_t position, int16_t mode,
                       uint16_t modifiers, int16_t drawMode) {
  if (length <= 0) return 0;
  // The bytes may come from the document itself (a paste of its own text), which the insertion moves.
  const std::string text(given, static_cast<size_t>(length));
  const char* const bytes = text.data();
  // Raw text leaves here, so the read-only, inactive and tracking tests below apply to the other
  // modes only.
  if (mode == kInsertRaw) return insertRaw(document, bytes, length, position, mode, drawMode);

  if ((document.attributes & kDocReadOnly) || inactive(document) || (document.stateFlags & kStateTracking)) {
    return 0;
  }
  if (mode == kInsertTyped || mode == kInsertTypedText) {
    if (const auto waiting = bufferTyping(document, bytes, length, mode, modifiers, drawMode)) return *waiting;
  }
  int16_t result = ste_FlushTyping(document);
  // The selection is collapsed to the given position; otherwise ste_InsertTypedRun would delete it
  // and insert there instead.
  if (position != -1) {
    const int64_t offset = ste_NormalizeOffset(document, position);
    for (SteSelectionPoint& point : document.selectionPoints) point.offset = offset;
    document.selectionPairCount = 0;
    document.selectionAnchor = offset;
  }
  if (document.selectionPairCount == 0 && (document.attributes & kDocCaretDrawn) && drawMode != kDrawNone) {
    ste_EraseCaret(document, true);
  }
  const bool smartQuotes = (document.attributes & kDocSmartQuotes) != 0;
  // Plain bytes are not inserted one by one but gathered as a range of the source and put in when
  // something else interrupts them. For ab, backspace, c, the run ab goes in first, the key then
  // removes the b, and c follows, leaving ac.
  int64_t pendingStart = 0;
  int64_t pendingCount = 0;
  for (int64_t i = 0; i < length; ++i) {
    char byte = bytes[i];
    if (ste_IsEditingChar(document, ste_GetCaretOffset(document), &byte)) {
      ste_InsertTypedRun(document, bytes, pendingStart, pendingCount, drawMode);
      ste_HandleEditingKey(document, &byte, 0, modifiers, drawMode);
      pendingStart = i + 1;
      pendingCount = 0;
      continue;
    }
    if (byte != bytes[i]) {
      // A break typed in a table cell became a soft line break.
      ste_InsertTypedRun(document, bytes, pendingStart, pendingCount, drawMode);
      ste_InsertTypedRun(document, &byte, 0, 1, drawMode);
      pendingStart = i + 1;
      pendingCount = 0;
      continue;
    }
    if (smartQuotes) {
      const uint64_t bits = [&] {
        SteStyleWalker walker;
        ste_OpenWalker(document, ste_GetCaretOffset(document), walker, false);
        // The class is asked of the style the next character will get, which may differ from the
        // style of the text at the caret.
        if (document.insertionStyle < document.styleTable.size()) {
          walker.curStyle = &document.styleTable[document.insertionStyle];
        }
        const SteStyleHooks* hooks = walker.curStyle->hooks;
        const auto query = hooks && hooks->charClass ? hooks->charClass : ste_DefaultCharClass;
        return query(document, walker, bytes, 0, length, i, kClassQuoteRequest);
      }();
      if (bits) {
        ste_InsertTypedRun(document, bytes, pendingStart, pendingCount, drawMode);
        int16_t count = (bits & kClassUnitStart) && i + 1 < length ? 2 : 1;
        char character[3] = {bytes[i], count == 2 ? bytes[i + 1] : '\0', '\0'};
        const auto translate = document.hooks.KeyTranslateHook ? document.hooks.KeyTranslateHook : ste_SmartQuoteHook;
        // The translation may change the count, so the number of source bytes is kept apart: a
        // one-byte quote replaced by three bytes must still advance the loop by one.
        const int64_t consumed = count;
        translate(document, ste_GetCaretOffset(document), bits, character, count);
        ste_InsertTypedRun(document, character, 0, count, drawMode);
        i += consumed - 1;
        pendingStart = i + 1;
        pendingCount = 0;
        continue;
      }
    }
    ++pendingCount;
  }
  ste_InsertTypedRun(document, bytes, pendingStart, pendingCount, drawMode);
  if (drawMode != kDrawNone) result = 1;
  checkPageCount(document, drawMode);
  return result;
}

}  // namespace ruvi
