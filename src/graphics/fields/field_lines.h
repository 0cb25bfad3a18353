// Measuring field text and breaking it into lines.
//
// A line depends only on the text from its start onward. An edit therefore drops just the lines that may have seen the
// changed bytes, and the next layout measures from the last line before them until it meets the start of one it kept.
#pragma once

#include "graphics/fields/field_text.h"

namespace ruvi {

// Brings the lines up to date. False, with no lines, for an empty text, a box without width or text without glyphs.
bool fld_Layout(FieldText& text);
void fld_DropLines(FieldText& text);
// After `removed` bytes at the offset were replaced by `inserted` ones.
void fld_AdjustLines(FieldText& text, int32_t offset, int32_t removed, int32_t inserted);

struct RangeMeasure {
  int32_t width = 0;
  int32_t height = 0;
  int32_t baseline = 0;
};

// The offset must lie within the text.
std::optional<RangeMeasure> fld_MeasureRange(const FieldText& text, int32_t offset, int32_t length);
// How many of the bytes, as whole characters, fit into the width.
int32_t fld_FitBytes(const FieldText& text, int32_t start, int32_t length, int32_t width);
std::optional<FieldLine> fld_MeasureLine(const FieldText& text, int32_t start);

// Calls `visit(chars, style)` for each piece of the range that has one style, until it answers false. A character has
// the style of its first byte.
template <class Visit>
bool forEachPiece(const FieldText& text, int32_t start, int32_t end, Visit visit) {
  while (start < end) {
    const StyleRun run = *fld_GetRunAt(text, start);
    int32_t stop = std::min(run.end(), end);
    if (const int32_t split = fld_CharStart(text, stop); split != stop) {
      stop = fld_NextCharOffset(text, split) <= end ? fld_NextCharOffset(text, split) : split;
    }
    if (stop <= start) break;
    if (!visit(fld_GetChars(text, start, stop - start), fld_StyleById(text, run.styleId))) return false;
    start = stop;
  }
  return true;
}

enum class BreakClass : uint8_t { LineStart, NoLineStart, NoLineEnd, Anywhere, Space, LineEnd, Other };
BreakClass fld_BreakClass(char32_t character);
bool fld_IsSpaceOrLineEnd(char32_t character);

struct LineBreak {
  int32_t length = 0;  // up to the last opportunity; 0 when there is none
  int32_t visible = 0;
  bool atLineEnd = false;
};

LineBreak fld_FindLineBreak(const FieldText& text, int32_t lineStart, int32_t limit);

}  // namespace ruvi
