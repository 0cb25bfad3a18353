#include "graphics/fields/field_lines.h"

#include <algorithm>

#include "graphics/fonts/font_record.h"
#include "platform/base/geometry.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr char kLineEnd = '\r';
constexpr int64_t kScannedBytesPerPixel = 4;
constexpr int32_t kLongestCharacter = 4;
// An empty line has room for a caret.
constexpr int32_t kEmptyLineWidth = 1;
// The ideographic comma, the first of the marks that may not begin a line in the eastern scripts.
constexpr char32_t kFirstEasternMark = 0x3001;

struct ClassRow {
  uint16_t flag;
  BreakClass breakClass;
};
constexpr ClassRow kClasses[] = {
    {kCharNoLineStart, BreakClass::NoLineStart}, {kCharNoLineEnd, BreakClass::NoLineEnd},
    {kCharBreaksAnywhere, BreakClass::Anywhere}, {kCharSpace, BreakClass::Space},
    {kCharLineEnd, BreakClass::LineEnd},
};

bool mayBreakBetween(BreakClass previous, BreakClass next) {
  using enum BreakClass;
  switch (previous) {
    case NoLineStart:
    case Anywhere:
    case Space: return next != NoLineStart;
    // A mark that may not begin a line stays with the letter before it ("25°C", "don’t", "か。").
    case Other: return next != NoLineEnd && next != Other && next != NoLineStart;
    default: return next == Space;
  }
}

int64_t scanLimit(const FieldText& text) { return kScannedBytesPerPixel * text.layout.width; }

bool endsParagraph(const FieldText& text, const FieldLine& line) {
  return line.length > 0 && text.chars[line.end() - 1] == kLineEnd;
}

// Up to the paragraph's end, or as much of it as could ever fit.
int32_t scanParagraph(const FieldText& text, int32_t start) {
  const auto last = static_cast<int32_t>(std::min<int64_t>(start + scanLimit(text), text.length() - 1));
  const int32_t end = std::max(fld_NextCharOffset(text, fld_CharStart(text, last)), start + 1);
  const size_t lineEnd = fld_GetChars(text, start, end - start).find(kLineEnd);
  return lineEnd == std::string_view::npos ? end - start : static_cast<int32_t>(lineEnd) + 1;
}

int32_t skipSpace(const FieldText& text, int32_t offset) {
  while (offset < text.length() && (txt_CharClass(fld_CharAt(text, offset)) & kCharSpace)) {
    offset = fld_NextCharOffset(text, offset);
  }
  return offset;
}

// Shortens a line that is too wide.
void breakLine(const FieldText& text, FieldLine& line) {
  const FieldLayout& layout = text.layout;
  const int32_t fit = std::max(fld_FitBytes(text, line.start, line.length, layout.width),
                               fld_NextCharOffset(text, line.start) - line.start);
  int32_t consumed = line.visible = fit;
  if (layout.wordBreak) {
    const LineBreak found = fld_FindLineBreak(text, line.start, fit + 1);
    if (found.length > 0) {
      line.visible = found.visible;
      consumed = found.length;
    }
    if (!found.atLineEnd) consumed = skipSpace(text, line.start + consumed) - line.start;
  }
  if (layout.wrap) line.length = consumed;
}

int32_t alignedX(const FieldLayout& layout, int32_t width) {
  if (layout.alignment == FieldAlignment::Left) return 0;
  return layout.alignment == FieldAlignment::Right ? layout.width - width : (layout.width - width) / 2;
}

}  // namespace

BreakClass fld_BreakClass(char32_t character) {
  const uint16_t flags = txt_CharClass(character);
  for (const ClassRow& row : kClasses) {
    if (flags & row.flag) return row.breakClass;
  }
  return BreakClass::Other;
}

bool fld_IsSpaceOrLineEnd(char32_t character) { return txt_CharClass(character) & (kCharSpace | kCharLineEnd); }

std::optional<RangeMeasure> fld_MeasureRange(const FieldText& text, int32_t offset, int32_t length) {
  if (offset < 0 || offset >= text.length()) return std::nullopt;
  RangeMeasure range;
  // The baseline lies below the tallest ascent, and the line reaches down by the deepest descent and leading.
  int32_t below = 0;
  const auto addPiece = [&](std::string_view chars, const TextStyle& style) {
    const TextMeasure piece = style.font ? font_MeasureText(*style.font, chars) : TextMeasure{};
    range.width = static_cast<int32_t>(std::min<int64_t>(int64_t{range.width} + piece.width.value_or(0), INT32_MAX));
    range.baseline = std::max(range.baseline, piece.ascent);
    below = std::max(below, piece.height - piece.ascent);
    return piece.width.has_value();
  };
  if (!forEachPiece(text, offset, offset + std::min(length, text.length() - offset), addPiece)) return std::nullopt;
  range.height = text.layout.fixedLineHeight > 0 ? text.layout.fixedLineHeight : range.baseline + below;
  return range;
}

int32_t fld_FitBytes(const FieldText& text, int32_t start, int32_t length, int32_t width) {
  length = std::min(length, text.length() - start);
  if (length <= 0 || width <= 0) return std::min(length, 0);
  const auto widthTo = [&](int32_t end) {
    return fld_MeasureRange(text, start, end - start).value_or(RangeMeasure{.width = INT32_MAX}).width;
  };

  // No more than four bytes are taken to fit into three pixels.
  const int32_t guess = fld_CharStart(text, start + static_cast<int32_t>(std::min<int64_t>(width * 4LL / 3, length)));
  int32_t wide = std::min(fld_NextCharOffset(text, guess), start + length);
  int64_t wideWidth = widthTo(wide);
  if (wideWidth <= width) return std::max(guess - start, 0);

  int32_t fits = start;
  int64_t fitsWidth = 0;
  while (fld_NextCharOffset(text, fits) < wide) {
    const auto step = static_cast<int32_t>((wide - fits) * (width - fitsWidth) / (wideWidth - fitsWidth));
    const int32_t next = std::max(fld_CharStart(text, fits + step), fld_NextCharOffset(text, fits));
    const int32_t nextWidth = widthTo(next);
    (nextWidth > width ? wide : fits) = next;
    (nextWidth > width ? wideWidth : fitsWidth) = nextWidth;
  }
  return fits - start;
}

LineBreak fld_FindLineBreak(const FieldText& text, int32_t lineStart, int32_t limit) {
  LineBreak found;
  BreakClass previous = BreakClass::LineStart;
  // A closing mark of the western scripts between two letters is part of their word, as in "don’t" or "25°C", where
  // after one of the eastern scripts' marks a line may begin.
  bool withinWord = false;
  int32_t inkEnd = lineStart;
  const int32_t end = lineStart + std::min(limit, text.length() - lineStart);
  for (int32_t at = lineStart; at < end;) {
    const char32_t character = fld_CharAt(text, at);
    const BreakClass current = fld_BreakClass(character);
    const int32_t next = fld_NextCharOffset(text, at);
    if (current == BreakClass::LineEnd) return {next - lineStart, inkEnd - lineStart, true};
    const bool joined = withinWord && current == BreakClass::Other;
    if (!joined && mayBreakBetween(previous, current)) found = {at - lineStart, inkEnd - lineStart};
    if (current != BreakClass::Space) inkEnd = next;
    withinWord = previous == BreakClass::Other && current == BreakClass::NoLineStart && character < kFirstEasternMark;
    previous = current;
    at = next;
  }
  return found;
}

std::optional<FieldLine> fld_MeasureLine(const FieldText& text, int32_t start) {
  const FieldLayout& layout = text.layout;
  FieldLine line{.start = start, .length = scanParagraph(text, start)};
  line.visible = line.length - (endsParagraph(text, line) ? 1 : 0);
  std::optional<RangeMeasure> size = fld_MeasureRange(text, start, std::max(line.visible, 1));
  if (size && line.visible == 0) size->width = kEmptyLineWidth;
  if (size && size->width > layout.width && (layout.wordBreak || layout.wrap)) {
    breakLine(text, line);
    if (line.visible > 0) size = fld_MeasureRange(text, start, line.visible);
  }
  if (!size) return std::nullopt;
  line.x = alignedX(layout, size->width);
  line.width = size->width;
  line.height = size->height;
  line.baseline = size->baseline;
  return line;
}

void fld_DropLines(FieldText& text) {
  text.lines.clear();
  text.layoutPending = true;
}

void fld_AdjustLines(FieldText& text, int32_t offset, int32_t removed, int32_t inserted) {
  FieldLineList& lines = text.lines;
  text.layoutPending = true;
  if (!lines.empty() && lines.back().length == 0) lines.pop_back();

  const auto hasSeenOffset = [&](const FieldLine& line) {
    if (line.end() + kLongestCharacter > offset) return true;
    return line.start + scanLimit(text) + kLongestCharacter >= offset && !endsParagraph(text, line);
  };
  auto first = std::ranges::lower_bound(lines, offset, {}, &FieldLine::start);
  while (first != lines.begin() && hasSeenOffset(first[-1])) --first;
  const auto last = std::ranges::lower_bound(first, lines.end(), offset + removed, {}, &FieldLine::start);
  lines.dropEdited(first.index(), last.index(), inserted - removed);
}

namespace {

// Measures lines from the end of the one before `index` until they meet the start of a kept line, dropping kept lines
// that they overlap. Answers the index after the last line measured, or nothing when a line cannot be measured.
std::optional<size_t> joinLines(FieldText& text, size_t index) {
  FieldLineList& lines = text.lines;
  int32_t offset = index == 0 ? 0 : lines[index - 1].end();
  while (true) {
    while (index < lines.size() && lines[index].start < offset) lines.erase(index, index + 1, 0);
    if (offset >= text.length()) {
      while (lines.size() > index) lines.pop_back();
      return index;
    }
    if (index < lines.size() && lines[index].start == offset) return index;
    const std::optional<FieldLine> line = fld_MeasureLine(text, offset);
    if (!line) return std::nullopt;
    lines.insert(index++, *line);
    offset = line->end();
  }
}

// The lines that an edit dropped are measured again; the rest are kept.
bool layOutMultiLine(FieldText& text) {
  FieldLineList& lines = text.lines;
  std::vector<size_t> edited = lines.takeEdited();
  if (lines.empty() || lines.back().end() < text.length()) edited.push_back(lines.size());
  ptrdiff_t added = 0;  // lines that joining added, less those it dropped
  size_t joined = 0;
  for (const size_t original : edited) {
    const size_t index = original + added;
    if (index < joined) continue;
    const size_t before = lines.size();
    const std::optional<size_t> end = joinLines(text, index);
    if (!end) return false;
    added += static_cast<ptrdiff_t>(lines.size()) - static_cast<ptrdiff_t>(before);
    joined = *end;
  }
  return true;
}

bool layOutOneLine(FieldText& text) {
  FieldLineList& lines = text.lines;
  const std::optional<FieldLine> line = !lines.empty() && lines[0].start == 0 ? lines[0] : fld_MeasureLine(text, 0);
  lines.clear();
  if (!line) return false;
  lines.push_back(*line);
  return true;
}

}  // namespace

bool fld_Layout(FieldText& text) {
  if (!text.layoutPending) return !text.lines.empty();
  text.layoutPending = false;
  FieldLineList& lines = text.lines;
  if (text.chars.empty() || text.layout.width <= 0) {
    lines.clear();
    return false;
  }
  if (!(text.layout.multiLine ? layOutMultiLine(text) : layOutOneLine(text))) {
    lines.clear();
    return false;
  }
  if (const FieldLine last = lines.back(); last.end() == text.length() && endsParagraph(text, last)) {
    // Aligned as a line of its own, so that a caret after the last line end sits where typing will appear.
    lines.push_back({alignedX(text.layout, kEmptyLineWidth), kEmptyLineWidth, last.height, last.baseline, last.end()});
  }
  return true;
}

}  // namespace ruvi
