// The selection of a document: a caret or one or more ranges, set from offsets or built from pointer input (a
// press, drags and a release), with clicks that select words, lines, paragraphs or runs, extend a range or add
// one; and the operations that join offsets with the screen (hit testing, caret commands, view areas).
#pragma once

#include <cstdint>
#include <vector>

#include "styledtext/geometry/shape.h"
#include "styledtext/runs/run.h"
#include "styledtext/selection/selection_point.h"

namespace ruvi {

struct SteDocument;
struct SteGlobals;
struct SteLinkRecord;

enum StePointerPhase : int16_t { kPointerPress = 0, kPointerDrag = 1, kPointerRelease = 2 };

// Document state and attribute bits of selection.
inline constexpr uint64_t kStateNoAutoScrollH = 0x80000;
inline constexpr uint64_t kStateNoAutoScrollV = 0x100000;
inline constexpr uint64_t kDocWordsWithoutBlanks = 0x1000;
inline constexpr uint64_t kDocClickTaken = 0x80000000;

// Caret commands; kCaretExtend extends the selection instead of moving the caret.
enum SteCaretCommand : uint16_t {
  kCaretDocumentStart = 0,
  kCaretDocumentEnd = 1,
  kCaretLineStart = 2,
  kCaretLineEnd = 3,
  kCaretNextWord = 4,
  kCaretWordStart = 5,
  kCaretExtend = 0x8000,
};

void ste_SetSelection(SteDocument& document, int64_t start, int64_t end, uint16_t modifiers, int16_t draw);
void ste_GetSelection(const SteDocument& document, int64_t* start, int64_t* end);
void ste_SelectAll(SteDocument& document, int16_t draw);
int64_t ste_TrackPointer(SteDocument& document, StePoint point, int16_t phase, uint16_t modifiers, void* data,
                         bool autoScroll);
void ste_TrackSelection(SteDocument& document, SteSelectionPoint point, uint16_t modifiers, bool extend);
int64_t ste_ClickRun(SteDocument& document, SteSelectionPoint& point, void* data, uint16_t modifiers, int16_t phase);
// The link under the pointer, for a caret; the one that holds the start of a range.
const SteLinkRecord* ste_ClickHyperlink(SteDocument& document, int16_t phase, uint16_t modifiers,
                                        std::vector<SteLinkRecord>& links, StePoint pointer);
// The number of points to remove (0 none), with the index of the first.
int ste_RemoveEmptyRange(SteDocument& document, size_t& index);
void ste_SwapPoints(SteSelectionPoint& first, SteSelectionPoint& second);
StePoint ste_PointToDocument(const SteDocument& document, StePoint point, const StePoint* added);
bool ste_GetCaretRect(SteDocument& document, int64_t offset, SteRect& rect);
// The edge of the character at `offset` nearer to `pointer`, where the view answered the character under it.
int64_t ste_NearerEdge(SteDocument& document, int64_t offset, StePoint pointer);
// A caret at the right end of a line that ends without a break has the offset at which the next line starts; it
// stands on its own line, after that line's last character. The offset whose line a caret stands on, and whether a
// point over `pointer` at `offset` stands so.
bool ste_CaretAtLineEnd(const SteDocument& document);
int64_t ste_CaretLineOffset(SteDocument& document);
bool ste_StandsAtLineEnd(SteDocument& document, int64_t offset, StePoint pointer);
void ste_MarkCaretAtLineEnd(SteDocument& document);
// A caret just after typed text stays with it: where the line wrapped right after the last character typed, as
// before a table too wide to share its line, the caret stands at that line's end.
void ste_KeepCaretWithTyping(SteDocument& document);
bool ste_GetSelectionBounds(SteDocument& document, const SteRange* range, bool unscroll, bool scale, SteRect& rect);

int64_t ste_OffsetAtPoint(SteDocument& document, StePoint point, const StePoint* origin);
void ste_CaretCommand(SteDocument& document, uint16_t command, int16_t drawMode);
// One pair a list entry, offsets base + start and base + end; no list leaves the selection as it is.
void ste_SetSelectionRanges(SteDocument& document, const std::vector<SteRange>* ranges, int64_t base, int16_t drawMode);
// Clips a range to be drawn to the selected part; true when it is highlighted.
bool ste_SelectionHighlight(SteDocument& document, SteRange& range);
int64_t ste_PointPosition(SteDocument& document, const SteSelectionPoint& point);
SteSelectionPoint* ste_LastSelectionPair(SteDocument& document);
SteRange ste_ExtendToUnit(SteDocument& document, uint16_t mode, int64_t offset, bool wordMode);
void ste_GetViewRects(const SteDocument& document, SteRect* page, SteRect* visible);
void ste_SetViewRects(SteDocument& document, const SteRect* page, const SteRect* visible);
void ste_SyncLayoutOrigin(SteDocument& document);
void ste_BroadcastStyles(SteDocument& document, void* data, int reason, int64_t start, int64_t length, int kind,
                         int64_t first, int64_t second, int64_t third);
void ste_NotifyTables(SteDocument& document, SteGlobals& globals, int reason);
void ste_CallPageHook(SteDocument& document, int64_t pageIndex, const StePoint* offset, int verb);
void ste_ChangeResolution(SteDocument& document, int64_t oldResolution, int64_t newResolution, bool includePage);
// The default pointer hooks: the view's hit test for a point of the document, and scrolling by units while the
// pointer is outside the visible area.
void ste_DefaultPointToLine(SteDocument& document, StePoint point, bool edge, SteSelectionPoint& result);
void ste_DefaultAutoScroll(SteDocument& document, int h, int v, StePoint& point, int16_t drawMode);
// A rectangle index of the (possibly repeating) page area: the index within the shape and the repeat offset.
size_t ste_RepeatIndex(const SteDocument& document, size_t index, StePoint* offset);

}  // namespace ruvi
