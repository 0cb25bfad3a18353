/*
 * Copies, cuts and pastes ranges of styled text between documents, and hands out a range's bare
 * bytes. Text travels first, one block piece at a time; the formatting then follows over the span
 * the text came to fill. A copy is itself a document that holds its ranges end to end and
 * remembers how far apart they lay, which pasting uses to spread them out again. Table indexes of
 * the source need not match the target's, so styles and formats are looked up or added there.
 */
#include "styledtext/clipboard/range_copy.h"

#include <algorithm>
#include <functional>
#include <string>

#include "styledtext/blocks/block_table.h"
#include "styledtext/editing/delete_text.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/engine/globals.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/memory/error_frame.h"
#include "styledtext/redisplay/redisplay.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/runs/text_bounds.h"
#include "styledtext/styles/named_styles.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/tables/tables.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {

namespace {

// Progress is reported only for copies and pastes larger than this.
constexpr int64_t kProgressAbove = 24000;
constexpr uint64_t kBroadcastClass = 0x200;
constexpr int64_t kCopiedRefExtend = 512;

void progress(SteDocument& document, int operation, int64_t done, int64_t total) {
  if (total > kProgressAbove && document.hooks.ProgressHook)
    document.hooks.ProgressHook(document, operation, done, total);
}

// Calls `piece` with each block piece of [from, to), in order.
void forEachPiece(SteDocument& document, int64_t from, int64_t to,
                  const std::function<void(const char* bytes, int64_t length)>& piece) {
  // Each turn looks the block up by offset, and the pointer is meant for that one call: [100, 300)
  // over a block ending at 180 gives [100, 180) first.
  while (from < to) {
    size_t index = 0;
    SteTextBlock& block = ste_FindBlock(document, from, &index, true);
    const int64_t end = std::min(to, block.end());
    // A lookup at or past the end of the text answers the last block, which ends no later than
    // `from`; without this the loop would not finish.
    if (end <= from) break;
    piece(block.text.data() + (from - block.start()), end - from);
    from = end;
  }
}

// Inserts source text [from, to) at the target position, piece by piece.
void insertPieces(SteDocument& target, SteDocument& source, int64_t from, int64_t to, int64_t position, int operation,
                  int64_t& done, int64_t total) {
  std::string pieces;
  forEachPiece(source, from, to, [&](const char* bytes, int64_t length) {
    pieces.assign(bytes, static_cast<size_t>(length));
    const int64_t before = target.textLength;
    // Tab- and break-separated text pasted into a table fills its cells; what an undo puts back goes back as it
    // was, its own rows with it.
    const bool intoCells = operation == kProgressPaste && !(source.stateFlags & kStateCopying) &&
                           ste_IsInTable(target, position) && pieces.find_first_of("\t\r") != std::string::npos &&
                           ste_PasteIntoCells(target, position, pieces);
    if (!intoCells) ste_InsertText(target, pieces.data(), length, position, kInsertRaw, 0, kDrawNone);
    // The position moves by what the target really grew, since filling cells may add another
    // number of bytes than the piece has; `done` counts source bytes, as `total` does.
    position += target.textLength - before;
    done += length;
    progress(operation == kProgressCopy ? source : target, operation, done, total);
  });
}

// Lays the source's style runs over target text that is already in place. The run at to.start is
// replaced or cut there, the source runs go in moved by to.start - from.start, and a last run at
// to.end resumes the style that follows. With source runs at 5 and 20, from [10, 30) and to [100,
// 120), runs go in at 100 and 110 and the resuming one at 120.
void transferStyles(SteDocument& source, SteDocument& target, SteRange from, SteRange to, int reason,
                    const SteStyleRecord* override) {
  auto& sourceRuns = source.styleRuns;
  auto& targetRuns = target.styleRuns;
  const size_t first = ste_StyleRunAt(source, from.start);
  size_t n = 0;
  while (first + n + 1 < sourceRuns.size() && (n == 0 || sourceRuns[first + n].start() < from.end)) ++n;
  size_t at = ste_StyleRunAt(target, to.start);
  const uint16_t continuing = override ? ste_TransferStyle(target, source, reason, *override) : targetRuns[at].runIndex;
  if (override) ste_AdjustStyleUse(target, continuing, 1);
  // A use is taken for the resuming run before one is given up, so that the count does not touch
  // zero in between. Without an override, an erased run hands its use to the resuming run and the
  // count ends where it began; a run that is cut instead becomes two, and the style gains one use.
  if (targetRuns[at].start() == to.start) {
    if (!override) ste_AdjustStyleUse(target, targetRuns[at].runIndex, 1);
    ste_AdjustStyleUse(target, targetRuns[at].runIndex, -1);
    targetRuns.erase(targetRuns.begin() + static_cast<ptrdiff_t>(at));
  } else {
    if (!override) ste_AdjustStyleUse(target, continuing, 1);
    ++at;
  }
  std::vector<std::pair<uint16_t, uint16_t>> mapped;
  SteRunList inserted;
  for (size_t k = 0; k < n; ++k) {
    const SteRun& run = sourceRuns[first + k];
    uint16_t index = 0;
    const auto known =
        std::find_if(mapped.begin(), mapped.end(), [&](const auto& m) { return m.first == run.runIndex; });
    if (known != mapped.end()) {
      index = known->second;
    } else {
      SteStyleRecord style = source.styleTable[run.runIndex];
      // ste_TransferStyle passes the record's own font index on as given, so the target's index
      // for the same font is put in here first; -1 is kept.
      if (style.fontIndex != -1) {
        style.fontIndex =
            static_cast<int16_t>(ste_FindOrAddFont(target, ste_FontOfStyle(source, style), style.fontIndex));
      }
      index = ste_TransferStyle(target, source, reason, style);
      mapped.emplace_back(run.runIndex, index);
    }
    // The first run may begin before from.start, so it is pinned to to.start instead of being
    // moved.
    inserted.push_back({k == 0 ? to.start : run.start() - from.start + to.start, index, 0});
  }
  for (const SteRun& run : inserted) ste_AdjustStyleUse(target, run.runIndex, 1);
  // The continuing style follows the inserted text; its use was taken above.
  inserted.push_back({to.end, continuing, 0});
  targetRuns.insert(targetRuns.begin() + static_cast<ptrdiff_t>(at), inserted.begin(), inserted.end());
  // Runs after the insertion, so that the hook finds the new runs in place. It gets the bytes up
  // to the end of the block, not of the run.
  for (const SteRun& run : inserted) {
    SteStyleRecord& style = target.styleTable[run.runIndex];
    if ((style.classFlags & kBroadcastClass) && style.hooks && style.hooks->broadcast0) {
      size_t index = 0;
      SteTextBlock& block = ste_FindBlock(target, run.start(), &index, true);
      const int64_t within = run.start() - block.start();
      style.hooks->broadcast0(&source, target, reason, style, run.start(), run.start(),
                              block.text.data() + std::min<int64_t>(within, block.length()), block.length() - within);
    }
  }
}

void applyParagraph(SteDocument& target, SteDocument& source, const SteParagraphRecord& format, int64_t from,
                    int64_t to) {
  const uint16_t index = ste_AddParagraphFormat(target, kReasonCopy, &source, format);
  SteRunChange change;
  change.document = &target;
  change.paragraphs = true;
  ++target.paragraphTable[index].useCount;  // held while the runs take it
  ste_ApplyOverRuns(
      target, target.paragraphRuns, change, [index](SteRunChange&, const SteRun&) { return index; }, from, to);
  --target.paragraphTable[index].useCount;
}

// Works out which whole target paragraphs take the format of each source run. Say "ab", a break
// and "cd" land at 10 inside a paragraph [5, 20): the target then has [5, 13) and [13, 25). Not
// exact, the first is skipped because it began before the paste and the second because it goes on
// past 15, so both keep their formats. Exact, the format covers [5, 25).
void transferParagraphs(SteDocument& source, SteDocument& target, SteRange from, SteRange to, bool exact) {
  const auto& runs = source.paragraphRuns;
  bool firstPiece = true;
  for (size_t i = ste_ParagraphRunAt(source, from.start); i + 1 < runs.size(); ++i) {
    const int64_t p = std::max(from.start, runs[i].start());
    const int64_t q = std::min(from.end, runs[i + 1].start());
    if (p >= from.end) break;
    const int64_t a = p - from.start + to.start;
    const int64_t c = q - from.start + to.start;
    int64_t aStart = 0;
    int64_t aEnd = 0;
    ste_GetParagraphBounds(target, a, &aStart, &aEnd);
    int64_t cStart = aStart;
    int64_t cEnd = aEnd;
    // Looked up from the byte before c, since c itself may already be the start of the next
    // paragraph.
    if (c > a) ste_GetParagraphBounds(target, c - 1, &cStart, &cEnd);
    int64_t applyFrom = aStart;
    if (aStart < to.start && !(exact && firstPiece)) applyFrom = aEnd;
    int64_t applyTo = std::min(cEnd, to.end);
    // A paragraph that goes on past the pasted text takes one format whole: the piece's when the paragraphs are
    // to come back exactly (an undo puts back what a deletion joined), else the one it had.
    if (applyTo < cEnd) applyTo = exact ? cEnd : std::max(cStart, applyFrom);
    if (applyFrom < applyTo) {
      applyParagraph(target, source, source.paragraphTable[runs[i].runIndex], applyFrom, applyTo);
    }
    firstPiece = false;
  }
  // The copies and pastes of the undo machinery take along the format of the paragraph that starts where the
  // range ends, so that a paragraph that a deletion joined to the one before comes back with its own.
  if (!(source.stateFlags & kStateCopying)) return;
  int64_t sourceStart = 0;
  ste_GetParagraphBounds(source, from.end, &sourceStart, nullptr);
  if (sourceStart != from.end || from.end == 0) return;
  const SteParagraphRecord format = ste_ParagraphFormatAtOffset(source, from.end);
  int64_t end = 0;
  ste_GetParagraphBounds(target, to.end, nullptr, &end);
  // A paragraph with text after to.end is formatted over its span. One with no bytes has no span
  // to apply to, so its run is written directly below.
  if (end > to.end) return applyParagraph(target, source, format, to.end, end);
  // The empty paragraph after the text's last break: its run starts at the text's end.
  const uint16_t index = ste_AddParagraphFormat(target, kReasonCopy, &source, format);
  auto& targetRuns = target.paragraphRuns;
  // A run that starts at to.end takes the new format in place and its old format loses a use;
  // otherwise a run is added after the holder.
  const size_t holder = ste_FindRunAtOffset(targetRuns, to.end);
  if (targetRuns[holder].start() == to.end && holder + 1 < targetRuns.size()) {
    if (targetRuns[holder].runIndex < target.paragraphTable.size()) {
      --target.paragraphTable[targetRuns[holder].runIndex].useCount;
    }
    targetRuns[holder].runIndex = index;
  } else {
    targetRuns.insert(targetRuns.begin() + static_cast<ptrdiff_t>(holder) + 1, SteRun{to.end, index, 0});
  }
  ++target.paragraphTable[index].useCount;
}

// Copies the links that lie wholly inside the range: one that begins before it is passed over, and
// the first that ends past it stops the loop. From range [10, 50) to start 200, a link [20, 30)
// becomes [210, 220). The last record of each list only closes it and is not copied.
void transferLinks(SteDocument& source, SteDocument& target, std::vector<SteLinkRecord>& from,
                   std::vector<SteLinkRecord>& into, SteRange sourceRange, int64_t start) {
  size_t i = 0;
  while (i + 1 < from.size() && from[i].start < sourceRange.start) ++i;
  size_t at = 0;
  while (at + 1 < into.size() && into[at].end <= start) ++at;
  for (; i + 1 < from.size() && from[i].end <= sourceRange.end; ++i) {
    SteLinkRecord copy = from[i];
    copy.start += start - sourceRange.start;
    copy.end += start - sourceRange.start;
    copy.id = ste_NextUniqueId(target);
    // The link's styles are entries of the source's table; the target has its own.
    if (&source != &target) {
      for (uint16_t* style : copy.styles()) {
        if (*style < source.styleTable.size())
          *style = ste_TransferStyle(target, source, kReasonCopy, source.styleTable[*style]);
      }
    }
    into.insert(into.begin() + static_cast<ptrdiff_t>(at++), std::move(copy));
  }
}

void transferFormatting(SteDocument& source, SteDocument& target, SteRange from, SteRange to, int reason,
                        const SteStyleRecord* override, bool exact) {
  // The nested text anchored in the piece goes with it, one copy for each anchor.
  ste_CopySubRefsOfRange(source, target, from.start, from.end, to.start);
  // The nested text is copied before this, because cutting a block deals out its sub-references by
  // counting the anchors on each side.
  ste_BalanceBlocks(target);
  transferStyles(source, target, from, to, reason, override);
  transferParagraphs(source, target, from, to, exact);
  transferLinks(source, target, source.linkSources, target.linkSources, from, to.start);
  transferLinks(source, target, source.linkTargets, target.linkTargets, from, to.start);
  ste_PurgeRuns(target, true, true);
}

}  // namespace

// Finds or adds the style in the target and answers its index there. Ids of named styles belong to
// one document, so the id is exchanged; it stays as it is when it is 0, when both documents are
// the same, or when the source has no definition for it.
uint16_t ste_TransferStyle(SteDocument& target, SteDocument& source, int reason, const SteStyleRecord& style) {
  SteStyleRecord record = style;
  if (style.styleId != 0 && &target != &source) {
    // A style derived from a named style takes the target's equal definition, made there when it has none.
    const int64_t id = style.styleId < 0 ? -style.styleId : style.styleId;
    if (const SteStyleRecord* definition = ste_FindStyleById(source, id, nullptr)) {
      const SteFontRecord font = ste_FontOfStyle(source, *definition);
      // The search gets the definition with its font index in the target's numbering, where the
      // same font may stand elsewhere.
      SteStyleRecord mapped = *definition;
      mapped.fontIndex = static_cast<int16_t>(ste_FindOrAddFont(target, font, definition->fontIndex));
      int64_t targetId = ste_FindStyleDefinition(target, &mapped);
      if (targetId == 0) targetId = ste_AddStyleDefinition(target, *definition, &font);
      // The sign is carried over: an id of -7 whose definition is number 3 in the target becomes
      // -3.
      record.styleId = style.styleId < 0 ? -targetId : targetId;
    }
  }
  return ste_FindOrAddStyle(target, nullptr, reason, record);
}

SteDocPtr ste_CopyRange(SteDocument& document, const SteRange* range) {
  SteMemGlobals& memory = ste_DocMemGlobals(document);
  SteRange pair;
  if (range) pair = *range;
  std::vector<SteRange> list = ste_BuildRangeList(document, range ? &pair : nullptr, false, false);
  if (list.empty()) return nullptr;
  int64_t total = 0;
  for (const SteRange& each : list) total += each.length();
  const int64_t firstStart = list.front().start;
  SteDocPtr copy;
  const int16_t code = ste_WithFrame(memory, [&] {
    copy = ste_NewDefaultDocument(*document.globals);
    if (!copy) ste_RaiseError(memory, kSteOutOfMemory, nullptr);
    // The copying mark passes to the copy, where insertPieces and transferParagraphs later read it
    // to put the text back as it was.
    copy->stateFlags |= (document.stateFlags & kStateCopying) | kStateBulkChange;
    // A copy that the undo machinery keeps to put back holds the document's fonts in their places, so that its
    // styles name the records they named there, of two records of one font too.
    if (document.stateFlags & kStateCopying) copy->fontTable = document.fontTable;
    copy->insertionStyle = kSteNoIndex;
    int64_t done = 0;
    for (SteRange& each : list) {
      const int64_t start = copy->textLength;
      insertPieces(*copy, document, each.start, each.end, start, kProgressCopy, done, total);
      transferFormatting(document, *copy, each, {start, copy->textLength}, kReasonCopy, nullptr, false);
      // Moved only after the document's own offsets were used. Ranges [100, 110) and [150, 155)
      // are kept as [0, 10) and [50, 55), while the copy's text is 15 bytes long.
      each.start -= firstStart;
      each.end -= firstStart;
    }
    copy->insertionStyle = kSteNoIndex;
    copy->stateFlags &= ~static_cast<uint64_t>(kStateBulkChange);
    ste_PurgeRuns(*copy, true, true);
    progress(document, kProgressCopy, total, total);
    copy->copiedRanges = std::move(list);
  });
  if (code != kSteOk) {
    if (copy) ste_DisposeLinkedDocument(copy.release());
    ste_ReleaseOwnerLocks(memory, document.ownerId);
    return nullptr;
  }
  return copy;
}

// The copy comes first, so that a failed copy leaves the text undeleted. However many changes the
// deletion counts, the cut adds one.
SteDocPtr ste_CutRange(SteDocument& document, const SteRange* range, int16_t drawMode) {
  SteDocPtr copy = ste_CopyRange(document, range);
  if (!copy) return nullptr;
  const int64_t before = document.changeCount;
  ste_DeleteRange(document, range, drawMode);
  document.changeCount = before + 1;
  return copy;
}

SteMemRef ste_CopyTextBytes(SteDocument& document, const SteRange* range) {
  SteMemGlobals& memory = ste_DocMemGlobals(document);
  SteRange pair;
  if (range) pair = *range;
  const std::vector<SteRange> list = ste_BuildRangeList(document, range ? &pair : nullptr, false, false);
  if (list.empty()) return nullptr;
  SteMemRef bytes = nullptr;
  const int16_t code = ste_WithFrame(memory, [&] {
    bytes = ste_NewMemRef(memory, 1, 0, kCopiedRefExtend, false);
    for (const SteRange& each : list) {
      forEachPiece(document, each.start, each.end, [&](const char* text, int64_t length) {
        std::byte* into = ste_AppendElements(bytes, length, false);
        if (!into) ste_RaiseError(memory, kSteOutOfMemory, bytes);
        std::copy_n(reinterpret_cast<const std::byte*>(text), length, into);
        ste_UnlockMemRef(bytes);
      });
    }
  });
  if (code != kSteOk) {
    ste_DisposeMemRefUnlocked(bytes);
    ste_ReleaseOwnerLocks(memory, document.ownerId);
    return nullptr;
  }
  return bytes;
}

// The buffer must have room for the bytes of all the ranges together. No closing zero is written,
// and an empty list gives 0.
int64_t ste_CopyTextToBuffer(SteDocument& document, const SteRange* range, char* buffer) {
  SteRange pair;
  if (range) pair = *range;
  const std::vector<SteRange> list = ste_BuildRangeList(document, range ? &pair : nullptr, false, false);
  int64_t count = 0;
  for (const SteRange& each : list) {
    forEachPiece(document, each.start, each.end, [&](const char* text, int64_t length) {
      std::copy_n(text, length, buffer + count);
      count += length;
    });
  }
  return count;
}

void ste_PasteDocument(SteDocument& target, SteDocument& source, int64_t offset, bool textOnly, int16_t drawMode,
                       bool exactParagraphs) {
  SteMemGlobals& memory = ste_DocMemGlobals(target);
  const int64_t changeCount = target.changeCount;
  const int16_t code = ste_WithFrame(memory, [&] {
    if (drawMode != kDrawNone && !(target.attributes & (kDocAttr1 | kDocAttr2))) ste_EraseCaret(target, true);
    if (target.selectionPairCount > 0) {
      // A given offset names a place in the text as it was: the selection's bytes before it go with the deletion.
      if (offset != -1) {
        // With offset 50 and selected ranges [10, 20) and [45, 60), 10 and 5 bytes lie before it,
        // so it becomes 35.
        int64_t removedBefore = 0;
        for (const SteRange& range : ste_BuildRangeList(target, nullptr, false, false)) {
          if (range.start >= offset) continue;
          removedBefore += std::min(range.end, offset) - range.start;
        }
        offset -= removedBefore;
      }
      ste_DeleteRange(target, nullptr, kDrawNone);
    }
    // -1 skips the adjustment above, so the caret is read only after the deletion may have moved
    // it.
    offset = offset == -1 ? ste_GetCaretOffset(target) : ste_NormalizeOffset(target, offset);
    ste_DeriveInsertionStyle(target);
    std::vector<SteRange> pieces = source.copiedRanges;
    if (!pieces.empty()) {
      pieces.front().end = std::min(pieces.front().end, source.textLength);
    } else {
      pieces.push_back({0, source.textLength});
    }
    target.stateFlags |= kStateBulkChange;
    const int64_t total = source.textLength;
    int64_t done = 0;
    int64_t t = 0;
    for (const SteRange& piece : pieces) {
      // t and d walk the source's text, where the pieces lie end to end, while piece.start is a
      // distance in the target. Pieces [0, 10) and [50, 55) pasted at 200 read source bytes [0,
      // 10) and [10, 15) and aim for 200 and 250, or the text's end when that comes first.
      const int64_t d = std::min(t + piece.length(), source.textLength);
      // A later piece lands at its distance from the first, at the start of the character found there.
      const int64_t position = ste_CharStart(target, std::min(offset + piece.start, target.textLength));
      progress(target, kProgressPaste, 0, total);
      SteStyleRecord continuing;
      // Read before the insertion; transferStyles resumes this style after the pasted text.
      if (!textOnly) continuing = ste_StyleAtOffset(target, position);
      if (textOnly) {
        // The pasted text takes the insertion style, applied as it goes in.
        for (SteSelectionPoint& point : target.selectionPoints) point.offset = position;
        target.selectionPairCount = 0;
        ste_DeriveInsertionStyle(target);
      }
      const uint16_t insertion = target.insertionStyle;
      // Formatted text goes in without an insertion style, as transferFormatting sets its runs
      // afterwards.
      if (!textOnly) target.insertionStyle = kSteNoIndex;
      const int64_t before = target.textLength;
      insertPieces(target, source, t, d, position, kProgressPaste, done, total);
      target.insertionStyle = insertion;
      const int64_t inserted = target.textLength - before;
      if (!textOnly) {
        transferFormatting(source, target, {t, d}, {position, position + inserted}, kReasonPaste, &continuing,
                           exactParagraphs);
      }
      ste_InvalidateRange(target, position, position + inserted);
      t = d;
      if (d >= source.textLength) break;
    }
    target.stateFlags &= ~static_cast<uint64_t>(kStateBulkChange);
    ste_PurgeRuns(target, true, true);
    // Steps of the paste may have counted changes of their own; the count is set back and then
    // raised once, so that a paste is one change.
    target.changeCount = changeCount;
    progress(target, kProgressPaste, total, total);
    ++target.changeCount;
    ste_DeriveInsertionStyle(target);
    if (drawMode != kDrawNone) {
      ste_RedrawDocument(target, nullptr, -1, nullptr, nullptr, nullptr, ste_EditDrawMode(drawMode), true);
    }
  });
  if (code != kSteOk) {
    // An error skips the clearing inside the frame, so the bulk mark is taken off here and both
    // documents' locks are released before the error goes on.
    target.stateFlags &= ~static_cast<uint64_t>(kStateBulkChange);
    ste_ReleaseOwnerLocks(memory, target.ownerId);
    ste_ReleaseOwnerLocks(memory, source.ownerId);
    ste_RaiseAgain(memory, code);
  }
}

// Pastes without exact paragraphs, so an existing paragraph that the text joins keeps its own
// format.
void ste_InsertDocument(SteDocument& target, SteDocument& source, int64_t offset, bool textOnly, int16_t drawMode) {
  ste_PasteDocument(target, source, offset, textOnly, drawMode, false);
}

}  // namespace ruvi
