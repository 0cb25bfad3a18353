/*
 * Takes text out of a document and keeps what refers to it by offset in step: style and paragraph
 * runs, floating anchors, sub-references, cached positions and the caret. Both ways in, a range
 * deletion and an editing key, first settle which bytes go and then loop on ste_DeleteInBlock,
 * which removes what lies inside one text block and reports through its end argument how far it
 * came. Around the erasure the formats in force behind the deleted text are held by an extra use
 * count, the runs inside are dropped, and once the offsets have shifted the held formats are put
 * back. The style for text typed next is derived here too, and lives in the document's
 * insertionStyle.
 */
#include "styledtext/editing/delete_text.h"

#include <algorithm>
#include <utility>

#include "platform/text/text.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/editing/caret_moves.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/engine/globals.h"
#include "styledtext/hooks/text_hooks.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/redisplay/redisplay.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/runs/text_bounds.h"
#include "styledtext/scrolling/scrolling.h"
#include "styledtext/selection/selection.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/tables/tables.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {

namespace {

constexpr int kReasonDeriveInsertion = 7;
// The reason the styles of deleted text are told.
constexpr int kReasonDeleted = 13;

// Use counts of paragraph formats move through here; an index outside the table is ignored, and no
// entry is freed.
void useParagraph(SteDocument& document, uint16_t index, int64_t delta) {
  if (index < document.paragraphTable.size()) document.paragraphTable[index].useCount += delta;
}

// The run that starts exactly at the offset, if any (the last of several).
std::optional<size_t> runStartingAt(const SteRunList& runs, int64_t offset) {
  const size_t i = ste_FindRunAtOffset(runs, offset);
  if (runs[i].start() == offset) return i;
  return std::nullopt;
}

int64_t paragraphEnd(SteDocument& document, int64_t offset) {
  int64_t end = 0;
  ste_GetParagraphBounds(document, offset, nullptr, &end);
  return end;
}

// Runs that begin inside the range go, each giving back its use; run 0 and the closing run stay.
void removeRuns(SteDocument& document, SteRunList& runs, bool styles, int64_t low, int64_t high, bool lowInclusive) {
  // The flag decides which edge belongs to the range. With low 10, high 20 and runs starting at
  // 10, 15 and 20, inclusive drops those at 10 and 15, exclusive drops those at 15 and 20.
  const size_t bound = lowInclusive ? runs.lowerBound(low) : runs.upperBound(low);
  // The clamp protects run 0 and needs a list of at least two runs; the callers ask for more than
  // two.
  const auto first = runs.begin() + static_cast<ptrdiff_t>(std::clamp<size_t>(bound, 1, runs.size() - 1));
  auto last = first;
  while (last != runs.end() - 1 && (lowInclusive ? last->start() < high : last->start() <= high)) {
    if (styles) {
      ste_AdjustStyleUse(document, last->runIndex, -1);
    } else {
      useParagraph(document, last->runIndex, -1);
    }
    ++last;
  }
  runs.erase(first, last);
}

// Makes the index the format in force from the offset on. The caller must already hold one use of
// it, which passes to the run: no count is added here, and a run that is overwritten gives back
// the use of its old index.
void takeIndex(SteDocument& document, SteRunList& runs, bool styles, int64_t offset, uint16_t index) {
  if (const auto at = runStartingAt(runs, offset); at && *at + 1 < runs.size()) {
    const uint16_t old = runs[*at].runIndex;
    runs[*at].runIndex = index;
    if (styles) {
      ste_AdjustStyleUse(document, old, -1);
    } else {
      useParagraph(document, old, -1);
    }
    return;
  }
  const size_t holder = ste_FindRunAtOffset(runs, offset);
  runs.insert(runs.begin() + static_cast<ptrdiff_t>(holder) + 1, SteRun{offset, index, 0});
}

// Gives back a held use that found no run to carry it.
void release(SteDocument& document, bool styles, uint16_t index) {
  if (styles) {
    ste_AdjustStyleUse(document, index, -1);
  } else {
    useParagraph(document, index, -1);
  }
}

// A text emptied of its rows is no table: the empty paragraph left keeps the first row's spacing and indents, and its
// first cell's alignment, as the text in that cell was shown, but no cells. Text put there later is a paragraph.
void leaveNoEmptyRow(SteDocument& document) {
  SteRun& run = document.paragraphRuns.front();
  if (run.runIndex >= document.paragraphTable.size() || !document.paragraphTable[run.runIndex].isTable()) return;
  SteParagraphRecord plain = document.paragraphTable[run.runIndex];
  // The low byte of the first tab's kind is one more than the alignment: 3 gives alignment 2, and
  // both 1 and 0 give 0. It must be read before the tabs are cleared below.
  plain.alignment = static_cast<int16_t>(std::max<int64_t>((plain.tabs[0].tabKind & 0xFF) - 1, 0));
  plain.tabCount = 0;
  plain.tabs.fill(SteTabRecord{});
  plain.tableBlock.fill(0);
  plain.borderColors.fill(0);
  const uint16_t index = ste_AddParagraphFormat(document, kReasonApply, nullptr, plain);
  // The new format is counted before the old one is given back; the exchange stores the new index
  // in the run and hands the old one to the release.
  useParagraph(document, index, 1);
  useParagraph(document, std::exchange(run.runIndex, index), -1);
}

}  // namespace

// Reads the formats in force at the offset; paragraph may be null when the style alone is wanted.
// With take set, each one read gains a use, so it stays counted while the runs that name it are
// removed. Such uses must be handed on to ste_RestoreRunsAt.
void ste_RetainRunsAt(SteDocument& document, int64_t offset, uint16_t& style, uint16_t* paragraph, bool take) {
  style = document.styleRuns[ste_StyleRunAt(document, offset)].runIndex;
  if (take) ste_AdjustStyleUse(document, style, 1);
  if (paragraph) {
    *paragraph = document.paragraphRuns[ste_ParagraphRunAt(document, offset)].runIndex;
    if (take) useParagraph(document, *paragraph, 1);
  }
}

// Settles the uses taken by ste_RetainRunsAt: one of the style and one of the paragraph are
// consumed, either by a run or by a release. The offset is the deletion point in the shortened
// text, so the text length and the run starts must have been updated before.
void ste_RestoreRunsAt(SteDocument& document, uint16_t style, uint16_t paragraph, int64_t offset) {
  const int64_t length = document.textLength;
  if (offset < length) {
    takeIndex(document, document.styleRuns, true, offset, style);
  } else {
    release(document, true, style);
  }
  // The paragraphs after the one the deletion joined keep the format that was in force at its end.
  int64_t start = 0;
  int64_t end = 0;
  ste_GetParagraphBounds(document, offset, &start, &end);
  auto& runs = document.paragraphRuns;
  bool used = false;
  // Example: in "ab\ncd\nef" the last two lines share a run starting at 3. Deleting bytes 1 to 4
  // leaves "ad\nef" and drops that run, so "ef", now at 3, would fall under the first line's
  // format without a new run there.
  if (end < length && !runStartingAt(runs, end)) {
    const size_t holder = ste_FindRunAtOffset(runs, end);
    runs.insert(runs.begin() + static_cast<ptrdiff_t>(holder) + 1, SteRun{end, paragraph, 0});
    used = true;
  }
  // A deletion point inside a paragraph leaves the joined paragraph with the format of its first
  // part; at a paragraph's start the kept format takes over.
  if (offset < length && start == offset) {
    // The one held use already went to the run at the paragraph's end, so a second run needs a use
    // of its own.
    if (used) useParagraph(document, paragraph, 1);
    takeIndex(document, runs, false, offset, paragraph);
    used = true;
  }
  if (!used) release(document, false, paragraph);
}

void ste_RelayoutAtOffset(SteDocument& document, int64_t offset, SteChangeRecord* change) {
  // Lines are laid out by the view; the engine only marks the block.
  size_t index = 0;
  SteTextBlock& block = ste_FindBlock(document, offset, &index, false);
  block.flags() |= kBlockRebuildLines;
  if (change) change->start = block.start();
}

// Deletes from the offset up to the end of its block at most, and cuts the argument to down to
// what was really taken; callers repeat until their whole length is gone. Returns the block's
// start, or the deletion point when blocks were merged.
int64_t ste_DeleteInBlock(SteDocument& document, int64_t from, int64_t& to, SteChangeRecord* change, int16_t drawMode) {
  size_t index = 0;
  SteTextBlock& block = ste_FindBlock(document, from, &index, true);
  ste_NoteEditedBlock(document, index);
  block.flags() |= kBlockRebuildLines;
  to = std::min(to, block.end());
  const int64_t length = to - from;
  if (length <= 0) return block.start();

  int64_t paragraphStart = 0;
  ste_GetParagraphBounds(document, from, &paragraphStart, nullptr);
  // The range ends a paragraph if its last byte is a paragraph break, or if its end is a
  // paragraph's own end, as at the end of the text.
  const bool endsAtParagraph = to == 0 ||
                               (ste_GetCharClass(document, to - 1, kClassParagraphBreak) & kClassParagraphBreak) ||
                               paragraphEnd(document, to) == to;
  // Whole paragraphs go: the paragraph after them keeps its own format.
  const bool wholeParagraphs = from == paragraphStart && endsAtParagraph;

  // These calls come while the text is still in place, so the offsets they receive are those from
  // before the deletion.
  ste_PositionsDeleted(document, block, from - block.start(), length);
  ste_BroadcastStyles(document, nullptr, kReasonDeleted, from, length, 1, 0, 0, 0);
  uint16_t keptStyle = 0;
  uint16_t keptParagraph = 0;
  // The formats at the end of the range belong to the text that follows it. They must be held
  // before removeRuns, which may drop the very runs that name them.
  ste_RetainRunsAt(document, to, keptStyle, &keptParagraph, true);
  uint16_t styleAtFrom = 0;
  // Text typed next takes the style of the first deleted character; it is read before the runs go,
  // and without a use.
  ste_RetainRunsAt(document, from, styleAtFrom, nullptr, false);
  document.insertionStyle = styleAtFrom;
  document.attributes |= kDocLayoutChanged;

  if (document.styleRuns.size() > 2) removeRuns(document, document.styleRuns, true, from, to, true);
  // For whole paragraphs a run at the range's end survives, so the next paragraph keeps its
  // format; otherwise a run at the start survives and the joined paragraph follows it.
  if (document.paragraphRuns.size() > 2) {
    removeRuns(document, document.paragraphRuns, false, from, wholeParagraphs ? to : to, wholeParagraphs);
  }
  int64_t anchors = 0;
  if (ste_FindAnchorAtOffset(document, from, anchors)) {
    auto& list = document.floatingObjects;
    std::erase_if(list, [&](const SteFloatAnchor& anchor) { return anchor.offset >= from && anchor.offset < to; });
  }

  const auto at = static_cast<size_t>(from - block.start());
  // This is a view into the block's own text, so the characters must be counted before the erase
  // below.
  const std::string_view removed(block.text.data() + at, static_cast<size_t>(length));
  const auto chars = static_cast<int64_t>(txt_CountChars(removed));
  ste_DeleteSubRefs(block, static_cast<int64_t>(at), length);
  block.text.erase(at, static_cast<size_t>(length));
  document.textLength -= length;
  const bool merge = document.textBlocks.size() > 1 &&
                     (block.text.empty() ||
                      (static_cast<int64_t>(at) == block.length() - length && index + 1 < document.textBlocks.size()));
  if (merge && !block.text.empty()) block.flags() |= kBlockMergeNext;

  // The offsets shift by bytes and by characters, which differ for multi-byte text. This has to
  // precede the restoring of runs, which looks up paragraphs and runs by their new offsets.
  ste_ShiftOffsets(document, block, index, from, -length, -chars, false, false);
  ste_RestoreRunsAt(document, keptStyle, keptParagraph, from);
  // Only the runs around the deletion point can have become redundant.
  ste_PurgeRunsIn(document, true, false, from, from);
  if (from == document.textLength) ste_UpdateTrailingBreak(document);
  if (document.textLength == 0) leaveNoEmptyRow(document);
  ste_PurgeRunsIn(document, false, true, from, from);

  int64_t result = 0;
  if (merge) {
    block.flags() = static_cast<uint16_t>((block.flags() | kBlockNew) & ~kBlockPartialRebuild);
    // Balancing works on the block table, so this branch takes its result from the offset rather
    // than from the block, and the index is looked up afresh further down.
    ste_BalanceEditedBlocks(document);
    if (change) {
      *change = SteChangeRecord{};
      change->textLength = document.textLength;
      change->words[0] = -1;
    }
    result = std::min(from, document.textLength);
  } else {
    if (change) ste_RelayoutAtOffset(document, from, change);
    result = change ? change->start : block.start();
  }
  tmb_NotifyTextRemoved(document, from);
  ste_ApplyInsertionStyleHook(document);
  ste_FindBlock(document, from, &index, false);
  tmb_NotifyParagraphChange(document, static_cast<int64_t>(index), kParagraphChanged);
  // The text may now end above the scroll position.
  if (drawMode != kDrawNone) ste_ClampScroll(document, kDrawNone, true);
  return result;
}

// Deletes the given range, or with null the ranges that ste_BuildRangeList yields for the
// selection, and leaves a caret. Pending typing is flushed first, so that the ranges are built on
// the complete text.
SteDocument& ste_DeleteRange(SteDocument& document, const SteRange* range, int16_t drawMode) {
  ste_FlushTyping(document);
  ++document.changeCount;
  SteRange pair;
  if (range) pair = *range;
  std::vector<SteRange> list = ste_BuildRangeList(document, range ? &pair : nullptr, false, false);
  // A range that crosses table cells goes one cell at a time, and the cell delimiters stay.
  if (list.size() == 1 && (ste_IsInTable(document, list[0].start) || ste_IsInTable(document, list[0].end))) {
    // If the split yields nothing, the list is empty and no text is deleted.
    list = ste_SplitRangeByCells(document, &list[0]).value_or(std::vector<SteRange>{});
  }
  if (list.empty()) return document;
  auto& points = document.selectionPoints;
  if (points.size() < 2) points.resize(2);
  points.resize(2);
  points[1] = points[0];
  points[0].state |= kPointNeedsRedraw;
  document.selectionPairCount = 0;
  document.cachedCaret[0] = document.cachedCaret[1] = 0;
  int64_t removed = 0;
  for (const SteRange& each : list) {
    // The list holds offsets from before the deletion, in ascending order, so each start moves
    // down by what went before. For ranges 5 to 8 and 12 to 15, the second is deleted from 9.
    const int64_t from = each.start - removed;
    int64_t remaining = each.length();
    if (from < points[0].offset) {
      points[0].offset = from;
      points[1].offset = from;
    }
    // The start stays put because the remaining text moves down to it. With 30 bytes to go and a
    // block ending 10 bytes on, the first pass takes 10 and leaves 20. A pass that takes nothing
    // ends the loop, which would otherwise never finish.
    while (remaining > 0) {
      int64_t to = from + remaining;
      ste_DeleteInBlock(document, from, to, nullptr, drawMode);
      if (to <= from) break;
      remaining -= to - from;
    }
    removed += each.length();
  }
  document.selectionAnchor = points[0].offset;
  if (drawMode != kDrawNone) {
    ste_RedrawDocument(document, nullptr, -1, nullptr, nullptr, nullptr, ste_EditDrawMode(drawMode), true);
  }
  return document;
}

// The caret takes the style of the text before it, except at offset 0 or where the hook answers 1
// for a paragraph start; there it takes the style of the text after it.
uint16_t ste_StyleAtCaret(SteDocument& document) {
  int64_t offset = ste_GetCaretOffset(document);
  const auto atStart = document.hooks.AtParagraphStartHook;
  if (offset > 0 && !(atStart && atStart(document, nullptr) == 1)) --offset;
  return document.styleRuns[ste_StyleRunAt(document, offset)].runIndex;
}

void ste_ApplyInsertionStyleHook(SteDocument& document) {
  const uint16_t current = document.insertionStyle;
  if (current >= document.styleTable.size()) return;
  // The fixup works on a copy, because runs share the table entry; a changed copy is looked up or
  // added as a style of its own.
  SteStyleRecord copy = document.styleTable[current];
  const SteStyleHooks* hooks = copy.hooks;
  bool changed = false;
  // A style's own fixup replaces the default one entirely, and its answer says whether the copy
  // changed.
  if (hooks && hooks->insertionFixup) {
    changed = hooks->insertionFixup(document, copy, ste_GetCaretOffset(document));
  } else {
    // The default fixup: text typed next is drawn, and visible unless hidden text is suppressed.
    changed = copy.attributes[kAttrNotDrawn] != 0 ||
              ((document.attributes & kDocHideHidden) && copy.attributes[kAttrHidden] != 0);
    copy.attributes[kAttrNotDrawn] = 0;
    if (document.attributes & kDocHideHidden) copy.attributes[kAttrHidden] = 0;
  }
  if (!changed) return;
  const uint16_t index = ste_FindOrAddStyle(document, nullptr, kReasonDeriveInsertion, copy);
  document.insertionStyle = index;
  // An empty text has its style in run 0, which must follow the insertion style. The test for a
  // different index keeps the use counts from being touched for nothing.
  if (document.textLength == 0 && document.styleRuns[0].runIndex != index) {
    ste_AdjustStyleUse(document, document.styleRuns[0].runIndex, -1);
    document.styleRuns[0].runIndex = index;
    ste_AdjustStyleUse(document, index, 1);
    ste_InvalidateRange(document, 0, 0);
  }
}

void ste_DeriveInsertionStyle(SteDocument& document) {
  // While a range is selected the insertion style stays as it was.
  if (document.selectionPairCount != 0) return;
  document.insertionStyle = ste_StyleAtCaret(document);
  ste_ApplyInsertionStyleHook(document);
}

// Works out what one press of a deletion key removes: one step as the caret counts characters,
// clipped to the table cell. An empty range means that nothing is to be deleted.
SteRange ste_KeyDeletionRange(SteDocument& document, bool backspace, int64_t caret) {
  const int64_t from = backspace ? ste_CharacterStep(document, caret, true) : caret;
  int64_t to = backspace ? caret : ste_CharacterStep(document, caret, false);
  ste_ClipToCell(document, from, to);
  // The line end before a table's first row stays, as it does when a selection across it goes: taken, it would join
  // the line before into the row, whose cells would then take that line's format and be a table no more. An empty
  // line goes whole, and the row after it keeps its own format.
  if (to > from && !ste_IsInTable(document, from) && ste_IsInTable(document, to)) {
    // Example: a row starts at 5 and the line before it is "abcd" with its break at 4. Backspace
    // at 5 finds the line start 0 below 4 and deletes nothing; if the line began at 4, it would be
    // empty and its break would go.
    int64_t lineStart = 0;
    ste_GetParagraphBounds(document, from, &lineStart, nullptr);
    if (lineStart < from) to = from;
  }
  return {from, std::max(from, to)};
}

void ste_HandleEditingKey(SteDocument& document, const char* key, int64_t index, uint16_t modifiers, int16_t drawMode) {
  const SteGlobals& g = *document.globals;
  const auto k = static_cast<uint8_t>(key[index]);
  const int64_t caret = ste_GetCaretOffset(document);
  // Up and down move from the line that the caret stands on, which a caret at a line's right end keeps.
  if (!document.selectionPoints.empty() && k != g.upArrowChar && k != g.downArrowChar)
    document.selectionPoints[0].state &= ~kPointAtLineEnd;
  const bool extend = (modifiers & kKeyExtend) != 0;
  const bool range = document.selectionPairCount > 0;
  // Nearly all paths end here: the cached caret is dropped because the caret or the text may have
  // moved, and the caret verb is sent when no range is selected.
  const auto finish = [&] {
    document.cachedCaret[0] = document.cachedCaret[1] = 0;
    if (document.selectionPairCount == 0) ste_CaretVerb(document, 8);
  };
  if (k == g.leftArrowChar) {
    if (caret == 0 && !range) {
      ste_CaretVerb(document, 8);
    } else if (caret == 0 && range && !extend) {
      ste_PlaceCaret(document, 0);
    } else if (!(caret == 0 && range && extend && document.selectionAnchor != 0)) {
      ste_MoveCaret(document, -1, static_cast<uint16_t>(modifiers | kKeyKeyboard), true);
    }
    return finish();
  }
  if (k == g.rightArrowChar) {
    if (caret == document.textLength && !range) {
      ste_CaretVerb(document, 8);
    } else if (caret == document.textLength && range && !extend) {
      ste_PlaceCaret(document, caret);
    } else if (!(caret == document.textLength && range && extend && document.selectionAnchor < caret)) {
      ste_MoveCaret(document, 1, static_cast<uint16_t>(modifiers | kKeyKeyboard), true);
    }
    return finish();
  }
  if (k == g.upArrowChar || k == g.downArrowChar) {
    ste_MoveCaretVertically(document, static_cast<uint16_t>(modifiers | kKeyKeyboard | kKeyNoRuns),
                            k == g.upArrowChar ? -1 : 1);
    return finish();
  }
  if (k == g.cellTabChar) {
    ste_MoveToCell(document, extend);
    return finish();
  }
  if (k != g.backspaceChar && k != g.forwardDeleteChar) return finish();
  // A selected range is deleted as a whole; ste_DeleteRange raises the change count itself, so the
  // increment further down serves the single-character case.
  if (range) {
    ste_DeleteRange(document, nullptr, drawMode);
    return finish();
  }
  const bool backspace = k == g.backspaceChar;
  if ((backspace && caret == 0) || (!backspace && caret >= document.textLength)) return finish();
  const SteRange removed = ste_KeyDeletionRange(document, backspace, caret);
  const int64_t from = removed.start, to = removed.end;
  if (to <= from) return finish();
  // While hidden text is suppressed, a key does not delete a hidden character that the user cannot
  // see.
  if ((document.attributes & kDocHideHidden) && ste_StyleAtOffset(document, from).attributes[kAttrHidden] != 0) {
    return finish();
  }
  ++document.changeCount;
  int64_t remaining = to - from;
  SteChangeRecord change;
  while (remaining > 0) {
    int64_t end = from + remaining;
    ste_DeleteInBlock(document, from, end, &change, drawMode);
    if (end <= from) break;
    remaining -= end - from;
  }
  // The caret is placed after the deletion, so that its offset is normalized against the shortened
  // text. The anchor is set separately, because ste_PlaceCaret leaves it alone.
  ste_PlaceCaret(document, from);
  document.selectionAnchor = from;
  if (drawMode != kDrawNone) {
    ste_RedrawDocument(document, nullptr, change.start, nullptr, nullptr, nullptr, kDrawEdit, true);
  }
  finish();
}

}  // namespace ruvi
