// Scrolling a document's visible area over its content: the maximum position, scrolling by units, by a distance,
// to a position and to an offset (with margins and centring), clamping after the content shrank, and the redraw
// after a scroll.
#pragma once

#include <cstdint>

#include "styledtext/geometry/shape.h"

namespace ruvi {

struct SteDocument;

// Unit codes: +1/-1 a step toward the start/end, +2/-2 a page, 3 the start, 4 the end.
enum SteScrollUnit : int16_t { kScrollStep = 1, kScrollPage = 2, kScrollStart = 3, kScrollEnd = 4 };

inline constexpr uint64_t kDocKeepDrawnScroll = 0x10;
inline constexpr uint64_t kStateRedrawingScroll = 0x800000;

// True when a requested value differs from what was last reported.
bool ste_GetScrollRange(SteDocument& document, int64_t* h, int64_t* v, int64_t* maxH, int64_t* maxV);
void ste_GetScrollInfo(SteDocument& document, int64_t* maxH, int64_t* maxV, int64_t* unitH, int64_t* unitV,
                       int64_t* maxH2, int64_t* maxV2);
void ste_GetScrollMax(SteDocument& document, int64_t* maxH, int64_t* maxV);
SteRect ste_GetContentBounds(SteDocument& document);
void ste_ScrollByUnits(SteDocument& document, int16_t horizontal, int16_t vertical, int16_t drawMode);
// Positive distances move toward the start; they come back as moved.
void ste_ScrollBy(SteDocument& document, int64_t* h, int64_t* v, bool noRoundH, bool noRoundV, bool notify,
                  int16_t drawMode, bool hasRange);
void ste_ScrollToPosition(SteDocument& document, int64_t h, int64_t v, int16_t drawMode);
void ste_ScrollDistance(SteDocument& document, int64_t h, int64_t v, int16_t drawMode);
bool ste_ClampScroll(SteDocument& document, int16_t drawMode, bool extent);
bool ste_ScrollToOffset(SteDocument& document, int64_t offset, int64_t marginH, int64_t marginV, int16_t drawMode,
                        bool centre);
void ste_ScrollRedraw(SteDocument& document, bool notify, int16_t drawMode, bool hasRange);

}  // namespace ruvi
