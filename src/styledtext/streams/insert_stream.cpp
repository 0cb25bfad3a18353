/*
 * Builds text, runs, links, floating objects and sub-references in a stream beside the document,
 * then merges them in a single step. Beginning a stream puts it on top of a stack kept in
 * document.insertStream and linked through nextStream; streaming text adds to the top one, and
 * ending it makes the next older one active again. Run and block offsets inside a stream count
 * from its own start and are shifted by insertOffset during the merge. The merge puts the text in
 * first, because placing sub-references, runs and links relies on the blocks and the text length
 * being up to date. With no stream active, streamed text goes straight into the document at the
 * caret.
 */
#include "styledtext/streams/insert_stream.h"

#include <algorithm>

#include "platform/text/text.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/editing/delete_text.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/floating/floating_objects.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/styles/paragraph_format.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {
namespace {

constexpr char kParagraphChar = 13;

int64_t charCount(std::string_view text) { return static_cast<int64_t>(txt_CountChars(text)); }

SteTextBlock newBlock(SteDocument& document, int64_t start, int64_t charStart, bool deferred) {
  SteTextBlock block;
  ste_InitBlock(document, start, charStart, nullptr, block, deferred);
  return block;
}

// Sets the run that starts at `at` to `index`, or appends one; the first change opens with the style before it.
void changeRun(SteRunList& runs, int64_t at, uint16_t previous, uint16_t index, int64_t paragraphId) {
  // A first change at 5 from style 2 to style 7 gives the runs {0, 2} and {5, 7}; at 0 no earlier
  // text needs the old style, so only the new run is added.
  if (runs.empty()) {
    if (at == 0) {
      runs.push_back({0, index, paragraphId});
      return;
    }
    runs.push_back({0, previous, 0});
  }
  // A second change at the same start overwrites the run, so no run of zero length appears. A
  // paragraphId of 0, as style runs pass, leaves the id that is there.
  if (runs.back().start() == at) {
    runs.back().runIndex = index;
    if (paragraphId) runs.back().paragraphId = paragraphId;
  } else {
    runs.push_back({at, index, paragraphId});
  }
}

// The runs over [offset, offset + length) of the document become the stream's; the byte after keeps its run.
void replaceRuns(SteDocument& document, SteRunList& runs, SteRunList streamed, uint16_t streamIndex, int64_t offset,
                 int64_t length, bool styles) {
  // A stream whose format never changed has no runs; one run with its starting index then covers
  // all of its text.
  if (streamed.empty()) streamed.push_back({0, streamIndex, 0});
  const int64_t end = offset + length;
  // Table entries count the runs that use them, so each run dropped or added here must be matched
  // by one call.
  const auto adjust = [&](uint16_t index, int64_t delta) {
    if (styles)
      ste_AdjustStyleUse(document, index, delta);
    else if (index < document.paragraphTable.size())
      document.paragraphTable[index].useCount += delta;
  };
  // The last run only closes the list: both loops leave it out, and it is put back at the end with
  // a start worked out from the new text length.
  const size_t closing = runs.size() - 1;
  // Read before anything is dropped, since the run in effect at `end` may start inside the
  // replaced range.
  const uint16_t tail = runs[ste_FindRunAtOffset(runs, std::min(end, document.textLength))].runIndex;
  const bool needTail = end < document.textLength;
  SteRunList merged;
  for (size_t i = 0; i < closing; ++i) {
    const SteRun& run = runs[i];
    // With offset 10 and length 5, runs that start at 10 to 14 go. One that starts at 15 goes only
    // when the text ends there; otherwise it belongs to the byte that follows.
    if (run.start() >= offset && run.start() <= end && !(run.start() == end && needTail)) {
      adjust(run.runIndex, -1);
      continue;
    }
    if (run.start() > end || (run.start() == end && needTail)) break;
    merged.push_back(run);
  }
  for (SteRun run : streamed) {
    run.setStart(run.start() + offset);
    adjust(run.runIndex, 1);
    merged.push_back(run);
  }
  const size_t rest = merged.size();
  for (size_t i = 0; i < closing; ++i)
    if (runs[i].start() > end || (runs[i].start() == end && needTail)) merged.push_back(runs[i]);
  // When no kept run starts at `end`, the streamed format would flow on into the old text. In 20
  // bytes of style A with B streamed over 10 to 15, the runs become {0, A}, {10, B}, {15, A}, and
  // A gains a use.
  if (needTail && (merged.size() == rest || merged[rest].start() != end)) {
    merged.insert(merged.begin() + static_cast<ptrdiff_t>(rest), SteRun{end, tail, 0});
    adjust(tail, 1);
  }
  SteRun last = runs[closing];
  last.setStart(document.textLength + kSteClosingRunGap);
  merged.push_back(last);
  runs = std::move(merged);
}

// Moves the streamed records into the list, which stays ordered by start. The search leaves out
// the last record, which closes the list, and a streamed link goes after existing ones with the
// same start.
void mergeLinks(std::vector<SteLinkRecord>& links, std::vector<SteLinkRecord>& streamed, int64_t offset,
                int64_t textLength) {
  for (SteLinkRecord& link : streamed) {
    // Records without procedure or text whose start lies that far past their end carry no link and
    // are not copied.
    if (link.start >= link.end + kSteLinkEndBeyond && link.procedure == nullptr && link.text.empty()) continue;
    link.start += offset;
    link.end += offset;
    const auto at = std::upper_bound(links.begin(), links.end() - (links.empty() ? 0 : 1), link.start,
                                     [](int64_t start, const SteLinkRecord& l) { return start < l.start; });
    links.insert(at, std::move(link));
  }
  if (links.empty()) links.emplace_back();
  links.back().start = links.back().end = textLength + kSteLinkEndBeyond;
}

// The collected sub-references go to the blocks in the order of the anchors in the inserted text.
void handOutSubRefs(SteDocument& document, std::vector<SteSubRefPtr>& subRefs, int64_t offset, int64_t length) {
  size_t next = 0;
  for (SteTextBlock& block : document.textBlocks) {
    if (next >= subRefs.size()) break;
    if (block.end() <= offset || block.start() >= offset + length) continue;
    // The inserted range cut to this block, as indexes into its text: for offset 100 and length
    // 50, a block over 120 to 200 is searched from 0 to 30.
    const int64_t from = std::max(offset, block.start()) - block.start();
    const int64_t to = std::min(offset + length, block.end()) - block.start();
    for (int64_t i = from; i < to && next < subRefs.size(); ++i) {
      if (block.text[i] == kSubRefAnchor) ste_PlaceSubRef(block, i, subRefs[next++]);
    }
  }
}

}  // namespace

// The document keeps ownership; do not hold the pointer past ste_EndInsertStream.
SteInsertStream* ste_ActiveInsertStream(SteDocument& document) { return document.insertStream.get(); }

void ste_BeginInsertStream(SteDocument& document, int64_t offset) {
  auto stream = std::make_shared<SteInsertStream>();
  stream->ownerId = document.ownerId;
  stream->insertOffset = ste_NormalizeOffset(document, offset);
  // There is at least one block from the start, so streamBlocks.back() is valid even before any
  // text arrives.
  stream->streamBlocks.push_back(newBlock(document, 0, 0, false));
  // Text streamed without a format of its own takes the style and paragraph format in effect at
  // the insertion point.
  stream->streamStyle = document.styleRuns[ste_StyleRunAt(document, stream->insertOffset)].runIndex;
  stream->streamParagraph = document.paragraphRuns[ste_ParagraphRunAt(document, stream->insertOffset)].runIndex;
  const int16_t font = document.styleTable[stream->streamStyle].fontIndex;
  stream->streamFont = static_cast<uint16_t>(font < 0 ? 0 : font);
  // The older stream has to be moved into the new one before the document's pointer is
  // overwritten.
  stream->nextStream = std::move(document.insertStream);
  document.insertStream = std::move(stream);
}

int16_t ste_StreamText(SteDocument& document, const char* text, int64_t length, const SteFontRecord* font,
                       const SteStyleRecord* style, const SteParagraphRecord* paragraph, int16_t drawMode) {
  // Formats passed with empty text are ignored too, whether or not a stream is active.
  if (length <= 0) return 0;
  SteInsertStream* stream = document.insertStream.get();
  if (!stream) {
    // A selected range is replaced: it is deleted first, and the caret offset is read only
    // afterwards.
    if (document.selectionPairCount > 0) ste_DeleteRange(document, nullptr, 0);
    if (style || font) ste_SetInsertionStyleFrom(document, style, font);
    const int64_t at = ste_GetCaretOffset(document);
    const int16_t result = ste_InsertText(document, text, length, at, kInsertRaw, 0, 0);
    if (paragraph) {
      const SteRange inserted{at, at + length};
      ste_SetParagraphFormat(document, &inserted, *paragraph, SteParagraphMask::all(), 0);
    }
    if (drawMode != 0) ste_ViewRedraw(document, 1, false);
    return result;
  }

  // Style and paragraph runs start where this text does.
  const int64_t here = stream->insertedCount;
  if (style || font) {
    // The style of an embedded object covers at most two bytes. If it was set at 10 and 14 bytes
    // have arrived since the start, the next style begins at 12, not at 14.
    int64_t h = here;
    if (stream->afterEmbed) h = std::min(h, stream->lastStyleOffset + 2);
    // A font alone changes only the font of the stream's current style.
    SteStyleRecord record = style ? *style : document.styleTable[stream->streamStyle];
    if (font) record.fontIndex = static_cast<int16_t>(ste_FindOrAddFont(document, *font));
    const uint16_t index = ste_FindOrAddStyle(document, nullptr, kReasonFindOrAdd, record);
    stream->afterEmbed = document.styleTable[index].isEmbedded() ? 1 : 0;
    if (index != stream->streamStyle) {
      changeRun(stream->streamStyleRuns, h, stream->streamStyle, index, 0);
      stream->streamStyle = index;
      stream->lastStyleOffset = h;
    }
    const int16_t fontIndex = document.styleTable[index].fontIndex;
    stream->streamFont = static_cast<uint16_t>(fontIndex < 0 ? 0 : fontIndex);
  }
  if (paragraph) {
    const uint16_t index = ste_AddParagraphFormat(document, kReasonFindOrAdd, nullptr, *paragraph);
    if (index != stream->streamParagraph) {
      int64_t at = here;
      // An offset beyond the text streamed so far is pulled back to its end, a negative one to 0.
      if (stream->paragraphMode == kStreamParagraphAtOffset) {
        at = std::clamp<int64_t>(stream->paragraphOffset, 0, here);
      } else if (stream->paragraphMode != kStreamParagraphAtEnd) {
        // The current paragraph starts after the last paragraph character, looked for from the
        // back: in five bytes with that character at index 2 the format starts at 3. Without one
        // it starts at 0. Empty blocks, such as one just opened by a split, are passed over.
        at = 0;
        for (auto block = stream->streamBlocks.rbegin(); block != stream->streamBlocks.rend(); ++block) {
          if (block->start() == block->end()) continue;
          const auto found = block->text.rfind(kParagraphChar);
          if (found != std::string::npos) at = block->start() + static_cast<int64_t>(found) + 1;
          if (found != std::string::npos || !block->resident()) break;
        }
      }
      changeRun(stream->streamParagraphRuns, at, stream->streamParagraph, index, tmb_NextParagraphId());
      stream->streamParagraph = index;
    }
  }

  // A block that holds three quarters of the limit ends at the text's first paragraph character.
  const int64_t limit = std::max<int64_t>(document.blockSizeLimit, 16) * 3 / 4;
  // Extends the last block. Byte and character ends move separately, so a character of two bytes
  // adds 2 to one and 1 to the other. A deferred block counts the text without storing it and
  // notes the source position of its first byte.
  const auto append = [&](std::string_view piece) {
    SteTextBlock& block = stream->streamBlocks.back();
    block.translated = stream->blockTranslated;
    if (stream->deferred && block.start() == block.end()) block.sourcePosition = stream->sourcePosition;
    if (!stream->deferred) block.text.append(piece);
    block.setEnd(block.end() + static_cast<int64_t>(piece.size()));
    block.setCharEnd(block.charEnd() + charCount(piece));
    stream->sourcePosition += static_cast<int64_t>(piece.size());
  };
  const std::string_view all(text, static_cast<size_t>(length));
  // With a blockSizeLimit of 1000 the search starts once the last block holds 750 bytes. A call
  // splits at most once; the rest goes into the new block whole, whatever its size.
  const size_t found =
      stream->streamBlocks.back().length() >= limit ? all.find(kParagraphChar) : std::string_view::npos;
  if (found == std::string_view::npos) {
    append(all);
  } else {
    // The paragraph character stays in the full block. If it was the last byte, the new block is
    // left empty, which the code that drops a byte or ends the stream allows for.
    append(all.substr(0, found + 1));
    const SteTextBlock& full = stream->streamBlocks.back();
    SteTextBlock next = newBlock(document, full.end(), full.charEnd(), stream->deferred);
    next.sourcePosition = stream->sourcePosition;
    stream->streamBlocks.push_back(std::move(next));
    if (found + 1 < all.size()) append(all.substr(found + 1));
  }
  stream->insertedCount += length;
  return 0;
}

void ste_StreamDropLastChar(SteDocument& document, char byte) {
  SteInsertStream* stream = document.insertStream.get();
  if (!stream || stream->insertedCount == 0) return;
  // Empty blocks at the end are removed to reach the one that holds the last byte.
  auto& blocks = stream->streamBlocks;
  while (blocks.size() > 1 && blocks.back().start() == blocks.back().end()) blocks.pop_back();
  SteTextBlock& block = blocks.back();
  if (block.text.empty() || (byte != 0 && block.text.back() != byte)) return;
  // Only the loss of a character's first byte lowers the character count, so dropping a two-byte
  // character takes two calls and counts once.
  const bool continuation = txt_IsContinuation(block.text.back());
  block.text.pop_back();
  block.setEnd(block.end() - 1);
  if (!continuation) block.setCharEnd(block.charEnd() - 1);
  --stream->insertedCount;
  // A run that starts exactly at the new end stays, as the next text begins there; the first run
  // stays in any case.
  for (auto* runs : {&stream->streamStyleRuns, &stream->streamParagraphRuns})
    while (!runs->empty() && runs->back().start() > stream->insertedCount && runs->size() > 1) runs->pop_back();
}

void ste_EndInsertStream(SteDocument& document, bool caretAtStart, int16_t drawMode) {
  if (!document.insertStream) return;
  // Taken off the stack before the merge, so the calls below already see the older stream, or
  // none, as the active one.
  std::shared_ptr<SteInsertStream> stream = std::move(document.insertStream);
  document.insertStream = std::move(stream->nextStream);
  const int64_t offset = stream->insertOffset, length = stream->insertedCount;
  // The streamed runs name entries of the tables as they are now: nothing may purge them until the runs are in.
  const bool bulk = (document.stateFlags & kStateBulkChange) != 0;
  // A stream without text merges nothing: its links, floating objects and sub-references are left
  // out, and the caret stays.
  if (length > 0) {
    document.stateFlags |= kStateBulkChange;
    auto& blocks = stream->streamBlocks;
    if (blocks.size() > 1 && blocks.back().start() == blocks.back().end()) blocks.pop_back();
    if (document.textLength == 0 && offset == 0) {
      // The usual case of an import: the streamed blocks become the document's.
      ste_DisposeSubRefsOfBlocks(document.textBlocks);
      document.textBlocks = std::move(blocks);
      for (SteTextBlock& block : document.textBlocks) block.flags() = kBlockNew;
      document.textLength = length;
    } else {
      // Elsewhere the blocks are joined and inserted by one call, and the formats are laid over
      // that text afterwards.
      std::string text;
      for (const SteTextBlock& block : blocks) text += block.text;
      const int64_t before = document.textLength;
      ste_InsertText(document, text.data(), static_cast<int64_t>(text.size()), offset, kInsertRaw, 0, 0);
      if (document.textLength != before + length) document.textLength = before + length;
    }
    handOutSubRefs(document, stream->streamSubRefs, offset, length);
    replaceRuns(document, document.styleRuns, std::move(stream->streamStyleRuns), stream->streamStyle, offset, length,
                true);
    replaceRuns(document, document.paragraphRuns, std::move(stream->streamParagraphRuns), stream->streamParagraph,
                offset, length, false);
    mergeLinks(document.linkSources, stream->streamLinkSources, offset, document.textLength);
    mergeLinks(document.linkTargets, stream->streamLinkTargets, offset, document.textLength);
    const int64_t caret = caretAtStart ? offset : offset + length;
    // Two equal points and a pair count of 0 make a caret, so earlier ranges are gone after a
    // merge.
    document.selectionPoints.resize(2);
    for (SteSelectionPoint& point : document.selectionPoints) {
      point = SteSelectionPoint{};
      point.offset = point.unitStart = point.unitEnd = point.hitOffset = caret;
      point.state = kPointNeedsRedraw;
      point.subRef = document.currentSubRef;
    }
    document.selectionPairCount = 0;
    ++document.changeCount;
    for (SteFloatingObject& object : stream->streamFloats) ste_AddFloatingObject(document, object, 0, 0);
    ste_BalanceBlocks(document);
    // If a caller had already set the flag, it stays set and purging is left to that caller.
    if (!bulk) {
      document.stateFlags &= ~static_cast<uint64_t>(kStateBulkChange);
      ste_PurgeRuns(document, true, true);
    }
  }
  ste_UpdateTrailingBreak(document);
  // The hook may move any empty link target of the document, not just the merged ones. Those at or
  // past the end of the text are skipped, and with them the record that closes the list.
  if (document.hooks.AtParagraphStartHook)
    for (SteLinkRecord& target : document.linkTargets)
      if (target.start == target.end && target.start < document.textLength) {
        SteRange range{target.start, target.end};
        document.hooks.AtParagraphStartHook(document, &range);
        target.start = range.start;
        target.end = range.end;
      }
  ste_DropDocumentPositions(document);
  // Ending a nested stream draws nothing; the redraw waits for the outermost one.
  if (!document.insertStream && drawMode != 0) ste_ViewRedraw(document, 1, false);
}

}  // namespace ruvi
