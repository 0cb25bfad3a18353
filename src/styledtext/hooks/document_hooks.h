// The engine's default document hooks that carry behaviour (caret, idle redraw, font normalising, paragraph
// bounds, page drawing, decorations) and the border and frame drawing. Drawing here produces geometry: segments
// appended to a document's line list; the view draws text, caret and selection itself from the engine's state.
#pragma once

#include <cstdint>

#include "styledtext/geometry/shape.h"

namespace ruvi {

struct SteColor;
struct SteDocument;
struct SteFontRecord;
struct SteGlobals;
struct SteRange;
struct SteSelectionPoint;
struct SteStyleWalker;

// Verbs of DrawCaretHook.
enum SteCaretVerb : int {
  kCaretToggle = 1,
  kCaretShow = 3,
  kCaretHide = 4,
  kCaretHideQuiet = 5,
  kCaretDraw = 6,
  kCaretDrawIfShown = 7,
  kCaretRedraw = 8,
  kCaretMeasure = 9,
};

void ste_DrawCaret(SteDocument& document, SteSelectionPoint* point, int verb);
void ste_IdleRedraw(SteDocument& document, int verb);
void ste_NormalizeFontRecord(SteDocument& document, SteFontRecord& font);
int ste_ParagraphBounds(SteDocument& document, SteRange* range);
void ste_DrawPage(SteDocument& document, const SteRect& rect, int verb);
void ste_DrawPageFrames(SteDocument& document, int verb);
uint64_t ste_DrawDecorations(SteDocument& document, SteStyleWalker& walker, const char* text, int64_t offset,
                             int64_t length);
void ste_DrawBorder(SteDocument* target, uint32_t borderFlags, int64_t pattern, const SteColor& color, SteRect rect,
                    bool outside, bool inside);
void ste_DrawBorderSide(SteDocument* target, StePoint from, StePoint to, uint32_t borderFlags, uint8_t sideByte,
                        int64_t pattern, const SteColor& color, int side);
void ste_DrawFrame(SteDocument& document, StePoint from, StePoint to, int64_t thickness);
void ste_RefreshDrawView(SteDocument& document);
// The visible area as a clipping rectangle; empty when nothing is clipped.
SteRect ste_VisibleClip(SteDocument& document, bool flag, const SteShape* shape);
// Prepares the offscreen buffer for a rectangle and hands the pass to OffscreenDrawHook; false when the buffer could
// not be had (the state is then -1 and the page is drawn directly).
bool ste_OffscreenPass(SteDocument& document, const SteRect& rect, SteRect& bounds, StePoint& origin, int verb);
// Opens and closes an error frame.
SteDocument& ste_ProbeErrorFrame(SteDocument& document);
int64_t ste_RoundFixed(int64_t value);
void ste_DefaultResolution(SteDocument& document, uint32_t& resolution);

}  // namespace ruvi
