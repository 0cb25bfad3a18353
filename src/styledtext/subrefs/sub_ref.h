// Nested text: a sub-reference is a small document of its own (blocks, runs, hyperlinks and a rectangle) anchored
// in its parent's text at one byte of value 7. To work on it the engine enters it: its content is swapped into
// the document record, so every ordinary operation then acts on the nested text, until it is left again.
// Entering and leaving nest; each entry of the document's context stack keeps the content it replaced.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "styledtext/blocks/block_list.h"
#include "styledtext/engine/globals.h"
#include "styledtext/geometry/shape.h"
#include "styledtext/links/link_record.h"
#include "styledtext/runs/run_list.h"

namespace ruvi {

struct SteDocument;
struct SteMemGlobals;

enum SteSubRefFlag : int64_t {
  kSubRefNoLevel = 0x400000,  // entering does not count as a nesting level
  kSubRefLaidOut = 0x20000000,
  kSubRefFromFile = 0x40000000,
};

// The document attribute bits that belong to the nested text.
inline constexpr uint64_t kSubRefAttributes = 0x100400B;

struct SteSubRef {
  int64_t textLength = 0;
  SteBlockTable blocks;
  SteRunList styleRuns;
  SteRunList paragraphRuns;
  std::vector<SteLinkRecord> linkSources;
  std::vector<SteLinkRecord> linkTargets;
  int64_t ownerId = 0;
  uint16_t insertionStyle = 0;
  uint64_t subAttributes = 1;
  SteSubRefPtr savedCurrent;  // in a context-stack entry: the sub-reference current before it
  StePositionCacheEntry cacheEntry;
  std::weak_ptr<SteSubRefSet> selfRef;
  SteRect subBounds;  // its width is the anchor's width
  int64_t subValue1 = 0;
  int64_t minWidth = 0;
  int64_t subValue2 = 0;
  int64_t subFlags = 0;
  std::array<int16_t, 6> subWords{};
  int16_t subWord7 = 0;
  int16_t subWord8 = 0;
  int64_t subValue3 = 0;
  int64_t subValue4 = 0;
  int64_t docValue = 0;
  int64_t subValue5 = 0;
  std::weak_ptr<SteSubRefSet> parent;  // empty when anchored in the document's own text
  int16_t subWord9 = 0;
  int64_t subValue6 = 0;
  std::array<uint8_t, 8> subBytes{};
  int16_t subWord10 = 0;
  int16_t subWord11 = 0;
  int64_t subValue7 = 0;
  int64_t activeIndex = 0;  // read from record 0
};

// A sub-reference: one or more alternative contents, one of them active.
struct SteSubRefSet {
  std::vector<SteSubRef> records;

  SteSubRef& active() {
    const auto index = static_cast<size_t>(records.front().activeIndex);
    return records[index < records.size() ? index : 0];
  }
};

// The entered sub-references from the outermost to the current one.
using SteSubRefPath = std::vector<SteSubRefPtr>;

SteSubRefPtr ste_NewSubRef(SteMemGlobals& globals);
void ste_InitSubRefContent(SteSubRef& record, int64_t ownerId);
void ste_CloneSubRefRecord(SteSubRefSet& set, size_t index);
void ste_EnterSubRef(SteDocument& document, const SteSubRefPtr& subRef);
SteSubRefPtr ste_LeaveSubRef(SteDocument& document);
SteSubRefPath ste_LeaveAllSubRefs(SteDocument& document, bool leave);
void ste_RestoreSubRefPath(SteDocument& document, const SteSubRefPath& path);
SteSubRefPath ste_SetSubRefPath(SteDocument& document, const SteSubRefPtr& subRef, bool redraw);
size_t ste_SubRefIndexAt(const SteTextBlock& block, int64_t position);
size_t ste_SubRefIndexBefore(const SteTextBlock& block, int64_t position);
bool ste_HasSubRefAt(const SteTextBlock& block, int64_t position);
// Gives the anchor at `position` of the block its nested text, the list growing to reach the anchor's place.
void ste_PlaceSubRef(SteTextBlock& block, int64_t position, SteSubRefPtr subRef);
// After bytes holding anchors went into the block at `position`: the anchors after them keep their nested text.
void ste_MakeRoomForAnchors(SteTextBlock& block, int64_t position, std::string_view inserted);
SteSubRefPtr ste_SubRefAt(SteDocument& document, int64_t offset);
// The blocks of a level of text (null: the document's own), wherever its content is while others are entered.
SteBlockTable& ste_ContentBlocks(SteDocument& document, const SteSubRefPtr& level);
int64_t ste_SubRefAnchorOffset(SteDocument& document, const SteSubRefPtr& subRef);
int64_t ste_SubRefWidth(SteDocument& document, const SteTextBlock& block, size_t index);
void ste_MarkSubRefForLayout(SteDocument& document, SteSubRef& record);
void ste_ClearCurrentLaidOut(SteDocument& document);
void ste_RelayoutSubRefs(SteDocument& document, int64_t from, int64_t to);
void ste_DisposeSubRef(SteSubRefPtr& subRef);
void ste_DisposeSubRefsOfBlocks(SteBlockTable& blocks);
void ste_DeleteSubRefs(SteTextBlock& block, int64_t position, int64_t length);
// A copy with its own owner id, parented to `parent`; with both documents its styles move into the destination.
SteSubRefPtr ste_CopySubRef(SteDocument* source, SteDocument* destination, const SteSubRefPtr& subRef,
                            const SteSubRefPtr& parent);
void ste_CopySubRefsOfBlocks(SteDocument* source, SteDocument* destination, SteBlockTable& blocks,
                             const SteSubRefPtr& parent);
void ste_CopySubRefsOfRange(SteDocument& source, SteDocument& destination, int64_t sourceStart, int64_t sourceEnd,
                            int64_t destinationOffset);
// The nested text as plain text, for a reader that knows no tables in tables: each row a line (the last one's end
// left out), its cells a blank apart, text nested in it in its place.
std::string ste_SubRefLines(SteDocument& document, const SteSubRefPtr& subRef);
void ste_RenumberSubRefRuns(SteDocument& document, uint16_t removed, size_t newCount, bool paragraphs);

}  // namespace ruvi
