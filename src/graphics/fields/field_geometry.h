// Where things lie in a field's text. Coordinates are pixels from the top left of its box, and each question first
// brings the lines up to date. A text that cannot be laid out, such as an empty one, has no lines.
#pragma once

#include "graphics/fields/field_text.h"
#include "platform/base/geometry.h"

namespace ruvi {

inline constexpr int32_t kAllLines = -1;

// Without an empty last line.
int32_t fld_CountLines(FieldText& text);
// One pixel less than their sum for more than one line; that of a line in the default style when there are none.
int32_t fld_GetLinesHeight(FieldText& text, int32_t firstLine = 0, int32_t count = kAllLines);
// Unscrolled; 0 for a line that does not exist.
int32_t fld_LineTop(FieldText& text, int32_t line);
int32_t fld_CountFullLinesInHeight(FieldText& text, int32_t firstLine, bool forward, int32_t height);
// Also counts a line that partly fits, unless the layout clips those.
int32_t fld_CountLinesInHeight(FieldText& text, int32_t firstLine, bool forward, int32_t height);
// -1 when no line holds it.
int32_t fld_LineOfOffset(FieldText& text, int32_t offset);

struct FieldHit {
  int32_t offset = 0;
  int32_t line = 0;
};

// These take the scroll offset into account. The first finds the character under the point, the others the gap between
// characters that is nearest to it, and nothing for a point above or beside the box.
std::optional<FieldHit> fld_CharAtPoint(FieldText& text, GfxPoint point);
std::optional<FieldHit> fld_NearestOffsetAtPoint(FieldText& text, GfxPoint point);
std::optional<FieldHit> fld_NearestOffsetOnLine(FieldText& text, int32_t line, int32_t x);

// The pen position on the baseline, without the scroll offset and the line's alignment.
std::optional<GfxPoint> fld_PointOfOffset(FieldText& text, int32_t offset);

// Those of the lines between come first, then the first and the last line's. A negative count selects to the end.
std::vector<GfxRect> fld_HighlightRects(FieldText& text, int32_t start, int32_t count, bool fullWidth);
std::optional<GfxRect> fld_CaretRect(FieldText& text, int32_t offset);

struct FieldRange {
  int32_t start = 0;
  int32_t end = 0;

  bool empty() const { return start >= end; }
  bool operator==(const FieldRange&) const = default;
};

// The word around an offset; a separator there is a word by itself. Nothing outside the text.
std::optional<FieldRange> fld_WordBounds(const FieldText& text, int32_t offset);
// Steps back over one white-space or line-end character.
int32_t fld_BackOverLineEnd(const FieldText& text, int32_t offset);

}  // namespace ruvi
