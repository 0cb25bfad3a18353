// Undo records: before an edit the host asks for a record of what the edit will destroy; performing the record
// puts the document back and can give the record for the opposite direction, whose verb is the negated verb.
// A typing record grows while the host keeps passing it back for the next keystroke.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "styledtext/document/document.h"

namespace ruvi {

enum SteUndoVerb : int16_t {
  kUndoReverse = -1,
  kUndoTyping = 1,
  kUndoBackspace = 2,
  kUndoCut = 3,
  kUndoForwardDelete = 4,
  kUndoPaste = 5,
  kUndoFormat = 6,
  kUndoInsertLength = 7,
  kUndoPageShape = 8,
  kUndoVisibleShape = 9,
  kUndoExclusionShape = 10,
  kUndoPageInfo = 11,
  kUndoInsertTwo = 12,
  kUndoInsertAt = 13,
};

// A byte that a backspace or forward delete removed, with the entries of its style and paragraph format; a
// paragraph break also keeps the format of the paragraph it began, which the removal joined to its own.
struct SteTypedByte {
  uint8_t byte = 0;
  uint16_t style = 0;
  uint16_t paragraph = 0;
  uint16_t following = kSteNoIndex;
};

// A link that removing text cut short or took away, as it was before: performing the record gives it back its
// extent, or gives it back whole, in the style entries it showed through, kept by value.
struct SteSavedLink {
  SteLinkList list = SteLinkList::Sources;
  SteLinkRecord link;
  std::array<SteStyleRecord, 4> styles;
};

struct SteUndoRecord {
  int16_t undoVerb = 0;
  int16_t undoFirstVerb = 0;
  SteDocPtr savedDoc;
  // The parts of savedDoc, from its start, that a deletion across a table's cells took away one cell at a time,
  // leaving the cells' delimiters between them; empty when it took the whole of it.
  std::vector<SteRange> savedPieces;
  SteGlobals* undoGlobals = nullptr;
  std::vector<SteTypedByte> typedBytes;
  std::vector<SteStyleRecord> typedStyles;
  std::vector<SteParagraphRecord> typedParagraphs;
  std::vector<SteRange> undoRanges;
  std::optional<SteShape> savedShape;
  std::vector<std::shared_ptr<SteFloatingObject>> savedShapeRefs;
  std::optional<StePageInfo> savedPageInfo;
  std::vector<SteSavedLink> savedLinks;
  std::vector<SteSubRefPtr> savedSubRefs;
  // Holds the styles and paragraph formats that the runs of savedSubRefs name, by value: the document's tables drop
  // and renumber entries as it changes, and the saved nested text is no part of it until it comes back.
  SteDocPtr savedSubRefFormats;
  SteSubRefPtr undoSubRef;
  int64_t undoStart = 0;
  int64_t undoEnd = 0;
  SteRange undoSelection;
  // What performing the record selects in place of the saved text it puts back, and what its reverse selects, when
  // that text is more than the selection was.
  std::optional<SteRange> undoneSelection;
  std::optional<SteRange> redoneSelection;
  int64_t undoData = 0;
  // How many bytes at the start of the text to remove, or of savedDoc, keys took away one by one, each clipped to its
  // cell as it went: they go and come back as they stand, never a cell at a time, since one may be the line end before
  // a table, which a deletion across cells keeps.
  int64_t keyedLength = 0;
};

using SteUndoPtr = std::unique_ptr<SteUndoRecord>;

// What a verb takes: the typing record to continue and the bytes of the keystroke (typing, backspace, delete),
// the range to copy (cut; none for the selection), the document about to be pasted, the length and offset of
// an insertion, or the record to reverse.
struct SteUndoArgument {
  SteUndoPtr typing;
  int64_t typedLength = 1;
  const SteRange* range = nullptr;
  SteDocument* pasted = nullptr;
  int64_t length = 0;
  int64_t offset = -1;
  const SteUndoRecord* reverse = nullptr;
};

SteUndoPtr ste_PrepareUndo(SteDocument& document, int16_t verb, SteUndoArgument argument);
// Draw mode 1 is used as 5. With keep format a format record does nothing.
SteUndoPtr ste_PerformUndo(SteDocument& document, SteUndoRecord& record, bool wantRedo, int16_t drawMode,
                           bool keepFormat);
void ste_DisposeUndo(SteUndoPtr record);
int16_t ste_GetUndoVerb(const SteUndoRecord* record);
void ste_SetUndoData(SteUndoRecord& record, int64_t value);
int64_t ste_GetUndoData(const SteUndoRecord* record);

}  // namespace ruvi
