#include "styledtext/undo/undo_record.h"

#include <algorithm>
#include <string>

#include "styledtext/blocks/block_table.h"
#include "styledtext/clipboard/range_copy.h"
#include "styledtext/editing/caret_moves.h"
#include "styledtext/editing/delete_text.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/engine/globals.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/links/links.h"
#include "styledtext/memory/error_frame.h"
#include "styledtext/redisplay/redisplay.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/runs/text_bounds.h"
#include "styledtext/selection/selection.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/tables/tables.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {

namespace {

constexpr int kReasonUndoSaved = 2;
constexpr int kReasonUndoDropped = 12;

bool isTypingVerb(int16_t verb) { return verb == kUndoTyping || verb == kUndoBackspace || verb == kUndoForwardDelete; }

// Insertions and pastes name the ranges their text went to; undoing them removes those ranges.
bool removesItsRanges(int16_t firstVerb) {
  const int16_t verb = static_cast<int16_t>(firstVerb < 0 ? -firstVerb : firstVerb);
  return firstVerb < 0 || verb == kUndoPaste || verb == kUndoInsertLength || verb == kUndoInsertTwo ||
         verb == kUndoInsertAt;
}

bool isShapeVerb(int16_t verb) {
  const int16_t v = static_cast<int16_t>(verb < 0 ? -verb : verb);
  return v >= kUndoPageShape && v <= kUndoPageInfo;
}

std::vector<SteRange> selectedRanges(SteDocument& document) {
  if (document.selectionPairCount == 0) return {};
  return ste_BuildRangeList(document, nullptr, false, false);
}

int64_t savedLength(const SteUndoRecord& record) { return record.savedDoc ? record.savedDoc->textLength : 0; }

// The ranges of a saved document where a paste at `at` into a text of `length` bytes puts them: each piece at its
// distance from the first, but no further than the end of the text as it is by then, and at the start of the
// character there in `into` (the text before the paste) when it is given.
std::vector<SteRange> rangesOfSaved(const SteDocument& saved, int64_t at, int64_t length, SteDocument* into = nullptr) {
  std::vector<SteRange> ranges = saved.copiedRanges;
  if (ranges.empty()) ranges.push_back({0, saved.textLength});
  int64_t inserted = 0;
  for (SteRange& range : ranges) {
    const int64_t size = range.length();
    range.start = std::min(at + range.start, length);
    if (into) range.start = ste_CharStart(*into, range.start - inserted) + inserted;
    range.end = range.start + size;
    length += size;
    inserted += size;
  }
  return ranges;
}

int64_t totalLength(const std::vector<SteRange>& ranges) {
  int64_t total = 0;
  for (const SteRange& range : ranges) total += range.length();
  return total;
}

// The end of a typing record after whole characters: a host that does not say how long each keystroke was has
// every one counted as a byte, which may end the record inside the character typed last.
int64_t wholeCharacterEnd(SteDocument& document, int64_t end) {
  if (end <= 0 || end >= document.textLength) return std::min(end, document.textLength);
  return std::max(end, ste_NextCharStart(document, ste_PrevCharStart(document, end)));
}

std::vector<SteRange> removalOf(SteDocument& document, const SteUndoRecord& record) {
  if (removesItsRanges(record.undoFirstVerb) && !record.undoRanges.empty()) return record.undoRanges;
  int64_t end = record.undoEnd;
  if (record.undoFirstVerb == kUndoTyping) end = wholeCharacterEnd(document, end);
  if (end > record.undoStart) return {{record.undoStart, end}};
  return {};
}

// What deleting the ranges removes: a range that crosses a table's cells goes a cell at a time and leaves the cells'
// delimiters; the first `keyed` bytes go as they stand.
std::vector<SteRange> removedPieces(SteDocument& document, const std::vector<SteRange>& ranges, int64_t keyed = 0) {
  if (ranges.size() != 1) return ranges;
  const SteRange keys{ranges[0].start, std::min(ranges[0].start + std::max<int64_t>(keyed, 0), ranges[0].end)};
  const SteRange rest{keys.end, ranges[0].end};
  std::vector<SteRange> pieces;
  if (!keys.empty()) pieces.push_back(keys);
  if (rest.empty()) return pieces;
  if (!(ste_IsInTable(document, rest.start) || ste_IsInTable(document, rest.end))) {
    pieces.push_back(rest);
    return pieces;
  }
  const std::vector<SteRange> cells = ste_SplitRangeByCells(document, &rest).value_or(std::vector<SteRange>{rest});
  pieces.insert(pieces.end(), cells.begin(), cells.end());
  return pieces;
}

// Whether a backspace or forward delete at `base` removes nothing, as at a cell's edge, whose delimiter stays.
bool removesNothing(SteDocument& document, bool backspace, int64_t base) {
  if (!document.typingBuffer.empty()) return false;
  const SteRange removed = ste_KeyDeletionRange(document, backspace, base);
  return removed.end <= removed.start;
}

// A copy of the ranges; several are copied as a selection of them, so that the copy keeps them apart and a paste
// puts each back at its distance from the first.
SteDocPtr copyOf(SteDocument& document, const std::vector<SteRange>& ranges) {
  if (ranges.empty()) return nullptr;
  if (ranges.size() == 1) return ste_CopyRange(document, &ranges.front());
  const std::vector<SteSelectionPoint> points = document.selectionPoints;
  const uint16_t pairs = document.selectionPairCount;
  const int64_t anchor = document.selectionAnchor;
  ste_SetSelectionRanges(document, &ranges, 0, kDrawNone);
  SteDocPtr copy = ste_CopyRange(document, nullptr);
  document.selectionPoints = points;
  document.selectionPairCount = pairs;
  document.selectionAnchor = anchor;
  return copy;
}

// Keeps the links that removing `removed` cuts short or takes away, as the first removal of the record that touches
// them finds them. A copy of the removed text keeps those inside it (`copied`), and one around the removal grows back
// as its text comes back; the others would come back short or not at all. The record may already have removed the
// `before` bytes from `at` on, which are back by the time it is performed, so positions from there on move by that.
void saveCutLinks(SteDocument& document, SteUndoRecord& record, SteRange removed, bool copied, int64_t at = 0,
                  int64_t before = 0) {
  for (const SteLinkList list : {SteLinkList::Sources, SteLinkList::Targets}) {
    std::vector<SteLinkRecord>& links = ste_LinkList(document, list);
    for (size_t i = 0; i + 1 < links.size(); ++i) {
      SteLinkRecord& link = links[i];
      if (link.start >= removed.end || link.end <= removed.start) continue;
      if (copied && link.start >= removed.start && link.end <= removed.end) continue;
      if (link.start < removed.start && link.end > removed.end) continue;
      const bool kept = std::any_of(record.savedLinks.begin(), record.savedLinks.end(), [&](const SteSavedLink& saved) {
        return saved.list == list && saved.link.id == link.id;
      });
      if (kept) continue;
      SteSavedLink saved{list, link, {}};
      if (saved.link.start >= at) saved.link.start += before;
      if (saved.link.end > at) saved.link.end += before;
      const std::array<uint16_t*, 4> styles = link.styles();
      for (size_t k = 0; k < styles.size(); ++k) {
        if (*styles[k] < document.styleTable.size()) saved.styles[k] = document.styleTable[*styles[k]];
      }
      record.savedLinks.push_back(std::move(saved));
    }
  }
}

// Gives the links the record kept their extents back, once the text they cover is back, and those the removal took
// away their places again.
void restoreCutLinks(SteDocument& document, const SteUndoRecord& record) {
  for (const SteSavedLink& saved : record.savedLinks) {
    std::vector<SteLinkRecord>& links = ste_LinkList(document, saved.list);
    if (links.empty() || saved.link.start >= document.textLength) continue;
    const auto real = links.end() - 1;
    const auto found =
        std::find_if(links.begin(), real, [&](const SteLinkRecord& link) { return link.id == saved.link.id; });
    SteLinkRecord link = found != real ? *found : saved.link;
    if (found != real) {
      links.erase(found);
    } else {
      const std::array<uint16_t*, 4> styles = link.styles();
      for (size_t k = 0; k < styles.size(); ++k)
        *styles[k] = ste_FindOrAddStyle(document, nullptr, kReasonFindOrAdd, saved.styles[k]);
    }
    link.start = saved.link.start;
    link.end = std::min(saved.link.end, document.textLength);
    const auto place = std::find_if(links.begin(), links.end() - 1,
                                    [&](const SteLinkRecord& other) { return other.start > link.start; });
    links.insert(place, std::move(link));
  }
}

// Saves a copy of what deleting the ranges takes away, with the pieces of it that the deletion leaves the cells'
// delimiters between, so that each piece goes back to its place between them.
void saveRemoval(SteDocument& document, const std::vector<SteRange>& ranges, SteUndoRecord& record) {
  record.savedPieces.clear();
  const std::vector<SteRange> pieces =
      ranges.size() == 1 ? removedPieces(document, ranges, record.keyedLength) : std::vector<SteRange>{};
  // A range of delimiters that stay and nothing else, as the line end before a table or the tab between two cells,
  // loses nothing, and nothing of it goes back.
  if (ranges.size() == 1 && pieces.empty()) {
    record.savedDoc = nullptr;
    return;
  }
  for (const SteRange& range : ranges) saveCutLinks(document, record, range, true);
  record.savedDoc = copyOf(document, ranges);
  if (!record.savedDoc || ranges.size() != 1) return;
  if (pieces.size() == 1 && pieces.front().start == ranges.front().start && pieces.front().end == ranges.front().end) {
    return;
  }
  for (const SteRange& piece : pieces) {
    record.savedPieces.push_back({piece.start - ranges.front().start, piece.end - ranges.front().start});
  }
}

// A document that holds the formatting of another: its tables and runs.
SteDocPtr formattingOf(SteDocument& document) {
  SteDocPtr saved = ste_NewDefaultDocument(*document.globals);
  saved->styleTable = document.styleTable;
  saved->paragraphTable = document.paragraphTable;
  saved->fontTable = document.fontTable;
  saved->styleRuns = document.styleRuns;
  saved->paragraphRuns = document.paragraphRuns;
  saved->textLength = document.textLength;
  return saved;
}

void saveShape(SteDocument& document, int16_t verb, SteUndoRecord& record) {
  switch (verb < 0 ? -verb : verb) {
    case kUndoPageShape: record.savedShape = document.pageShape; break;
    case kUndoVisibleShape: record.savedShape = document.visibleShape; break;
    case kUndoExclusionShape:
      record.savedShape = document.exclusionShape;
      record.savedShapeRefs = document.exclusionRefs;
      break;
    case kUndoPageInfo:
      record.savedShape = document.pageShape;
      record.savedPageInfo = document.pageInfo;
      break;
    default: break;
  }
}

void restoreShape(SteDocument& document, const SteUndoRecord& record) {
  const int16_t verb = static_cast<int16_t>(record.undoFirstVerb < 0 ? -record.undoFirstVerb : record.undoFirstVerb);
  if (!record.savedShape) return;
  if (verb == kUndoPageInfo && record.savedPageInfo) ste_SetPageInfo(document, *record.savedPageInfo, true, 0);
  switch (verb) {
    case kUndoVisibleShape: document.visibleShape = *record.savedShape; return;
    case kUndoExclusionShape:
      document.exclusionShape = *record.savedShape;
      document.exclusionRefs = record.savedShapeRefs;
      break;
    default: document.pageShape = *record.savedShape; break;
  }
  for (SteTextBlock& block : document.textBlocks) block.flags() |= kBlockRebuildLines;
}

uint16_t savedEntry(std::vector<SteStyleRecord>& table, SteDocument& document, const SteStyleRecord& style) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (ste_SameFields(table[i], style)) return static_cast<uint16_t>(i);
  }
  table.push_back(style);
  SteStyleRecord& saved = table.back();
  if (saved.hooks && saved.hooks->enteredTable) saved.hooks->enteredTable(&document, document, kReasonUndoSaved, saved);
  return static_cast<uint16_t>(table.size() - 1);
}

uint16_t savedEntry(std::vector<SteParagraphRecord>& table, SteDocument& document, const SteParagraphRecord& format) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (ste_SameFields(table[i], format)) return static_cast<uint16_t>(i);
  }
  table.push_back(format);
  // The saved copy has entered a table of its own, as a style's copy does.
  const SteParagraphRecord& saved = table.back();
  if (saved.paraHooks && saved.paraHooks->slot4) saved.paraHooks->slot4(document);
  return static_cast<uint16_t>(table.size() - 1);
}

// Saves the character a backspace or forward delete is about to remove, byte by byte with its formatting.
void saveRemovedCharacter(SteDocument& document, SteUndoRecord& record, bool backspace) {
  const int64_t at = record.undoEnd;
  // The character the key removes, as the key finds it.
  const int64_t from = backspace ? ste_CharacterStep(document, at, true) : at;
  const int64_t to = backspace ? at : ste_CharacterStep(document, at, false);
  const int64_t length = to - from;
  if (length <= 0) return;
  // What the record removed before lies from its end on, where the caret stands.
  saveCutLinks(document, record, {from, to}, false, at,
               static_cast<int64_t>(record.typedBytes.size()) + savedLength(record));
  std::string bytes(static_cast<size_t>(length), '\0');
  const SteRange range{from, to};
  ste_CopyTextToBuffer(document, &range, bytes.data());
  if (length == 1 && bytes[0] == kSubRefAnchor) {
    // The nested text the anchor holds is kept, to be anchored again when the byte comes back.
    if (const SteSubRefPtr nested = ste_SubRefAt(document, from)) {
      if (!record.savedSubRefFormats) record.savedSubRefFormats = ste_NewDefaultDocument(*document.globals);
      record.savedSubRefs.push_back(ste_CopySubRef(&document, record.savedSubRefFormats.get(), nested, nullptr));
    }
  }
  const SteStyleRecord& style = ste_StyleAtOffset(document, from);
  if (style.hooks && style.hooks->broadcast0) {
    SteStyleRecord& live = const_cast<SteStyleRecord&>(style);
    style.hooks->broadcast0(nullptr, document, kReasonUndoSaved, live, 0, 0, bytes.data(), length);
  }
  const uint16_t styleEntry = savedEntry(record.typedStyles, document, style);
  const uint16_t paragraphEntry =
      savedEntry(record.typedParagraphs, document, ste_ParagraphFormatAtOffset(document, from));
  std::vector<SteTypedByte> entries;
  for (const char byte : bytes) entries.push_back({static_cast<uint8_t>(byte), styleEntry, paragraphEntry});
  if (to < document.textLength) {
    const auto breakChar = static_cast<uint8_t>(document.globals->paraBreakChar);
    for (SteTypedByte& entry : entries) {
      if (entry.byte == breakChar) {
        entry.following = savedEntry(record.typedParagraphs, document, ste_ParagraphFormatAtOffset(document, to));
      }
    }
  }
  // Backspaces keep the entries so that the last one holds the first byte of the text.
  if (backspace) std::reverse(entries.begin(), entries.end());
  record.typedBytes.insert(record.typedBytes.end(), entries.begin(), entries.end());
  if (backspace) {
    record.undoEnd -= length;
    record.undoStart = std::min(record.undoStart, record.undoEnd);
  }
}

SteUndoPtr prepareTyping(SteDocument& document, int16_t verb, SteUndoArgument& argument) {
  const int64_t base = ste_GetCaretOffset(document) + static_cast<int64_t>(document.typingBuffer.size());
  const bool selected = document.selectionPairCount > 0;
  if (argument.typing && argument.typing->undoFirstVerb == kUndoTyping && argument.typing->typedBytes.empty()) {
    argument.typing->undoEnd = wholeCharacterEnd(document, argument.typing->undoEnd);
  }
  if (!selected && ((verb == kUndoBackspace && base == 0) ||
                    (verb == kUndoForwardDelete &&
                     base >= document.textLength + static_cast<int64_t>(document.typingBuffer.size())) ||
                    (verb != kUndoTyping && removesNothing(document, verb == kUndoBackspace, base)))) {
    return std::move(argument.typing);
  }
  SteUndoPtr record = std::move(argument.typing);
  const bool continued = record && record->undoFirstVerb == verb && record->undoEnd == base && !selected;
  if (record && !continued) {
    ste_DisposeUndo(std::move(record));
  }
  if (!record) {
    record = std::make_unique<SteUndoRecord>();
    record->undoVerb = record->undoFirstVerb = verb;
  }
  record->undoGlobals = document.globals;
  if (selected) {
    record->undoRanges = selectedRanges(document);
    saveRemoval(document, record->undoRanges, *record);
    const int64_t start = record->undoRanges.front().start;
    if (verb == kUndoTyping) {
      record->undoStart = record->undoEnd = start;
    } else {
      record->undoFirstVerb = kUndoBackspace;
      record->undoStart = record->undoEnd = start;
      record->undoSelection = {start, start};
      return record;
    }
  } else if (!continued) {
    record->undoStart = record->undoEnd = base;
  }
  if (verb == kUndoTyping) {
    // The keystroke's own byte length, so that a multi-byte character is undone whole.
    record->undoEnd += std::max<int64_t>(argument.typedLength, 1);
    return record;
  }
  const int64_t removedAt = verb == kUndoBackspace ? ste_CharacterStep(document, base, true) : base;
  if ((document.attributes & kDocHideHidden) && ste_StyleAtOffset(document, removedAt).attributes[kAttrHidden] != 0) {
    return record;
  }
  saveRemovedCharacter(document, *record, verb == kUndoBackspace);
  return record;
}

// The record that undoes what performing `record` is about to do, made before it is done.
SteUndoPtr reverseOf(SteDocument& document, const SteUndoRecord& record) {
  auto reverse = std::make_unique<SteUndoRecord>();
  reverse->undoGlobals = document.globals;
  reverse->undoStart = record.undoStart;
  reverse->undoneSelection = record.redoneSelection;
  reverse->redoneSelection = record.undoneSelection;
  if (!record.typedBytes.empty()) {
    reverse->undoVerb = reverse->undoFirstVerb = kUndoPaste;
    reverse->undoEnd = record.undoStart + static_cast<int64_t>(record.typedBytes.size()) + savedLength(record);
    if (reverse->undoEnd > reverse->undoStart) reverse->undoRanges = {{reverse->undoStart, reverse->undoEnd}};
    reverse->keyedLength = static_cast<int64_t>(record.typedBytes.size());
    return reverse;
  }
  reverse->undoVerb = reverse->undoFirstVerb = static_cast<int16_t>(-kUndoPaste);
  reverse->keyedLength = record.keyedLength;
  const std::vector<SteRange> removal = removalOf(document, record);
  if (!removal.empty()) reverse->undoStart = removal.front().start;
  saveRemoval(document, removal, *reverse);
  reverse->undoEnd = reverse->undoStart + savedLength(record);
  if (record.savedDoc) {
    reverse->undoRanges =
        rangesOfSaved(*record.savedDoc, reverse->undoStart, document.textLength - totalLength(removal));
  } else if (reverse->undoEnd > reverse->undoStart) {
    reverse->undoRanges = {{reverse->undoStart, reverse->undoEnd}};
  }
  return reverse;
}

SteUndoPtr prepare(SteDocument& document, int16_t verb, SteUndoArgument& argument) {
  if (isTypingVerb(verb)) return prepareTyping(document, verb, argument);
  if (verb == kUndoReverse) return argument.reverse ? reverseOf(document, *argument.reverse) : nullptr;
  auto record = std::make_unique<SteUndoRecord>();
  record->undoVerb = record->undoFirstVerb = verb;
  record->undoGlobals = document.globals;
  record->undoRanges = selectedRanges(document);
  const int64_t caret = ste_GetCaretOffset(document);
  const int64_t selectionStart = record->undoRanges.empty() ? caret : record->undoRanges.front().start;
  switch (verb) {
    case kUndoCut: {
      SteRange range;
      if (argument.range) range = *argument.range;
      record->undoRanges = ste_BuildRangeList(document, argument.range ? &range : nullptr, false, false);
      if (record->undoRanges.empty()) return nullptr;
      saveRemoval(document, record->undoRanges, *record);
      record->undoStart = record->undoEnd = record->undoRanges.front().start;
      break;
    }
    case kUndoPaste: {
      if (!argument.pasted) return nullptr;
      const std::vector<SteRange> removed = removedPieces(document, record->undoRanges);
      saveRemoval(document, record->undoRanges, *record);
      record->undoStart = selectionStart;
      record->undoEnd = selectionStart + argument.pasted->textLength;
      // The paste takes the place of what is selected.
      record->undoRanges =
          record->undoRanges.empty()
              ? rangesOfSaved(*argument.pasted, selectionStart, document.textLength, &document)
              : rangesOfSaved(*argument.pasted, selectionStart, document.textLength - totalLength(removed));
      break;
    }
    case kUndoFormat: record->savedDoc = formattingOf(document); break;
    case kUndoInsertLength:
    case kUndoInsertTwo:
    case kUndoInsertAt: {
      saveRemoval(document, record->undoRanges, *record);
      int64_t start = selectionStart;
      if (verb == kUndoInsertAt && argument.offset >= 0) start = ste_NormalizeOffset(document, argument.offset);
      const int64_t length = verb == kUndoInsertTwo ? 2 : argument.length;
      record->undoStart = start;
      record->undoEnd = start + length;
      record->undoRanges = {{start, start + length}};
      break;
    }
    default:
      if (isShapeVerb(verb)) {
        saveShape(document, verb, *record);
        break;
      }
      return nullptr;
  }
  return record;
}

void restoreFormatting(SteDocument& document, const SteDocument& saved) {
  constexpr int kReasonRestored = 1;
  constexpr int kReasonReplaced = 4;
  // The restored entries are told they entered before the replaced ones are told they leave, so that what both
  // hold (an embedded object) never runs out of uses on the way.
  std::vector<SteStyleRecord> replaced = std::move(document.styleTable);
  document.styleTable = saved.styleTable;
  for (SteStyleRecord& style : document.styleTable) {
    if (style.hooks && style.hooks->enteredTable) style.hooks->enteredTable(nullptr, document, kReasonRestored, style);
  }
  for (SteStyleRecord& style : replaced) {
    if (style.hooks && style.hooks->removedFromTable) {
      style.hooks->removedFromTable(document, *document.globals, kReasonReplaced, style);
    }
  }
  document.paragraphTable = saved.paragraphTable;
  document.fontTable = saved.fontTable;
  document.styleRuns = saved.styleRuns;
  document.paragraphRuns = saved.paragraphRuns;
  for (SteTextBlock& block : document.textBlocks) block.flags() |= kBlockRebuildLines;
  // The runs restored are the whole text's: every paragraph is laid out again, also one laid out since the change.
  ste_InvalidateRange(document, 0, document.textLength);
  ste_DeriveInsertionStyle(document);
}

// Gives the paragraph holding the offset the format, unless it has it.
void giveFormat(SteDocument& document, const SteParagraphRecord& format, int64_t offset) {
  if (ste_SameFields(ste_ParagraphFormatAtOffset(document, offset), format)) return;
  int64_t start = 0;
  int64_t end = 0;
  ste_GetParagraphBounds(document, offset, &start, &end);
  const uint16_t index = ste_AddParagraphFormat(document, kReasonApply, nullptr, format);
  SteRunChange change;
  change.document = &document;
  change.paragraphs = true;
  ste_ApplyOverRuns(
      document, document.paragraphRuns, change, [index](SteRunChange&, const SteRun&) { return index; }, start, end);
  ste_FinishRunChange(document, change, true, kDrawNone);
}

// Puts back the bytes a backspace or forward delete removed, each run of them in its own style and format.
void reinsertTyped(SteDocument& document, const SteUndoRecord& record) {
  std::vector<SteTypedByte> bytes = record.typedBytes;
  std::vector<SteSubRefPtr> nested = record.savedSubRefs;
  if (record.undoFirstVerb == kUndoBackspace) {
    std::reverse(bytes.begin(), bytes.end());
    std::reverse(nested.begin(), nested.end());
  }
  size_t nextNested = 0;
  int64_t at = record.undoStart;
  for (size_t i = 0; i < bytes.size();) {
    size_t j = i;
    std::string text;
    while (j < bytes.size() && bytes[j].style == bytes[i].style && bytes[j].paragraph == bytes[i].paragraph) {
      text.push_back(static_cast<char>(bytes[j++].byte));
    }
    ste_PlaceCaret(document, at);
    if (bytes[i].style < record.typedStyles.size()) {
      ste_SetInsertionStyleFrom(document, &record.typedStyles[bytes[i].style], nullptr);
    }
    ste_InsertText(document, text.data(), static_cast<int64_t>(text.size()), at, kInsertRaw, 0, kDrawNone);
    for (size_t k = 0; k < text.size(); ++k) {
      if (text[k] != kSubRefAnchor || nextNested >= nested.size()) continue;
      SteTextBlock& block = ste_FindBlock(document, at + static_cast<int64_t>(k), nullptr, true);
      const int64_t position = at + static_cast<int64_t>(k) - block.start();
      SteDocument* const formats = record.savedSubRefFormats ? record.savedSubRefFormats.get() : &document;
      ste_PlaceSubRef(block, position,
                      ste_CopySubRef(formats, &document, nested[nextNested++], document.currentSubRef));
    }
    if (bytes[i].paragraph < record.typedParagraphs.size()) {
      giveFormat(document, record.typedParagraphs[bytes[i].paragraph], at);
    }
    // The paragraph that a restored break begins again has its own format back.
    for (size_t k = i; k < j; ++k) {
      if (bytes[k].following < record.typedParagraphs.size()) {
        giveFormat(document, record.typedParagraphs[bytes[k].following], at + static_cast<int64_t>(k - i) + 1);
      }
    }
    at += static_cast<int64_t>(text.size());
    i = j;
  }
}

void removeRanges(SteDocument& document, std::vector<SteRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const SteRange& a, const SteRange& b) { return a.start > b.start; });
  for (const SteRange& range : ranges) {
    if (range.empty()) continue;
    ste_DeleteRange(document, &range, kDrawNone);
  }
}

// Removes what a record's ranges hold: the bytes keys took away as they stand, and after them the rest as a deletion
// takes it, a cell at a time.
void removeRecorded(SteDocument& document, const SteUndoRecord& record, const std::vector<SteRange>& ranges) {
  if (record.keyedLength <= 0 || ranges.size() != 1) return removeRanges(document, ranges);
  const int64_t from = ranges[0].start;
  const int64_t keysEnd = std::min(from + record.keyedLength, ranges[0].end);
  removeRanges(document, {{keysEnd, ranges[0].end}});
  int64_t remaining = keysEnd - from;
  while (remaining > 0) {
    int64_t to = from + remaining;
    ste_DeleteInBlock(document, from, to, nullptr, kDrawNone);
    if (to <= from) break;
    remaining -= to - from;
  }
}

void pasteSaved(SteDocument& document, const SteUndoRecord& record, int64_t at) {
  SteDocument& saved = *record.savedDoc;
  ste_PlaceCaret(document, at);
  const std::vector<SteRange> ranges = rangesOfSaved(saved, at, document.textLength, &document);
  const uint64_t flags = saved.stateFlags;
  saved.stateFlags |= kStateCopying;
  if (record.savedPieces.empty()) {
    ste_PasteDocument(document, saved, at, false, kDrawNone, true);
  } else {
    // Each piece goes back between the delimiters that stayed, once those before it are back, with its own
    // paragraphs' formats.
    for (const SteRange& piece : record.savedPieces) {
      const SteDocPtr part = ste_CopyRange(saved, &piece);
      if (part)
        ste_PasteDocument(document, *part, std::min(at + piece.start, document.textLength), false, kDrawNone, true);
    }
  }
  saved.stateFlags = flags;
  ste_SetSelection(document, ranges.front().start, ranges.back().end, 0, 0);
}

void perform(SteDocument& document, SteUndoRecord& record, SteUndoPtr& reverse, bool wantRedo, bool keepFormat) {
  const int16_t first = record.undoFirstVerb;
  if (first == kUndoFormat || first == -kUndoFormat) {
    if (keepFormat || !record.savedDoc) return;
    if (wantRedo) {
      reverse = std::make_unique<SteUndoRecord>();
      reverse->undoVerb = reverse->undoFirstVerb = static_cast<int16_t>(-first);
      reverse->undoGlobals = document.globals;
      reverse->savedDoc = formattingOf(document);
    }
    restoreFormatting(document, *record.savedDoc);
    return;
  }
  if (isShapeVerb(first)) {
    if (wantRedo) {
      reverse = std::make_unique<SteUndoRecord>();
      reverse->undoVerb = reverse->undoFirstVerb = static_cast<int16_t>(-first);
      reverse->undoGlobals = document.globals;
      saveShape(document, first, *reverse);
    }
    restoreShape(document, record);
    return;
  }
  if (wantRedo) {
    // Made as a preparation is, with the document marked: its copy keeps what undo's copies keep.
    const uint64_t copying = document.stateFlags & kStateCopying;
    document.stateFlags |= kStateCopying;
    reverse = reverseOf(document, record);
    document.stateFlags = (document.stateFlags & ~static_cast<uint64_t>(kStateCopying)) | copying;
    reverse->undoVerb = static_cast<int16_t>(-first);
  }
  if (!record.typedBytes.empty()) {
    if (!record.undoSelection.empty()) removeRanges(document, {record.undoSelection});
    reinsertTyped(document, record);
    constexpr int kReasonRestored = 3;
    ste_BroadcastStyles(document, nullptr, kReasonRestored, record.undoStart,
                        static_cast<int64_t>(record.typedBytes.size()), 0, 0, 0, 0);
    if (record.savedDoc) {
      // The selection the first key removed lay after the bytes that the keys after it took away before it.
      pasteSaved(document, record, record.undoStart + static_cast<int64_t>(record.typedBytes.size()));
    } else if (first == kUndoForwardDelete) {
      ste_PlaceCaret(document, record.undoStart);
    }
    restoreCutLinks(document, record);
    return;
  }
  const std::vector<SteRange> removal = removalOf(document, record);
  int64_t at = removal.empty() ? record.undoStart : removal.front().start;
  removeRecorded(document, record, removal);
  at = std::min(at, document.textLength);
  if (record.savedDoc && record.savedDoc->textLength > 0) {
    pasteSaved(document, record, at);
    if (record.undoneSelection)
      ste_SetSelection(document, record.undoneSelection->start, record.undoneSelection->end, 0, 0);
  } else {
    ste_PlaceCaret(document, at);
  }
  restoreCutLinks(document, record);
}

}  // namespace

SteUndoPtr ste_PrepareUndo(SteDocument& document, int16_t verb, SteUndoArgument argument) {
  SteMemGlobals& memory = ste_DocMemGlobals(document);
  const uint64_t copying = document.stateFlags & kStateCopying;
  document.stateFlags |= kStateCopying;
  SteUndoPtr record;
  const int16_t code = ste_WithFrame(memory, [&] { record = prepare(document, verb, argument); });
  document.stateFlags = (document.stateFlags & ~static_cast<uint64_t>(kStateCopying)) | copying;
  if (code != kSteOk) {
    ste_DisposeUndo(std::move(record));
    ste_ReleaseOwnerLocks(memory, document.ownerId);
    return nullptr;
  }
  if (!record) return nullptr;
  if (document.hooks.UndoHook) document.hooks.UndoHook(document, record.get(), nullptr, 0);
  record->undoSubRef = document.currentSubRef;
  return record;
}

SteUndoPtr ste_PerformUndo(SteDocument& document, SteUndoRecord& record, bool wantRedo, int16_t drawMode,
                           bool keepFormat) {
  SteMemGlobals& memory = ste_DocMemGlobals(document);
  const int64_t changeCount = document.changeCount;
  SteUndoPtr reverse;
  const int16_t code = ste_WithFrame(memory, [&] {
    if (record.undoSubRef != document.currentSubRef) document.currentSubRef = record.undoSubRef;
    if (drawMode != kDrawNone && !(document.attributes & (kDocAttr1 | kDocAttr2))) ste_EraseCaret(document, true);
    perform(document, record, reverse, wantRedo, keepFormat);
    // Its opposite is performed in the same text.
    if (reverse) reverse->undoSubRef = record.undoSubRef;
    if (document.hooks.UndoHook) document.hooks.UndoHook(document, &record, nullptr, 1);
    if (drawMode != kDrawNone) {
      ste_RedrawDocument(document, nullptr, -1, nullptr, nullptr, nullptr, ste_EditDrawMode(drawMode), true);
    }
  });
  if (code != kSteOk) {
    ste_ReleaseOwnerLocks(memory, document.ownerId);
    return nullptr;
  }
  document.changeCount = changeCount + (record.undoFirstVerb > 0 ? -1 : 1);
  return reverse;
}

void ste_DisposeUndo(SteUndoPtr record) {
  if (!record || record->typedStyles.empty() || !record->undoGlobals) return;
  // The saved styles hold uses of what they carry (an embedded object); they are told they leave, with the saved
  // document or, for a record of removed bytes alone, an empty one of the same globals standing for it.
  SteDocPtr standIn;
  if (!record->savedDoc) standIn = ste_NewDefaultDocument(*record->undoGlobals);
  SteDocument* const told = record->savedDoc ? record->savedDoc.get() : standIn.get();
  if (!told) return;
  const auto& bytes = record->typedBytes;
  for (size_t i = 0; i < bytes.size();) {
    size_t j = i;
    std::string run;
    while (j < bytes.size() && bytes[j].style == bytes[i].style) run.push_back(static_cast<char>(bytes[j++].byte));
    if (bytes[i].style < record->typedStyles.size()) {
      SteStyleRecord& style = record->typedStyles[bytes[i].style];
      if (style.hooks && style.hooks->broadcast1) {
        style.hooks->broadcast1(*told, kReasonUndoDropped, style, 0, 0, run.data(), static_cast<int64_t>(run.size()));
      }
    }
    i = j;
  }
  for (SteStyleRecord& style : record->typedStyles) {
    if (style.hooks && style.hooks->removedFromTable) {
      style.hooks->removedFromTable(*told, *record->undoGlobals, kReasonUndoDropped, style);
    }
  }
}

int16_t ste_GetUndoVerb(const SteUndoRecord* record) { return record ? record->undoVerb : 0; }
void ste_SetUndoData(SteUndoRecord& record, int64_t value) { record.undoData = value; }
int64_t ste_GetUndoData(const SteUndoRecord* record) { return record ? record->undoData : 0; }

}  // namespace ruvi
