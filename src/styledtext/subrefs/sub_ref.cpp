/*
 * Manages text nested inside text: it creates, enters, leaves, finds, copies, lays out afresh and
 * disposes of sub-references. Entering swaps a record's content into the document and pushes the
 * replaced content on a stack, and leaving undoes this in reverse order, so enters and leaves must
 * pair up. A nested text is tied to its parent by position: the nth anchor byte in a block belongs
 * to the nth entry of that block's list, so text and list have to change together. Operations on
 * whole contents recurse through the blocks, since nested text can hold anchors of its own.
 */
#include "styledtext/subrefs/sub_ref.h"

#include <algorithm>

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/memory/mem_ref.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/styles/named_styles.h"
#include "styledtext/view/text_view.h"

namespace ruvi {
namespace {

constexpr int64_t kFreshBlockFlags = kBlockNew;

// The document's current content and a record's content change places.
void swapContent(SteDocument& document, SteSubRef& record) {
  std::swap(document.textLength, record.textLength);
  std::swap(document.textBlocks, record.blocks);
  std::swap(document.styleRuns, record.styleRuns);
  std::swap(document.paragraphRuns, record.paragraphRuns);
  std::swap(document.linkSources, record.linkSources);
  std::swap(document.linkTargets, record.linkTargets);
  std::swap(document.ownerId, record.ownerId);
  std::swap(document.insertionStyle, record.insertionStyle);
  // Just the bits in kSubRefAttributes change places; the rest stay with the document. With
  // attributes 0x15 and a record holding 0x02, the document ends with 0x16 and the record with
  // 0x01.
  const uint64_t kept = document.attributes & ~kSubRefAttributes;
  const uint64_t mine = document.attributes & kSubRefAttributes;
  document.attributes = kept | (record.subAttributes & kSubRefAttributes);
  record.subAttributes = mine;
}

// The content of one record moves into another.
void moveContent(SteSubRef& from, SteSubRef& to) {
  // The lists are moved, not copied, so the source record no longer holds the content afterwards.
  to.textLength = from.textLength;
  to.blocks = std::move(from.blocks);
  to.styleRuns = std::move(from.styleRuns);
  to.paragraphRuns = std::move(from.paragraphRuns);
  to.linkSources = std::move(from.linkSources);
  to.linkTargets = std::move(from.linkTargets);
  to.ownerId = from.ownerId;
  to.insertionStyle = from.insertionStyle;
  to.subAttributes = from.subAttributes;
}

// An empty link placed beyond the text closes a link list, which is why loops over links stop one
// short of the size.
SteLinkRecord endLink(int64_t textLength) {
  SteLinkRecord link;
  link.start = link.end = textLength + kSteLinkEndBeyond;
  return link;
}

// Each text block's anchors, the sub-references in its list, in order.
template <class Fn>
void forEachSubRef(SteBlockTable& blocks, Fn&& fn) {
  for (SteTextBlock& block : blocks)
    for (SteSubRefPtr& subRef : block.subRefs)
      if (subRef) fn(subRef);
}

SteBlockTable& topLevelBlocks(SteDocument& document) {
  // The first stack entry was pushed on leaving the top level, so it holds the document's own
  // content while anything is entered.
  if (document.subRefTable.empty()) return document.textBlocks;
  return document.subRefTable.front()->records.front().blocks;
}

}  // namespace

// Sets up one empty block, runs that start at 0 with a closing run, and closed link lists. It
// leaves textLength and insertionStyle alone, so a record being reused needs those reset by its
// caller.
void ste_InitSubRefContent(SteSubRef& record, int64_t ownerId) {
  record.ownerId = ownerId;
  record.cacheEntry = StePositionCacheEntry{};
  // No block starts at -1, so the fresh entry matches none.
  record.cacheEntry.blockStart = -1;
  SteTextBlock block;
  block.lines = ste_InitialLines();
  block.flags() = kFreshBlockFlags;
  record.blocks.assign(1, std::move(block));
  record.styleRuns = {SteRun{0, 0}, SteRun{kSteClosingRunGap, 0}};
  record.paragraphRuns = {SteRun{0, 0}, SteRun{kSteClosingRunGap, 0}};
  record.linkSources = {endLink(0)};
  record.linkTargets = {endLink(0)};
}

SteBlockTable& ste_ContentBlocks(SteDocument& document, const SteSubRefPtr& level) {
  // Also covers the top level when nothing is entered, as both pointers are then null.
  if (level == document.currentSubRef) return document.textBlocks;
  // A level on the entered path keeps its content in the stack entry pushed when the level inside it was entered.
  for (SteSubRefPtr& entry : document.subRefTable)
    if (entry->records.front().savedCurrent == level) return entry->records.front().blocks;
  // Reached for a level that is not on the entered path. With A and then B entered, the stack
  // entries have savedCurrent null and A, so A's blocks are found in the second entry and not in
  // A's own record, whose content was moved out.
  return level ? level->active().blocks : topLevelBlocks(document);
}

SteSubRefPtr ste_NewSubRef(SteMemGlobals& globals) {
  auto subRef = std::make_shared<SteSubRefSet>();
  subRef->records.emplace_back();
  SteSubRef& record = subRef->records.front();
  // Held weakly, so the set does not keep itself alive.
  record.selfRef = subRef;
  record.subAttributes = 1;
  ste_InitSubRefContent(record, ++globals.idCounter);
  return subRef;
}

// Makes the record at index an emptied copy of record 0, with the same owner id and other
// settings. Records created in between by the resize have default values.
void ste_CloneSubRefRecord(SteSubRefSet& set, size_t index) {
  if (set.records.empty()) return;
  if (set.records.size() <= index) set.records.resize(index + 1);
  // Copied after the resize, which may move the records, and before the assignment, which for
  // index 0 overwrites the source.
  SteSubRef copy = set.records.front();
  ste_InitSubRefContent(copy, set.records.front().ownerId);
  copy.textLength = 0;
  copy.insertionStyle = 0;
  copy.activeIndex = 0;
  set.records[index] = std::move(copy);
}

// The sub-reference must not already be entered, because its record has no content of its own
// during that time. A null or disposed one is ignored, and then nothing is pushed for a later
// leave to pop.
void ste_EnterSubRef(SteDocument& document, const SteSubRefPtr& subRef) {
  if (!subRef || subRef->records.empty()) return;
  auto entry = std::make_shared<SteSubRefSet>();
  entry->records.emplace_back();
  SteSubRef& saved = entry->records.front();
  saved.savedCurrent = document.currentSubRef;
  SteSubRef& active = subRef->active();
  // The content moves into the document; what it replaces waits in the stack entry.
  swapContent(document, active);
  // After the swap the record holds the outer content; moving that to the stack entry completes
  // the three-way exchange.
  moveContent(active, saved);
  document.subRefTable.push_back(std::move(entry));
  document.currentSubRef = subRef;
  if (!(subRef->records.front().subFlags & kSubRefNoLevel)) ++document.nestingCount;
}

SteSubRefPtr ste_LeaveSubRef(SteDocument& document) {
  if (document.subRefTable.empty()) return nullptr;
  SteSubRefPtr left = document.currentSubRef;
  SteSubRef& saved = document.subRefTable.back()->records.front();
  // The same record must be active as on entering, so activeIndex may not change in between, or
  // the content would go back into another record.
  SteSubRef& active = left->active();
  // The nested content goes back into its record; the content of the level below returns.
  moveContent(saved, active);
  // The record holds the outer content for a moment, so one swap returns both contents to their
  // places.
  swapContent(document, active);
  document.currentSubRef = saved.savedCurrent;
  document.subRefTable.pop_back();
  // The same flag is tested on entering, so a level that was not counted is not subtracted.
  if (!(left->records.front().subFlags & kSubRefNoLevel) && document.nestingCount > 0) --document.nestingCount;
  return left;
}

// Answers the path from the outermost level inwards, the order needed to enter it again. With
// leave false it reports the path and changes nothing.
SteSubRefPath ste_LeaveAllSubRefs(SteDocument& document, bool leave) {
  SteSubRefPath path;
  // Entry 0 saved the top level, which is no sub-reference. After entering A, B and C the entries
  // hold null, A and B, so the path is A, B and then the current C.
  for (size_t i = 1; i < document.subRefTable.size(); ++i)
    path.push_back(document.subRefTable[i]->records.front().savedCurrent);
  if (document.currentSubRef) path.push_back(document.currentSubRef);
  if (leave)
    while (!document.subRefTable.empty()) ste_LeaveSubRef(document);
  return path;
}

void ste_RestoreSubRefPath(SteDocument& document, const SteSubRefPath& path) {
  while (!document.subRefTable.empty()) ste_LeaveSubRef(document);
  // Entered from the outside in, so that each stack entry saves the level around the one being
  // entered.
  for (const SteSubRefPtr& subRef : path) ste_EnterSubRef(document, subRef);
}

SteSubRefPath ste_SetSubRefPath(SteDocument& document, const SteSubRefPtr& subRef, bool redraw) {
  SteSubRefPath previous = ste_LeaveAllSubRefs(document, true);
  SteSubRefPath chain;
  // Climbs from the target to the top, putting each parent in front. A null target gives an empty
  // chain, which leaves the document at its own text.
  for (SteSubRefPtr at = subRef; at; at = at->records.front().parent.lock()) chain.insert(chain.begin(), at);
  for (const SteSubRefPtr& level : chain) ste_EnterSubRef(document, level);
  document.rememberedSubRef = subRef;
  if (redraw && document.textView) document.textView->requestRedraw(1, false);
  return previous;
}

// Counts the anchors before the position, which is the list index of an anchor standing there.
// With anchors at 1 and 3, position 3 gives 1, the second entry. Positions outside the text are
// clamped.
size_t ste_SubRefIndexAt(const SteTextBlock& block, int64_t position) {
  const auto end = std::clamp<int64_t>(position, 0, static_cast<int64_t>(block.text.size()));
  return static_cast<size_t>(std::count(block.text.begin(), block.text.begin() + end, kSubRefAnchor));
}

size_t ste_SubRefIndexBefore(const SteTextBlock& block, int64_t position) {
  if (block.subRefs.empty() || block.text.empty()) return 0;
  return ste_SubRefIndexAt(block, position);
}

bool ste_HasSubRefAt(const SteTextBlock& block, int64_t position) {
  if (position < 0 || position >= static_cast<int64_t>(block.text.size()) || block.text[position] != kSubRefAnchor)
    return false;
  // The anchor byte alone is not enough: the list may be shorter than the number of anchors, or
  // hold null in this place.
  const size_t index = ste_SubRefIndexAt(block, position);
  return index < block.subRefs.size() && block.subRefs[index] != nullptr;
}

void ste_PlaceSubRef(SteTextBlock& block, int64_t position, SteSubRefPtr subRef) {
  const size_t index = ste_SubRefIndexAt(block, position);
  if (index >= block.subRefs.size()) {
    // A missing entry already reads as no nested text, so the list does not grow for a null.
    if (!subRef) return;
    block.subRefs.resize(index + 1);
  }
  block.subRefs[index] = std::move(subRef);
}

void ste_MakeRoomForAnchors(SteTextBlock& block, int64_t position, std::string_view inserted) {
  const auto added = static_cast<size_t>(std::count(inserted.begin(), inserted.end(), kSubRefAnchor));
  if (added == 0 || block.subRefs.empty()) return;
  // The bytes before the position are the same before and after the insertion, so this count is
  // right although the text has already changed.
  const size_t index = ste_SubRefIndexAt(block, position);
  if (index >= block.subRefs.size()) return;
  // With the list A, B and one anchor inserted between theirs, the index is 1 and the list becomes
  // A, null, B. Without the gap the new anchor would take over B.
  block.subRefs.insert(block.subRefs.begin() + static_cast<ptrdiff_t>(index), added, nullptr);
}

SteSubRefPtr ste_SubRefAt(SteDocument& document, int64_t offset) {
  // The offset counts in the text of the current level, not in that of the whole document.
  if (offset < 0 || offset >= document.textLength) return nullptr;
  SteTextBlock& block = ste_FindBlock(document, offset, nullptr, true);
  const int64_t position = offset - block.start();
  return ste_HasSubRefAt(block, position) ? block.subRefs[ste_SubRefIndexAt(block, position)] : nullptr;
}

// The answer is an offset in the parent's text. It is 0 for null and when no anchor is found, so 0
// alone does not prove that the anchor stands at the start.
int64_t ste_SubRefAnchorOffset(SteDocument& document, const SteSubRefPtr& subRef) {
  if (!subRef) return 0;
  const SteSubRefPtr parent = subRef->records.front().parent.lock();
  // The parent's blocks are in the document when it is the current level, in its record otherwise.
  for (const SteTextBlock& block : ste_ContentBlocks(document, parent)) {
    const auto found = std::find(block.subRefs.begin(), block.subRefs.end(), subRef);
    if (found == block.subRefs.end()) continue;
    // List index 1 means the second anchor, so two anchor bytes have to be counted down before the
    // offset is known.
    auto wanted = static_cast<int64_t>(found - block.subRefs.begin()) + 1;
    for (size_t i = 0; i < block.text.size(); ++i)
      if (block.text[i] == kSubRefAnchor && --wanted == 0) return block.start() + static_cast<int64_t>(i);
  }
  return 0;
}

// The width comes from record 0, whichever record is active, and is never below its minimum: a
// minimum of 40 with bounds 25 wide gives 40.
int64_t ste_SubRefWidth(SteDocument& document, const SteTextBlock& block, size_t index) {
  if (index >= block.subRefs.size() || !block.subRefs[index]) return 0;
  const SteSubRefPtr subRef = block.subRefs[index];
  ste_EnterSubRef(document, subRef);
  ste_LeaveSubRef(document);
  const SteSubRef& record = subRef->records.front();
  return std::max(record.minWidth, record.subBounds.width());
}

void ste_MarkSubRefForLayout(SteDocument& document, SteSubRef& record) {
  for (SteTextBlock& block : record.blocks) block.flags() |= kBlockNew;
  // Cached positions are matched by owner id, so stale ones of this text go while those of other
  // texts stay.
  for (StePositionCacheEntry& entry : document.globals->positionCache)
    if (entry.owner == record.ownerId) ste_DropPositions(entry);
  ste_DropPositions(record.cacheEntry);
  record.subFlags &= ~kSubRefLaidOut;
}

void ste_ClearCurrentLaidOut(SteDocument& document) {
  if (document.currentSubRef) document.currentSubRef->records.front().subFlags &= ~kSubRefLaidOut;
}

void ste_RelayoutSubRefs(SteDocument& document, int64_t from, int64_t to) {
  // The lambda takes itself as a parameter in order to recurse. It marks the alternative records
  // as well as the active one, so a later switch between them finds no old layout.
  const auto mark = [&](auto& self, SteSubRefPtr& subRef) -> void {
    for (SteSubRef& record : subRef->records) {
      ste_MarkSubRefForLayout(document, record);
      forEachSubRef(record.blocks, [&](SteSubRefPtr& nested) { self(self, nested); });
    }
  };
  for (SteTextBlock& block : document.textBlocks) {
    // The range is half open: a block that ends at from or starts at to is not touched.
    if (block.end() <= from || block.start() >= to) continue;
    for (size_t i = 0, k = 0; i < block.text.size() && k < block.subRefs.size(); ++i) {
      if (block.text[i] != kSubRefAnchor) continue;
      const int64_t at = block.start() + static_cast<int64_t>(i);
      if (at >= from && at < to && block.subRefs[k]) mark(mark, block.subRefs[k]);
      // Counts anchors outside the range and empty entries too, or the following anchors would be
      // paired with the wrong nested text. In a block at 100 with anchors at 2 and 6, the range
      // 105 to 110 skips the first and marks entry 1.
      ++k;
    }
  }
}

void ste_DisposeSubRef(SteSubRefPtr& subRef) {
  if (!subRef) return;
  for (SteSubRef& record : subRef->records) ste_DisposeSubRefsOfBlocks(record.blocks);
  // Clearing the shared set empties it for other holders of the pointer too; entering it
  // afterwards does nothing, because it has no records.
  subRef->records.clear();
  subRef.reset();
}

void ste_DisposeSubRefsOfBlocks(SteBlockTable& blocks) {
  for (SteTextBlock& block : blocks) {
    for (SteSubRefPtr& subRef : block.subRefs) ste_DisposeSubRef(subRef);
    block.subRefs.clear();
  }
}

// Must run while the text still holds the bytes to be deleted, since the anchors among them decide
// which entries go.
void ste_DeleteSubRefs(SteTextBlock& block, int64_t position, int64_t length) {
  if (block.subRefs.empty()) return;
  const size_t k = ste_SubRefIndexAt(block, position);
  const int64_t end = std::min<int64_t>(position + length, static_cast<int64_t>(block.text.size()));
  for (int64_t i = std::max<int64_t>(position, 0); i < end && k < block.subRefs.size(); ++i) {
    if (block.text[i] != kSubRefAnchor) continue;
    ste_DisposeSubRef(block.subRefs[k]);
    // The index stays put, as erasing moves the next entry into this place: deleting the second
    // and third anchors erases index 1 twice.
    block.subRefs.erase(block.subRefs.begin() + static_cast<ptrdiff_t>(k));
  }
}

SteSubRefPtr ste_CopySubRef(SteDocument* source, SteDocument* destination, const SteSubRefPtr& subRef,
                            const SteSubRefPtr& parent) {
  if (!subRef) return nullptr;
  // Copies the records, but their blocks still point to the original's nested texts until the call
  // at the end of the loop replaces these. Left shared, disposing of one copy would empty the
  // other.
  auto copy = std::make_shared<SteSubRefSet>(*subRef);
  SteMemGlobals* memory = destination && destination->globals ? destination->globals->memGlobals : nullptr;
  // One new id serves all records of the copy. Without a destination that can supply ids, the
  // original's id is kept.
  const int64_t owner = memory ? ++memory->idCounter : subRef->records.front().ownerId;
  for (SteSubRef& record : copy->records) {
    record.ownerId = owner;
    record.parent = parent;
    record.selfRef = copy;
    record.cacheEntry = StePositionCacheEntry{};
    record.cacheEntry.blockStart = -1;
    if (source && destination && source != destination) {
      // Style indexes mean something only in their own document's table, so a copy into another
      // document has to translate them. The closing run is left out.
      for (size_t i = 0; i + 1 < record.styleRuns.size(); ++i) {
        SteRun& run = record.styleRuns[i];
        if (run.runIndex >= source->styleTable.size()) run.runIndex = 0;
        SteStyleRecord style = source->styleTable[run.runIndex];
        style.fontIndex = static_cast<int16_t>(ste_FindOrAddFont(*destination, ste_FontOfStyle(*source, style)));
        // The tag is a style id in the source. It is changed to the id of the matching definition
        // in the destination, which is added if there is none yet.
        if (const int64_t tag = style.attributes[kAttrTag]) {
          if (SteStyleRecord* tagged = ste_FindStyleById(*source, tag, nullptr)) {
            int64_t id = ste_FindStyleDefinition(*destination, tagged);
            if (id == 0) id = ste_AddStyleDefinition(*destination, *tagged, &ste_FontOfStyle(*source, *tagged));
            style.attributes[kAttrTag] = static_cast<int16_t>(id);
          }
        }
        run.runIndex = ste_FindOrAddStyle(*destination, source, kReasonApply, style);
        ste_AdjustStyleUse(*destination, run.runIndex, 1);
      }
      // Its paragraph formats go over as its styles do: an index into the source's table names another format, or
      // none, in the destination's, and a nested table's rows would lose their cells.
      for (size_t i = 0; i + 1 < record.paragraphRuns.size(); ++i) {
        SteRun& run = record.paragraphRuns[i];
        if (run.runIndex >= source->paragraphTable.size()) run.runIndex = 0;
        const SteParagraphRecord format = source->paragraphTable[run.runIndex];
        run.runIndex = ste_AddParagraphFormat(*destination, kReasonApply, source, format);
        ++destination->paragraphTable[run.runIndex].useCount;
      }
    }
    // Passing the copy as parent links the deeper levels to it and not to the original.
    ste_CopySubRefsOfBlocks(source, destination, record.blocks, copy);
  }
  return copy;
}

void ste_CopySubRefsOfBlocks(SteDocument* source, SteDocument* destination, SteBlockTable& blocks,
                             const SteSubRefPtr& parent) {
  for (SteTextBlock& block : blocks)
    for (SteSubRefPtr& subRef : block.subRefs) subRef = ste_CopySubRef(source, destination, subRef, parent);
}

void ste_CopySubRefsOfRange(SteDocument& source, SteDocument& destination, int64_t sourceStart, int64_t sourceEnd,
                            int64_t destinationOffset) {
  // The text must already be in the destination. Offsets pair up one to one: from source 10 to
  // destination 50, the anchor at 53 takes its nested text from 13.
  const int64_t length = std::min(sourceEnd - sourceStart, destination.textLength - destinationOffset);
  for (int64_t i = 0; i < length; ++i) {
    const int64_t at = destinationOffset + i;
    SteTextBlock& block = ste_FindBlock(destination, at, nullptr, true);
    const int64_t position = at - block.start();
    if (position < 0 || position >= static_cast<int64_t>(block.text.size()) || block.text[position] != kSubRefAnchor)
      continue;
    // The insertion of the text made each anchor its place in the list.
    if (const SteSubRefPtr original = ste_SubRefAt(source, sourceStart + i))
      ste_PlaceSubRef(block, position, ste_CopySubRef(&source, &destination, original, destination.currentSubRef));
  }
}

// Nested text "a", tab, "b", return, "c", return comes out as "a b", a line break and "c".
std::string ste_SubRefLines(SteDocument& document, const SteSubRefPtr& subRef) {
  std::string lines;
  if (!subRef) return lines;
  ste_EnterSubRef(document, subRef);
  const int64_t length = document.textLength;
  // The recursive call below swaps textBlocks out and back while this loop runs, so the loop
  // relies on the blocks keeping their addresses through those moves.
  for (SteTextBlock& block : document.textBlocks) {
    for (size_t i = 0; i < block.text.size(); ++i) {
      const char byte = block.text[i];
      const int64_t at = block.start() + static_cast<int64_t>(i);
      // An anchor without nested text falls through to the last branch and is added as a plain
      // byte.
      if (byte == kSubRefAnchor && ste_HasSubRefAt(block, static_cast<int64_t>(i))) {
        lines += ste_SubRefLines(document, block.subRefs[ste_SubRefIndexAt(block, static_cast<int64_t>(i))]);
      } else if (byte == '\t') {
        lines += ' ';
      } else if (byte == '\r') {
        // A return at the very end of the text adds nothing, so the result does not end in an
        // empty line.
        if (at + 1 < length) lines += '\n';
      } else {
        lines += byte;
      }
    }
  }
  ste_LeaveSubRef(document);
  return lines;
}

// Follows the removal of one table entry through the nested texts: with entry 4 removed, index 7
// becomes 6 and 3 stays. The paragraphs flag says which table lost the entry.
void ste_RenumberSubRefRuns(SteDocument& document, uint16_t removed, size_t newCount, bool paragraphs) {
  const auto renumberContent = [&](SteSubRef& record) {
    if (paragraphs) {
      ste_RenumberRuns(record.paragraphRuns, removed, newCount);
      return;
    }
    if (record.insertionStyle > removed) --record.insertionStyle;
    ste_RenumberRuns(record.styleRuns, removed, newCount);
    // The nested text's links show through entries of the same table.
    for (auto* links : {&record.linkSources, &record.linkTargets}) {
      for (size_t i = 0; i + 1 < links->size(); ++i) {
        for (uint16_t* style : (*links)[i].styles()) {
          if (*style > removed) --*style;
        }
      }
    }
  };
  const auto renumber = [&](auto& self, SteBlockTable& blocks) -> void {
    // Alternative records are renumbered as well as the active one, since their runs index the
    // same tables.
    forEachSubRef(blocks, [&](SteSubRefPtr& subRef) {
      for (SteSubRef& record : subRef->records) {
        renumberContent(record);
        self(self, record.blocks);
      }
    });
  };
  // The current level's own runs are the caller's; the sub-references anchored in it are found from its blocks.
  renumber(renumber, document.textBlocks);
  // Every level entered on the way waits in the context stack, its runs and anchors with it.
  for (SteSubRefPtr& entry : document.subRefTable) {
    SteSubRef& saved = entry->records.front();
    // An entered record's own lists were moved out, so its content is met here or in the document
    // and is not renumbered twice.
    renumberContent(saved);
    renumber(renumber, saved.blocks);
  }
}

}  // namespace ruvi
