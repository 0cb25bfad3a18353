/*
 * Turns the text of a block into running horizontal positions, one per byte boundary, and answers
 * layout questions from them. Measured positions sit in cache entries claimed by document owner
 * and block start; a lookup raises an entry's use count, and the caller gives it back by releasing
 * or dropping it. Edits patch a cached entry after the block's text has changed, or drop it where
 * patching does not apply. Further functions work on the block's line records: they find display
 * lines and character rectangles, mark lines for rebuilding, refresh the document's scroll bounds
 * and choose where a line breaks.
 */
#include "styledtext/positions/position_cache.h"

#include <algorithm>

#include "platform/text/text.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/hooks/text_hooks.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/style_walker.h"
#include "styledtext/selection/selection_point.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {
namespace {

constexpr int64_t kMeasureLimit = 4096;
// Divided by the width of a "W" to give a chunk length. At width 6 that would be 32500 / 6 = 5416,
// so kMeasureLimit decides up to width 7, and the budget from width 8 on (32500 / 8 = 4062).
constexpr int64_t kMeasureBudget = 32500;
constexpr int64_t kNarrowest = 6;

// Callers must first check that currentSubRef is set and its records are not empty.
StePositionCacheEntry& subRefEntry(SteDocument& document) { return document.currentSubRef->records[0].cacheEntry; }

// ste_DropPositions writes this -1, so no document may use it as its ownerId.
bool isFree(const StePositionCacheEntry& entry) { return entry.owner == -1; }

// Classes of the line-break search.
enum LineBreakClass : uint64_t {
  kBreakBlank = 0x1,
  kBreakOpportunity = 0x2,
  kBreakUnbreakable = 0x8,
  kBreakAfter = 0x10,
  kBreakParagraphEnd = 0x100,
  kBreakSecondHalf = 0x1000,
  // Contains the kBreakSecondHalf bit, so a test for that bit matches this class too.
  kBreakInsideChar = 0x3000,
  kBreakNoLineStart = 0x10000,
  kBreakNoLineEnd = 0x20000,
  // Leaves out kBreakParagraphEnd. The break search still stops at a carriage return, because
  // ste_ByteCharClass gives it kBreakOpportunity as well.
  kBreakClasses = 0x3301B,
};

// Measures `length` bytes of the block from `from` into positions[from + 1 ..] and types[from ..].
void measureInto(SteDocument& document, SteTextBlock& block, int64_t from, int64_t length,
                 std::vector<int64_t>& positions, std::vector<uint16_t>* types) {
  // positions[from] must already be set: widths are added onto it, so the new values continue from
  // what lies before.
  if (length <= 0) return;
  SteStyleWalker walker;
  ste_OpenWalker(document, block.start() + from, walker, false);
  const bool hideHidden = (document.attributes & kDocHideHidden) != 0;
  // Anchors are matched to block.subRefs by their order in the block, so those ahead of `from`
  // have to be counted even though they are not measured.
  size_t anchorsBefore = static_cast<size_t>(std::count(block.text.begin(), block.text.begin() + from, kSubRefAnchor));
  for (int64_t at = from; at < from + length;) {
    ste_SetWalkerOffset(walker, block.start() + at);
    const SteStyleRecord& style = walker.curStyle ? *walker.curStyle : document.styleTable.front();
    // A piece stays within one style run and within the chunk limit of that style, since one hook
    // call measures it with one style.
    int64_t piece = std::min<int64_t>({from + length - at, walker.nextStyleRunStart() - (block.start() + at),
                                       ste_MeasureChunkLimit(document, walker)});
    // A very wide "W" can bring the chunk limit to 0; at least one byte must be taken or the loop
    // would not advance.
    piece = std::max<int64_t>(piece, 1);
    const char* text = block.text.data() + at;
    if (text[0] == kSubRefAnchor && anchorsBefore < block.subRefs.size()) {
      positions[at + 1] = positions[at] + ste_SubRefWidth(document, block, anchorsBefore);
      if (types) (*types)[at] = kTypeSubRefAnchor;
      ++anchorsBefore;
      ++at;
      continue;
    }
    // Stops the piece before the next anchor, which gets its width from its sub-reference. An
    // anchor with no sub-reference left is itself the first byte here; the distance is then 0, and
    // the 1 lets it be measured as ordinary text.
    const auto anchor = std::find(text, text + piece, kSubRefAnchor);
    piece = std::max<int64_t>(anchor - text, 1);
    // Hidden text keeps its byte boundaries but gets no width: the positions repeat, so indexing
    // by byte offset still holds.
    if (hideHidden && style.attributes[kAttrHidden]) {
      for (int64_t i = 0; i < piece; ++i) {
        positions[at + i + 1] = positions[at];
        if (types) (*types)[at + i] = 0;
      }
    } else {
      // Zeroed beforehand, so a style without a measuring hook yields text of zero width.
      std::vector<int64_t> measured(static_cast<size_t>(piece) + 1, 0);
      std::vector<uint16_t> kinds(static_cast<size_t>(piece), 0);
      if (style.hooks && style.hooks->measure) {
        // The hook is told -1 for the last piece of the request and the piece's offset in the
        // block for earlier ones.
        const int64_t pieceIndex = at + piece >= from + length ? -1 : at;
        style.hooks->measure(document, walker, text, piece, pieceIndex, measured.data(), kinds.data());
      }
      for (int64_t i = 0; i < piece; ++i) {
        // The hook's values count from measured[0]; subtracting it and adding positions[at] joins
        // the piece to the previous one.
        positions[at + i + 1] = positions[at] + measured[i + 1] - measured[0];
        if (types) (*types)[at + i] = kinds[i];
      }
    }
    at += piece;
  }
  ste_CloseWalker(document, false);
}

}  // namespace

StePositionCacheEntry* ste_LookupPositions(SteDocument& document, const SteTextBlock& block, bool lookupOnly,
                                           bool needFree) {
  // Inside a sub-reference its single entry serves whichever block is asked for, and needFree
  // plays no part. When the owner or block start differs it is claimed anew, and the emptied
  // positions make ste_GetBlockPositions measure again.
  if (document.currentSubRef && !document.currentSubRef->records.empty()) {
    StePositionCacheEntry& entry = subRefEntry(document);
    if (lookupOnly && isFree(entry)) return nullptr;
    if (entry.owner != document.ownerId || entry.blockStart != block.start()) {
      entry.owner = document.ownerId;
      entry.blockStart = block.start();
      entry.blockEnd = block.end();
      entry.positions.clear();
    }
    ++entry.useCount;
    return &entry;
  }
  // The match is by owner and block start, not by length, so an entry of outdated size is still
  // found; ste_GetBlockPositions and the two patching functions check the size themselves.
  // needFree passes over entries somebody still holds.
  auto& cache = document.globals->positionCache;
  for (StePositionCacheEntry& entry : cache)
    if (entry.owner == document.ownerId && entry.blockStart == block.start() && (!needFree || entry.useCount == 0)) {
      ++entry.useCount;
      return &entry;
    }
  if (lookupOnly) return nullptr;
  // An entry in use is never taken from its holder: with all three shared ones in use, the spare serves.
  const auto shared = cache.begin() + kStePositionEntries;
  // Free entries are taken first, then one nobody holds. If both searches fail, `chosen` rests on
  // the element just past the shared ones, which is the spare and not an end mark, so the array
  // must be one longer than kStePositionEntries.
  auto chosen = std::find_if(cache.begin(), shared, isFree);
  if (chosen == shared)
    chosen = std::find_if(cache.begin(), shared, [](const auto& entry) { return entry.useCount == 0; });
  chosen->owner = document.ownerId;
  chosen->blockStart = block.start();
  chosen->blockEnd = block.end();
  chosen->positions.clear();
  chosen->types.clear();
  ++chosen->useCount;
  return &*chosen;
}

StePositionCacheEntry& ste_GetBlockPositions(SteDocument& document, SteTextBlock& block) {
  StePositionCacheEntry& entry = *ste_LookupPositions(document, block, false, false);
  const auto size = static_cast<size_t>(block.length()) + 1;
  // Sizes are all that is compared. A change that keeps the length, such as another style or other
  // bytes, goes unnoticed here, so whoever makes it must drop the entry. An empty block needs one
  // position, so a cleared entry does not pass for a measured one.
  if (entry.positions.size() == size && entry.types.size() == size - 1) return entry;
  ste_FindBlock(document, block.start(), nullptr, true);
  entry.positions.assign(size, 0);
  entry.types.assign(size - 1, 0);
  measureInto(document, block, 0, block.length(), entry.positions, &entry.types);
  return entry;
}

void ste_ReleasePositions(SteDocument&, StePositionCacheEntry& entry) {
  // The count may already be 0, because ste_DropPositions resets it even while the entry is held;
  // a late release must not take it below that.
  if (entry.useCount > 0) --entry.useCount;
}

// Frees the entry whatever its use count. A holder's reference then sees empty vectors, so nobody
// may go on reading positions after this call.
void ste_DropPositions(StePositionCacheEntry& entry) {
  entry.owner = -1;
  entry.blockStart = -1;
  entry.blockEnd = 0;
  entry.useCount = 0;
  entry.positions.clear();
  entry.types.clear();
}

void ste_DropDocumentPositions(SteDocument& document) {
  for (StePositionCacheEntry& entry : document.globals->positionCache)
    if (entry.owner == document.ownerId) ste_DropPositions(entry);
  if (document.currentSubRef && !document.currentSubRef->records.empty()) ste_DropPositions(subRefEntry(document));
}

void ste_DropBlockPositions(SteDocument& document, const SteTextBlock& block) {
  // The lookup raised the use count, but dropping sets it to 0, so no release follows.
  if (StePositionCacheEntry* entry = ste_LookupPositions(document, block, true, false)) ste_DropPositions(*entry);
}

void ste_DropLayoutCache(SteDocument& document, int64_t from, int64_t to) {
  // Both ends count as touching: for a block from 10 to 20, a range starting at 20 or ending at 10
  // drops its entry too. The sub-reference's entry goes whatever the range.
  for (StePositionCacheEntry& entry : document.globals->positionCache)
    if (entry.owner == document.ownerId && entry.blockStart <= to && from <= entry.blockEnd) ste_DropPositions(entry);
  if (document.currentSubRef && !document.currentSubRef->records.empty()) ste_DropPositions(subRefEntry(document));
}

std::vector<int64_t> ste_GetLinePositions(SteDocument& document, SteTextBlock& block, const SteLineRecord& line,
                                          int64_t count) {
  ste_FindBlock(document, block.start(), nullptr, true);
  const int64_t from = line.offset;
  count = std::clamp<int64_t>(count, 0, block.length() - from);
  // A line that opens with a sub-reference is answered by that one width: two positions come back,
  // whatever count was asked for.
  if (count > 0 && block.text[from] == kSubRefAnchor && !block.subRefs.empty()) {
    const auto index = static_cast<size_t>(std::count(block.text.begin(), block.text.begin() + from, kSubRefAnchor));
    if (index < block.subRefs.size()) return {0, ste_SubRefWidth(document, block, index)};
  }
  int64_t measured = count;
  const bool lastOfLine = (line.lineFlags & kLineLast) && !(line.lineFlags & kLineBoundary4000);
  // The block's last line keeps its blanks: no line follows it in the block for them to be taken from.
  const bool lastOfBlock = std::none_of(block.lines.begin(), block.lines.end(), [&](const SteLineRecord& other) {
    return !other.isTerminator() && other.offset > line.offset;
  });
  const SteParagraphRecord& format = ste_ParagraphFormatAtOffset(document, block.start() + from);
  if (count > 0 && lastOfLine && !lastOfBlock && ((line.lineFlags & kLineTrimBlanks) || format.alignment != 0)) {
    // Steps back over trailing blanks a character at a time, charUnitStep + 1 bytes each. With
    // step 1, the six bytes "word  " go from measured 6 to 5 to 4, and positions 5 and 6 then
    // repeat position 4.
    while (measured > 0) {
      const int64_t step = ste_StyleAtOffset(document, block.start() + from + measured - 1).charUnitStep + 1;
      const int64_t last = std::max<int64_t>(measured - step, 0);
      if (!(ste_GetCharClass(document, block.start() + from + last, kBreakBlank) & kBreakBlank)) break;
      measured = last;
    }
  }
  // Sized for the whole block because measureInto writes at block offsets; the wanted part is
  // copied out below, counted from the line's start.
  std::vector<int64_t> whole(static_cast<size_t>(block.length()) + 1, 0);
  measureInto(document, block, from, measured, whole, nullptr);
  std::vector<int64_t> positions(static_cast<size_t>(count) + 1, 0);
  for (int64_t i = 0; i <= count; ++i) positions[i] = whole[from + std::min(i, measured)] - whole[from];
  return positions;
}

void ste_PositionsInserted(SteDocument& document, SteTextBlock& block, int64_t position, int64_t count) {
  // Call this after the bytes are in the block: block.length() already includes count, while the
  // entry still has the old size. An entry in use is left out of the lookup.
  StePositionCacheEntry* entry = ste_LookupPositions(document, block, true, true);
  if (!entry) return;
  ste_FindBlock(document, block.start(), nullptr, true);
  const auto size = static_cast<size_t>(block.length() - count) + 1;
  if (entry->positions.size() != size || position < 0 || position >= static_cast<int64_t>(size) ||
      (position + count < block.length() && txt_IsContinuation(block.text[position + count]))) {
    // Bytes put inside a character split it, and the widths of both halves change with it.
    ste_DropPositions(*entry);
    return;
  }
  const int64_t old = entry->positions[position];
  entry->positions.insert(entry->positions.begin() + position + 1, static_cast<size_t>(count), old);
  entry->types.insert(entry->types.begin() + position, static_cast<size_t>(count), 0);
  entry->blockEnd += count;
  // Measured in a copy, so that the shift can be found before the later positions move. With {0,
  // 5, 10} and one byte of width 7 put in at 1, the entry becomes {0, 5, 5, 10}, fresh[2] is 12,
  // the shift is 7 and the result is {0, 5, 12, 17}.
  std::vector<int64_t> fresh = entry->positions;
  measureInto(document, block, position, count, fresh, &entry->types);
  const int64_t shift = fresh[position + count] - old;
  for (int64_t i = position + 1; i <= position + count; ++i) entry->positions[i] = fresh[i];
  for (size_t i = static_cast<size_t>(position + count) + 1; i < entry->positions.size(); ++i)
    entry->positions[i] += shift;
  ste_ReleasePositions(document, *entry);
}

void ste_PositionsDeleted(SteDocument& document, SteTextBlock& block, int64_t position, int64_t count) {
  StePositionCacheEntry* entry = ste_LookupPositions(document, block, true, false);
  if (!entry) return;
  // The entry still has its size from before the deletion. An emptied block, or a range that does
  // not fit the entry, is left to a new measurement.
  if (block.length() == 0 || position < 0 || position + count >= static_cast<int64_t>(entry->positions.size())) {
    ste_DropPositions(*entry);
    return;
  }
  // The width of the deleted bytes. Taking one byte at 1 out of {0, 5, 12, 17} gives a shift of 7,
  // {0, 5, 17} after the erase and {0, 5, 10} at the end.
  const int64_t shift = entry->positions[position + count] - entry->positions[position];
  entry->positions.erase(entry->positions.begin() + position + 1, entry->positions.begin() + position + count + 1);
  entry->types.erase(entry->types.begin() + position, entry->types.begin() + position + count);
  entry->blockEnd -= count;
  for (size_t i = static_cast<size_t>(position) + 1; i < entry->positions.size(); ++i) entry->positions[i] -= shift;
  ste_ReleasePositions(document, *entry);
}

int64_t ste_MeasureChunkLimit(SteDocument& document, SteStyleWalker& walker) {
  int64_t width = 0;
  if (walker.curStyle && walker.curStyle->hooks && walker.curStyle->hooks->measure) {
    int64_t positions[2] = {0, 0};
    uint16_t types[1] = {0};
    walker.curStyle->hooks->measure(document, walker, "W", 1, -1, positions, types);
    width = ste_Abs(positions[1] - positions[0]);
  }
  // The floor of kNarrowest also prevents a division by zero when the style has no measuring hook
  // or gives "W" no width.
  return std::min(kMeasureBudget / std::max(width, kNarrowest), kMeasureLimit);
}

int64_t ste_GetDisplayLine(SteDocument&, const SteTextBlock& block, size_t& index, int64_t* start, int64_t* end) {
  const auto& lines = block.lines;
  // index, start and end are left untouched here, so callers must set them beforehand or test for
  // 0.
  if (lines.empty()) return 0;
  index = std::min(index, lines.size() - 1);
  while (index > 0 && !(lines[index - 1].lineFlags & kLineLast) && !lines[index - 1].isTerminator()) --index;
  size_t last = index;
  while (last + 1 < lines.size() && !lines[last].isTerminator() && !(lines[last].lineFlags & kLineLast)) ++last;
  // With no record after the display line, or on a terminator, there is no next offset to report
  // and end equals start.
  const bool beyond = lines[index].isTerminator() || last + 1 >= lines.size();
  if (start) *start = lines[index].offset;
  if (end) *end = beyond ? lines[index].offset : lines[last + 1].offset;
  return static_cast<int64_t>(last - index + 1);
}

int64_t ste_PointLine(SteDocument& document, SteTextBlock& block, const SteSelectionPoint& point, SteRect* line,
                      int16_t* lineWord1) {
  if (block.lines.empty()) return point.h;
  size_t index = std::min<size_t>(static_cast<size_t>(std::max<int16_t>(point.lineIndex, 0)), block.lines.size() - 1);
  const int64_t count = ste_GetDisplayLine(document, block, index, nullptr, nullptr);
  const SteLineRecord& first = block.lines[index];
  const SteLineRecord& last = block.lines[index + std::max<int64_t>(count - 1, 0)];
  // A display line may consist of several records: top and left come from the first, bottom and
  // right from the last. The returned position instead starts from the left edge of the point's
  // own record.
  if (line) *line = {first.lineBounds.top, first.lineBounds.left, last.lineBounds.bottom, last.lineBounds.right};
  if (lineWord1) *lineWord1 = first.lineWord1;
  return block.lines[std::min<size_t>(point.lineIndex, block.lines.size() - 1)].lineBounds.left + point.h;
}

int64_t ste_GetCharRect(SteDocument& document, int64_t offset, bool viewRelative, SteRect& rect) {
  offset = ste_NormalizeOffset(document, offset);
  // With a view the rectangle comes from the view, and the answer is 0 instead of a lineWord1.
  if (document.textView) {
    ste_ViewCharRect(document, offset, rect, !viewRelative, 0);
    return 0;
  }
  size_t index = 0;
  SteTextBlock& block = ste_FindBlock(document, offset, &index, true);
  const int64_t within = offset - block.start();
  // Finds the last record starting at or before the offset, stopping short of the terminator;
  // ste_GetDisplayLine then moves `first` to the start of its display line.
  size_t record = 0;
  while (record + 1 < block.lines.size() && !block.lines[record + 1].isTerminator() &&
         block.lines[record + 1].offset <= within)
    ++record;
  size_t first = record;
  const int64_t count = ste_GetDisplayLine(document, block, first, nullptr, nullptr);
  const SteLineRecord& line = block.lines[first];
  const SteLineRecord& last = block.lines[first + std::max<int64_t>(count - 1, 0)];
  StePositionCacheEntry& entry = ste_GetBlockPositions(document, block);
  const int64_t lineStart = std::min<int64_t>(line.offset, block.length());
  // Block positions run on across lines, so the line's own start is subtracted: left 20, positions
  // 80 and 50 give 20 + 80 - 50 = 50.
  const int64_t h = line.lineBounds.left + entry.positions[within] - entry.positions[lineStart];
  rect = {line.lineBounds.top, h, last.lineBounds.bottom, h};
  // At the text end there is no character to measure, and the rectangle keeps zero width.
  if (offset < document.textLength) {
    const SteStyleRecord& style = ste_StyleAtOffset(document, offset);
    const int64_t next = std::min<int64_t>(within + style.charUnitStep + 1, block.length());
    rect.right = rect.left + entry.positions[next] - entry.positions[within];
  }
  ste_ReleasePositions(document, entry);
  if (viewRelative) ste_OffsetRect(rect, -document.scroll.position.h, -document.scroll.position.v);
  return line.lineWord1;
}

uint64_t ste_ByteCharClass(const char* text, int64_t start, int64_t length) {
  if (start < 0 || start >= length) return 0;
  const auto byte = static_cast<uint8_t>(text[start]);
  // Must come before the other tests: a continuation byte is not a character of its own and must
  // not be decoded as one.
  if (txt_IsContinuation(text[start])) return kBreakInsideChar;
  if (byte == ' ') return kBreakBlank | kBreakOpportunity;
  if (byte == 13) return kBreakParagraphEnd | kBreakOpportunity;
  if (byte < ' ') return kBreakOpportunity;
  if (byte == '-') return kBreakAfter;
  if (byte < 0x80) return 0;
  const auto scalar = txt_DecodeScalar(std::string_view(text + start, static_cast<size_t>(length - start)));
  // Bytes that do not decode get no class, so they offer no place to break.
  if (!scalar) return 0;
  const uint16_t kind = txt_CharClass(*scalar);
  uint64_t bits = 0;
  if (kind & kCharBreaksAnywhere) bits |= kBreakAfter;
  if (kind & kCharSpace) bits |= kBreakBlank | kBreakOpportunity;
  if (kind & kCharNoLineStart) bits |= kBreakNoLineStart;
  if (kind & kCharNoLineEnd) bits |= kBreakNoLineEnd;
  return bits;
}

uint64_t ste_GetCharClass(SteDocument& document, int64_t offset, uint64_t classMask) {
  offset = ste_NormalizeOffset(document, offset);
  if (offset >= document.textLength) return 0;
  SteTextBlock& block = ste_FindBlock(document, offset, nullptr, true);
  const SteStyleRecord& style = ste_StyleAtOffset(document, offset);
  const int64_t within = offset - block.start();
  uint64_t bits = 0;
  // A style's own hook replaces the default classes entirely; kBreakUnbreakable is added just on
  // the default path. Either answer is masked, so callers get no bits they did not ask for.
  if (style.hooks && style.hooks->charClass) {
    SteStyleWalker walker;
    ste_OpenWalker(document, offset, walker, false);
    bits =
        style.hooks->charClass(document, walker, block.text.data(), block.start(), block.length(), within, classMask);
    ste_CloseWalker(document, false);
  } else {
    bits = ste_ByteCharClass(block.text.data(), within, block.length());
    if (style.classFlags & kClassSelectsRun) bits |= kBreakUnbreakable;
  }
  return bits & classMask;
}

int64_t ste_InvalidateLines(SteDocument&, SteTextBlock& block, int64_t offset, int64_t length) {
  // Without kBlockPartialRebuild the block is rebuilt from its start, so no line needs marking.
  if (!(block.flags() & kBlockPartialRebuild) || (block.flags() & 0x0080)) return block.start();
  block.flags() |= kBlockNew;
  auto& lines = block.lines;
  int64_t c = offset - block.start(), e = c + length;
  // A negative length describes a range that ends at offset; swapping leaves c as the lower end.
  if (length < 0) std::swap(c, e);
  c = std::clamp<int64_t>(c, 0, block.length());
  e = std::clamp<int64_t>(e, 0, block.length());
  size_t record = 0;
  while (record + 1 < lines.size() && !lines[record + 1].isTerminator() && lines[record + 1].offset <= c) ++record;
  // Goes back to a line-first record whose lineWord3 is 0 or that starts a nesting, so lines that
  // belong together are invalidated together.
  while (record > 0 && !((lines[record].lineFlags & kLineFirst) &&
                         (lines[record].lineWord3 == 0 || (lines[record].lineFlags & kLineNestingStart))))
    --record;
  size_t i = record;
  for (; i + 1 < lines.size() && !lines[i].isTerminator() && lines[i + 1].offset < e; ++i)
    lines[i].lineFlags &= ~kLineValid;
  const bool atBoundary = i + 1 < lines.size() && lines[i + 1].offset == e;
  const bool special = atBoundary && (lines[i + 1].lineFlags & (kLineBoundary2000 | kLineBoundary4000));
  // Normally the rest of the display line holding the end of the change becomes invalid. With
  // single-record lines at 0, 10 and 20, a change of 3 bytes at 12 marks just the line at 10, and
  // the answer is the block's start plus 10.
  if (length >= 0 || !atBoundary || !special) {
    for (; i < lines.size() && !lines[i].isTerminator(); ++i) {
      lines[i].lineFlags &= ~kLineValid;
      if (lines[i].lineFlags & kLineLast) break;
    }
  } else {
    // For a negative length ending right at such a boundary, records take over the flags of their
    // successors, less kLineValid.
    for (size_t j = i; j + 1 < lines.size() && !lines[j].isTerminator(); ++j)
      lines[j].lineFlags = lines[j + 1].lineFlags & ~kLineValid;
  }
  // Searched from the block's first line, because an earlier change may have left lines invalid
  // ahead of this one.
  size_t firstInvalid = 0;
  while (firstInvalid < lines.size() && !lines[firstInvalid].isTerminator() &&
         (lines[firstInvalid].lineFlags & kLineValid))
    ++firstInvalid;
  const int64_t from = firstInvalid < lines.size() ? lines[firstInvalid].offset : 0;
  // Nothing valid remains before or after the change, so the whole block has to be rebuilt.
  if (from == 0 && e >= block.length()) block.flags() &= ~kBlockPartialRebuild;
  return block.start() + from;
}

void ste_UpdateDocumentExtent(SteDocument& document, bool useLastLine) {
  // The extent belongs to the main document, so sub-references are left first; the path must be
  // restored at the end, and an early return would skip that.
  const SteSubRefPath path = ste_LeaveAllSubRefs(document, true);
  auto& scroll = document.scroll;
  scroll.textBounds.top = document.textBlocks.front().bounds.top;
  const int64_t lineCount = ste_ViewLineCount(document);
  if (ste_ShapeProperties(document.pageShape) & 0x1E) {
    // With these shape properties the last block need not be the lowest, so its bottom is kept
    // apart from the text's bottom.
    int64_t lowest = scroll.textBounds.top;
    for (const SteTextBlock& block : document.textBlocks) lowest = std::max(lowest, block.bounds.bottom);
    scroll.textBounds.bottom = lowest;
    scroll.lastBlockBottom = document.textBlocks.back().bounds.bottom;
  } else if (useLastLine && lineCount > 0) {
    SteRect last;
    ste_ViewLineRect(document, lineCount, true, last);
    document.textBlocks.back().bounds.bottom = last.bottom;
    scroll.lastBlockBottom = scroll.textBounds.bottom = last.bottom;
  }
  scroll.textBounds.left = document.pageShape.bounds().left;
  // Lines that are not wrapped reach as far as the widest of them, which scrolling sideways brings into view.
  const std::optional<int64_t> unwrapped = document.textView ? document.textView->unwrappedWidth() : std::nullopt;
  if (unwrapped) {
    scroll.textBounds.right = std::max(document.pageShape.bounds().right, scroll.textBounds.left + *unwrapped);
  } else {
    // The old value takes part in the maximum, so this edge does not shrink here; with an
    // unwrapped width it is computed afresh and can.
    scroll.textBounds.right = std::max(scroll.textBounds.right, document.pageShape.bounds().right);
  }
  if (!(document.pageInfo.flags() & kPageEmptyKeepsFirstLine) && !ste_ShapeIsEmpty(document.pageShape)) {
    SteRect& last = document.pageShape.rects.back();
    // The page's last rectangle follows the text down, or back up, but stays at least 1 high.
    const int64_t bottom = std::max(scroll.lastBlockBottom, last.top + 1);
    if (last.bottom != bottom) {
      last.bottom = bottom;
      ste_RecomputeShapeBounds(document.pageShape);
    }
  }
  if ((document.attributes & 0x100) && !ste_ShapeIsEmpty(document.exclusionShape))
    scroll.textBounds.bottom = std::max(scroll.textBounds.bottom, document.exclusionShape.bounds().bottom);
  ste_RestoreSubRefPath(document, path);
}

int64_t ste_FindLineBreak(SteDocument& document, SteStyleWalker&, int64_t lineStart, int64_t& candidateEnd,
                          bool force) {
  // Word characters carry 0x30 and punctuation 0x14: asking for 0x20 as well tells a letter, after which a line
  // may not break, from punctuation, after which it may.
  constexpr uint64_t kWordChar = 0x20;
  const auto classAt = [&](int64_t offset) { return ste_GetCharClass(document, offset, kBreakClasses | kWordChar); };
  const auto inside = [&](int64_t offset) {
    const std::string_view text = ste_TextPointer(document, offset);
    return !text.empty() && txt_IsContinuation(text.front());
  };
  const int64_t end = candidateEnd;
  int64_t found = -1;
  int64_t result = 0;
  // Searches backwards, so the break nearest the candidate end wins.
  for (int64_t at = end - 1; at > lineStart && found < 0; --at) {
    while (at > lineStart && inside(at)) --at;
    const uint64_t bits = classAt(at);
    if (bits & kBreakBlank) {
      int64_t last = at;
      while (last > lineStart && (classAt(last - 1) & kBreakBlank)) --last;
      // The break goes before the run of blanks: in "ab  cd" it lands at 2. If the blanks reach
      // back to the line start, that would leave an empty line, so it goes after the blank first
      // met.
      found = last > lineStart ? last : at + 1;
    } else if ((bits & kBreakOpportunity) || ((bits & kBreakUnbreakable) && !(document.attributes & 0x400))) {
      found = at + 1;
      result = (bits & kBreakUnbreakable) ? 1 : 0;
    } else if ((bits & kBreakAfter) && !(bits & kWordChar)) {
      found = at + 1;
    }
    while (found > 0 && found < document.textLength && inside(found)) ++found;
  }
  // Steps back while the characters around the break carry a class that forbids it; the bound
  // keeps at least one byte on the line.
  while (found > lineStart + 1 && ((classAt(found) & kBreakNoLineStart) || (classAt(found - 1) & kBreakNoLineEnd)))
    --found;
  // A break found exactly at the candidate end changes nothing unless forced, and the answer is
  // then 0.
  if (found > lineStart && (found != end || force)) {
    candidateEnd = found;
    return result;
  }
  // With force, a failed search leaves candidateEnd as it was.
  if (found <= lineStart && !force) {
    // At least one whole character a line.
    int64_t at = end;
    while (at > lineStart && inside(at)) --at;
    // Not even the first character fits, so it is taken whole: a three-byte character with the
    // candidate end one byte in gives lineStart + 3.
    if (at <= lineStart) {
      at = lineStart + 1;
      while (at < document.textLength && inside(at)) ++at;
    }
    candidateEnd = at;
  }
  return 0;
}

}  // namespace ruvi
