/*
 * Turns points into text offsets and offsets into boxes by reading the line list that fld_Layout
 * fills. The functions that take a changeable FieldText lay it out before they use its lines; the
 * helpers that take it const read the lines as they are, so they must run after a layout. A point
 * gets the scroll offset added, then finds its line by height and its character by width.
 * Highlights run the other way and take the scroll offset off, and the caret is a highlight of
 * zero length. Word bounds need no lines, only the classes of the characters.
 */
#include "graphics/fields/field_geometry.h"

#include <algorithm>

#include "graphics/fields/field_lines.h"
#include "graphics/fonts/font_record.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

// Zero stands for a failed layout too, so the range checks of the callers then reject any line
// index.
int32_t lineCount(FieldText& text) { return fld_Layout(text) ? static_cast<int32_t>(text.lines.size()) : 0; }

// Wrapping as a running 32-bit sum does. The top of a line comes from the line list, which knows the last one asked.
int32_t sumHeights(const FieldText& text, int32_t first, int32_t end) {
  if (first == 0) return static_cast<int32_t>(static_cast<uint32_t>(text.lines.topOf(end)));
  int32_t sum = 0;
  for (int32_t line = first; line < end; ++line) sum = wrappingAdd(sum, text.lines[line].height);
  return sum;
}

// A range that cannot be measured counts as zero pixels wide.
int32_t widthOf(const FieldText& text, int32_t start, int32_t end) {
  return fld_MeasureRange(text, start, end - start).value_or(RangeMeasure{}).width;
}

// A line that starts where the height ends shows nothing of itself, so only one that starts above it crosses.
int32_t countLines(FieldText& text, int32_t line, bool forward, int32_t height, bool withCrossing) {
  int32_t count = 0;
  int64_t sum = 0;
  for (const int32_t total = lineCount(text); line >= 0 && line < total; line += forward ? 1 : -1, ++count) {
    const int64_t top = sum;
    sum += text.lines[line].height;
    if (sum > height) return count + (withCrossing && top < height);
  }
  // The lines ran out before the height did, or `line` was out of range, which gives 0.
  return count;
}

// `x` must already include the horizontal scroll; the line's own indent is taken off here.
int32_t offsetOnLine(const FieldText& text, const FieldLine& line, int32_t x, bool nearest) {
  if (x <= line.x || line.length == 0) return line.start;
  x = wrappingSub(x, line.x);
  const int32_t last = fld_PrevCharOffset(text, line.end());
  // A point past a line's text stays on that line, before the space at which it wraps or the return that ends it.
  const int32_t usableEnd = txt_CharClass(fld_CharAt(text, last)) & (kCharSpace | kCharLineEnd) ? last : line.end();
  const int32_t offset = std::min(usableEnd, line.start + fld_FitBytes(text, line.start, line.length, x));
  if (!nearest) return offset;
  const int32_t next = fld_NextCharOffset(text, offset);
  // The point goes to the gap after the character only when it lies past the middle: on a
  // character 10 wide, 5 pixels in stays before it and 6 moves behind it.
  return x - widthOf(text, line.start, offset) > widthOf(text, offset, next) / 2 ? std::min(usableEnd, next) : offset;
}

std::optional<FieldHit> fld_OffsetAtPoint(FieldText& text, GfxPoint point, bool nearest) {
  if (!fld_Layout(text)) return std::nullopt;
  int64_t y = int64_t{point.y} + text.scrollTop;
  // The vertical test is made on the scrolled height, but the horizontal one on the box as it is
  // seen, before the scroll is added.
  if (nearest && (y < 0 || point.x < 0 || point.x > text.layout.width)) return std::nullopt;
  if (y < 0) return FieldHit{};
  // A field that is not multi-line answers only for its first line. Any height below the last line
  // counted gives the end of the text.
  const int32_t count = text.layout.multiLine ? lineCount(text) : 1;
  const auto index = static_cast<int32_t>(std::min<size_t>(text.lines.lineAtHeight(y), count));
  const int32_t x = wrappingAdd(point.x, text.scrollLeft);
  if (index < count) return FieldHit{offsetOnLine(text, text.lines[index], x, nearest), index};
  return FieldHit{text.length(), count - 1};
}

// `top` has to come with the vertical scroll already taken off; the horizontal scroll is applied
// here. A full-width box ignores both indent and scroll.
GfxRect boxOfLine(const FieldText& text, int32_t index, int32_t top, bool fullWidth) {
  const FieldLine& line = text.lines[index];
  const GfxRect box = GfxRect{0, 0, line.width, line.height}.offset(wrappingSub(line.x, text.scrollLeft), top);
  return fullWidth ? GfxRect{0, box.top, text.layout.width, box.bottom} : box;
}

uint16_t classAt(const FieldText& text, int32_t offset) { return txt_CharClass(fld_CharAt(text, offset)); }

}  // namespace

int32_t fld_CountLines(FieldText& text) {
  const int32_t count = lineCount(text);
  return count > 0 && text.lines.back().length == 0 ? count - 1 : count;
}

int32_t fld_GetLinesHeight(FieldText& text, int32_t firstLine, int32_t count) {
  const int32_t total = lineCount(text);
  const int32_t first = std::clamp(firstLine, 0, total);
  // Both ends are clamped, so a first line past the end leaves nothing to sum and falls through to
  // the height of the default font.
  const int32_t taken = count < 0 ? total - first : std::min(count, total - first);
  const int32_t height = sumHeights(text, first, first + taken);
  if (height > 0) return count > 1 ? height - 1 : height;
  return text.defaultStyle.font ? font_MeasureText(*text.defaultStyle.font, "X").height : 0;
}

// No lines come before a line ahead of the first.
int32_t fld_LineTop(FieldText& text, int32_t line) {
  return line > 0 && line < lineCount(text) ? sumHeights(text, 0, line) : 0;
}

int32_t fld_CountFullLinesInHeight(FieldText& text, int32_t firstLine, bool forward, int32_t height) {
  return countLines(text, firstLine, forward, height, false);
}

int32_t fld_CountLinesInHeight(FieldText& text, int32_t firstLine, bool forward, int32_t height) {
  return countLines(text, firstLine, forward, height, !text.layout.clipPartial);
}

int32_t fld_LineOfOffset(FieldText& text, int32_t offset) {
  if (!fld_Layout(text) || offset > text.lines.back().end()) return -1;
  const auto after = std::ranges::upper_bound(text.lines, offset, {}, &FieldLine::start);
  return static_cast<int32_t>(after - text.lines.begin()) - 1;
}

std::optional<FieldHit> fld_CharAtPoint(FieldText& text, GfxPoint point) {
  return fld_OffsetAtPoint(text, point, false);
}

std::optional<FieldHit> fld_NearestOffsetAtPoint(FieldText& text, GfxPoint point) {
  return fld_OffsetAtPoint(text, point, true);
}

std::optional<FieldHit> fld_NearestOffsetOnLine(FieldText& text, int32_t line, int32_t x) {
  if (line < 0 || line >= lineCount(text) || x < 0 || x > text.layout.width) return std::nullopt;
  return FieldHit{offsetOnLine(text, text.lines[line], wrappingAdd(x, text.scrollLeft), true), line};
}

std::optional<GfxPoint> fld_PointOfOffset(FieldText& text, int32_t offset) {
  const int32_t index = fld_LineOfOffset(text, offset);
  if (index < 0) return std::nullopt;
  const FieldLine& line = text.lines[index];
  const int32_t top = sumHeights(text, 0, index);
  // Measures at least the line's first character, so that an offset at the line's start still has
  // a baseline to report.
  const int32_t end = std::max(fld_CharStart(text, offset), fld_NextCharOffset(text, line.start));
  const auto measured = fld_MeasureRange(text, line.start, end - line.start);
  return GfxPoint{widthOf(text, line.start, offset), wrappingAdd(top, measured ? measured->baseline : line.baseline)};
}

std::vector<GfxRect> fld_HighlightRects(FieldText& text, int32_t start, int32_t count, bool fullWidth) {
  if (start < 0 || !fld_Layout(text)) return {};
  const int32_t firstIndex = start >= text.length() ? lineCount(text) - 1 : fld_LineOfOffset(text, start);
  if (firstIndex < 0) return {};
  const int32_t top = wrappingSub(sumHeights(text, 0, firstIndex), text.scrollTop);
  // Past the last character there is nothing to cover, so a one-pixel bar stands at the right of
  // the last line.
  if (start >= text.length()) {
    const GfxRect box = boxOfLine(text, firstIndex, top, false);
    return {{box.right, box.top, wrappingAdd(box.right, 1), box.bottom}};
  }

  const int32_t laidOut = std::max(text.lines.back().end(), start);
  // Comparing `count` with what is left, before adding, keeps `start + count` from overflowing.
  const int32_t end = count < 0 || count > laidOut - start ? laidOut : start + count;
  int32_t lastIndex = std::min(fld_LineOfOffset(text, end), fld_CountLines(text) - 1);
  // A selection that ends where a line starts ends with the line before, and marks nothing of the line it reaches.
  if (lastIndex > firstIndex && end == text.lines[lastIndex].start) --lastIndex;
  // The list hands out lines by value, so these references keep copies alive and do not follow
  // later changes to the list.
  const FieldLine& first = text.lines[firstIndex];
  const FieldLine& last = text.lines[lastIndex];

  GfxRect head = boxOfLine(text, firstIndex, top, fullWidth);
  if (start > first.start) head.left = wrappingAdd(first.x - text.scrollLeft, widthOf(text, first.start, start));
  std::vector<GfxRect> rects;
  int32_t bottom = head.bottom;
  for (int32_t index = firstIndex + 1; index < lastIndex; ++index) {
    bottom = rects.emplace_back(boxOfLine(text, index, bottom, fullWidth)).bottom;
  }
  GfxRect tail = boxOfLine(text, lastIndex, firstIndex == lastIndex ? top : bottom, fullWidth);
  // A full-width selection that runs into the white space or return after the drawn text keeps the
  // whole width of the box; otherwise it stops at `end`.
  if (!fullWidth || end <= last.start + last.visible)
    tail.right = wrappingAdd(last.x - text.scrollLeft, widthOf(text, last.start, end));

  // On a single line head and tail are the same row, so their overlap is the selection. An empty
  // selection gives a box of zero width, whose left edge fld_CaretRect uses.
  if (firstIndex == lastIndex) return {{head.left, top, std::max(head.left, std::min(head.right, tail.right)), bottom}};
  rects.insert(rects.end(), {head, tail});
  return rects;
}

std::optional<GfxRect> fld_CaretRect(FieldText& text, int32_t offset) {
  // An empty text has no line to take a height from, so a copy holding one space is measured
  // instead.
  if (text.chars.empty()) {
    const Ref<FieldText> space = fld_CopyText(text);
    fld_InsertText(*space, " ", 0);
    return fld_CaretRect(*space, 0);
  }
  const std::vector<GfxRect> rects = fld_HighlightRects(text, offset, 0, false);
  if (rects.size() != 1) return std::nullopt;
  // Keeps the caret inside the box: at a width of 100, text that ends at 100 has its caret at 99.
  const int32_t left = std::min(rects[0].left, text.layout.width - 1);
  return GfxRect{left, rects[0].top, left + 1, rects[0].bottom};
}

std::optional<FieldRange> fld_WordBounds(const FieldText& text, int32_t offset) {
  constexpr uint16_t kSeparator = kCharPunctuation | kCharSpace | kCharLineEnd | kCharBreaksAnywhere;
  if (offset < 0 || offset > text.length()) return std::nullopt;
  // The loop compares whole character starts with `offset`, so an offset inside a character must
  // first move to its start.
  offset = fld_CharStart(text, offset);
  int32_t start = offset;
  int32_t last = offset;
  bool wordStarts = true;
  uint16_t previous = 0;
  // Walks from the start of the text, remembering where the latest word began. In "ab cd" with
  // offset 3, the space sets `wordStarts`, "c" sets `start` to 3, and the result is 3 to 5.
  for (int32_t at = 0, next = 0; at < text.length(); at = next) {
    next = fld_NextCharOffset(text, at);
    // `previous` is exchanged first in the condition below, so it is updated for each character
    // whatever the other tests give.
    const uint16_t flags = classAt(text, at);
    // A separator that a line may not break before or after joins the letters on its two sides into one word, seen
    // from either side, so that a word is the same whichever of its letters is asked about.
    const bool clings = (std::exchange(previous, flags) & kCharNoLineEnd) ||
                        (flags & (kCharNoLineStart | kCharNoLineEnd)) || (classAt(text, next) & kCharNoLineStart);
    if (flags & kSeparator) {
      if (at == offset && !(flags & (kCharNoLineStart | kCharNoLineEnd))) return FieldRange{at, next};
      if (at > offset && !clings) break;
      if (at < offset && !clings) {
        wordStarts = true;
        continue;
      }
    }
    if (std::exchange(wordStarts, false)) start = at;
    if (at >= offset) last = at;
  }
  // `last` is where the last character starts, so the range ends one character later.
  return FieldRange{start, fld_NextCharOffset(text, last)};
}

// Moves by a whole character, and at most one; offset 0 comes back unchanged.
int32_t fld_BackOverLineEnd(const FieldText& text, int32_t offset) {
  const int32_t previous = fld_PrevCharOffset(text, offset);
  return offset > 0 && fld_IsSpaceOrLineEnd(fld_CharAt(text, previous)) ? previous : offset;
}

}  // namespace ruvi
