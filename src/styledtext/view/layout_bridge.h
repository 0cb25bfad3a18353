// The bridge between the engine's byte offsets and the view that lays the text out: each operation converts
// offsets to the view's character indices, asks the view, and converts the answer back. A document without a
// view gets the defaults noted here.
#pragma once

#include <cstdint>
#include <vector>

#include "styledtext/geometry/shape.h"
#include "styledtext/view/text_view.h"

namespace ruvi {

struct SteDocument;
struct SteFontRecord;
struct SteStyleRecord;
struct SteStyleWalker;

// Offsets and character indices. 0, -1 and the end values pass unchanged; -1 when no block holds the value.
int64_t tmb_ByteToChar(SteDocument& document, int64_t offset);
int64_t tmb_CharToByte(SteDocument& document, int64_t index);
// Tells the view of a change of the blocks; without a view the change is only counted.
void tmb_NotifyParagraphChange(SteDocument& document, int64_t blockIndex, SteParagraphNotice kind);
void tmb_NotifyTextRemoved(SteDocument& document, int64_t offset);
// A process-wide counter from 1: the id of each paragraph run a streamed insertion makes.
int64_t tmb_NextParagraphId();
// Whether the platform has the font named in the record (or its alternate name): the document's view answers when
// there is one, else the platform's own fonts, aliases included.
bool tmb_FontAvailable(SteDocument& document, SteFontRecord& font, bool byAlternate);

// Nothing without a view.
void ste_ViewRedraw(SteDocument& document, int kind, bool flag);
// 0, and the rectangle untouched, without a view.
int64_t ste_ViewCharRect(SteDocument& document, int64_t offset, SteRect& rect, bool flag, int64_t value);
// 0 without a view.
int64_t ste_ViewOffsetAtPoint(SteDocument& document, StePoint point);
// 1 without a view.
int64_t ste_ViewLineOf(SteDocument& document, int64_t offset, bool flag);
void ste_ViewLineRect(SteDocument& document, int64_t line, bool flag, SteRect& rect);
// The room the view lays the line out in (see SteTextView::lineRoom); false, and the rectangle untouched, without one.
bool ste_ViewLineRoom(SteDocument& document, int64_t line, bool flag, SteRect& rect);
// 0 and 0 without a view.
void ste_ViewLineBounds(SteDocument& document, int64_t line, int64_t& first, int64_t& end);
// Both the offset without a view.
void ste_ViewCharBounds(SteDocument& document, int64_t offset, int64_t& start, int64_t& end);
// Whether the view draws the character at the offset right to left; false without a view.
bool ste_ViewDrawnRightToLeft(SteDocument& document, int64_t offset);
// 0 without a view.
int64_t ste_ViewLineFrom(SteDocument& document, int64_t line, int64_t h, bool flag, int direction);
int64_t ste_ViewLineCount(SteDocument& document);
bool ste_ViewLinksVisible(SteDocument& document);
bool ste_ViewActive(SteDocument& document);
// The edges of the cells of the table row at the offset as the view lays them out (the view's rowCellEdges); false
// without a view, inside nested text (which the view lays out within its cell) or where the view lays out no row.
bool ste_ViewRowCellEdges(SteDocument& document, int64_t offset, std::vector<double>& edges);
void ste_ViewRefresh(SteDocument& document);

// The start of the character that holds the offset.
int64_t ste_CharStart(SteDocument& document, int64_t offset);
// Records the block at the vertical scroll position.
void ste_SetTopBlock(SteDocument& document);
// The bytes from the first on that share its case class; the class goes out.
int64_t ste_CaseRunLength(SteStyleWalker& walker, const SteStyleRecord& style, const char* text, int64_t count,
                          uint64_t& firstClass);
// For a capitals or small-capitals style, the document's word buffer filled with the letters to measure and draw;
// null otherwise.
const char* ste_CaseBuffer(SteDocument& document, const SteStyleRecord& style, const char* text, int64_t length);

}  // namespace ruvi
