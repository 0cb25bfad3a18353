/*
 * Keeps the bytes, style runs and style table of a text in step through each edit. An edit
 * typically clips its range, splits runs so that run borders fall on the range's ends, changes
 * runs and bytes, merges neighbours that have come to share a style, and then reports the range to
 * fld_AdjustLines. Nothing is measured here: the affected lines are only dropped, and a later
 * fld_Layout fills them in. Each run holds one use of its style entry, so whatever splits, merges,
 * adds or removes a run must also adjust that count.
 */
#include "graphics/fields/field_text.h"

#include <algorithm>
#include <bit>

#include "graphics/fields/field_lines.h"
#include "graphics/fonts/font_cache.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

// What scripts are told that the parts of a text take.
constexpr int32_t kRecordSize = 280;
constexpr int32_t kLineSize = 32;
constexpr int32_t kRunSize = 12;
constexpr int32_t kStyleSize = 176;

// About half of what int32_t can count, so sizes can be cast to it and sums such as a line's end
// plus a few bytes do not overflow.
constexpr size_t kLongestText = 1 << 30;
constexpr int kMostContinuationBytes = 3;
// A lead byte announces at most this many.
constexpr int32_t kLongestSequence = 6;

// Ignores the id and the use count, so fld_AddStyle can share an entry and fld_Equal can compare
// the tables of two texts.
bool sameStyle(const TextStyle& a, const TextStyle& b) {
  return a.face == b.face && a.size == b.size && a.color == b.color && txt_EqualNoCaseAscii(a.fontName, b.fontName);
}

// Relies on the table being sorted by id. For an id that is not there it answers the next higher
// entry or the end, so a caller that is not sure of the id must check the result.
auto findStyle(auto& text, int32_t id) { return std::ranges::lower_bound(text.styles, id, {}, &TextStyle::id); }

// The id of the style's entry, which gains a use.
int32_t fld_AddStyle(FieldText& text, TextStyle style) {
  for (TextStyle& known : text.styles) {
    if (!sameStyle(known, style)) continue;
    ++known.useCount;
    return known.id;
  }
  font_ResolveStyle(style);
  // The counter only rises and a released id is not given out again, so adding at the back keeps
  // the table sorted for findStyle.
  style.id = ++text.styleCounter;
  style.useCount = 1;
  if (text.styles.empty()) text.defaultStyle = style;
  text.styles.push_back(std::move(style));
  return text.styleCounter;
}

// The id must be in the table. Erasing an entry moves those behind it, so references into the
// table do not outlive this call.
void releaseStyle(FieldText& text, int32_t id) {
  const auto style = findStyle(text, id);
  if (--style->useCount > 0) return;
  text.styles.erase(style);
  // The last style left becomes the default, so a text that is emptied keeps it for what is
  // inserted next. When runs of styles 1 and 2 are all deleted in that order, releasing 1 makes 2
  // the default, and releasing 2 leaves it so.
  if (text.styles.size() == 1) text.defaultStyle = text.styles.front();
}

// The offset must lie within the text.
size_t fld_RunIndexAt(const FieldText& text, int32_t offset) {
  // The last run that starts at or before the offset. With runs at 0 and 5, offset 4 gives index 0
  // and offset 5 gives 1; an offset past the end gives the last run, which fld_GetRunAt relies on.
  return std::ranges::upper_bound(text.runs, offset, {}, &StyleRun::start) - text.runs.begin() - 1;
}

// Answers the index of the run that starts at the offset, which for the end of the text is the number of runs.
size_t fld_SplitRunAt(FieldText& text, int32_t offset) {
  if (offset >= text.length()) return text.runs.size();
  const size_t index = fld_RunIndexAt(text, offset);
  StyleRun& run = text.runs[index];
  if (run.start == offset) return index;
  // Taken before the run is shortened, since its end depends on its length. Splitting a run of 0
  // to 10 at 4 leaves 4 bytes in it and 6 in the tail.
  const StyleRun tail{offset, run.end() - offset, run.styleId};
  run.length -= tail.length;
  ++findStyle(text, run.styleId)->useCount;
  text.runs.insert(text.runs.begin() + index + 1, tail);
  return index + 1;
}

// Answers the index at which the runs of the range were.
size_t deleteRuns(FieldText& text, int32_t start, int32_t end) {
  // The start is split first: the split at the end can then only insert behind `first`, which
  // stays valid. The bytes must still be unchanged, as splitting compares with the text's length.
  // Later runs keep their starts, so the caller has to shift them or fill the gap.
  const size_t first = fld_SplitRunAt(text, start);
  const size_t last = fld_SplitRunAt(text, end);
  for (size_t index = first; index < last; ++index) releaseStyle(text, text.runs[index].styleId);
  text.runs.erase(text.runs.begin() + first, text.runs.begin() + last);
  return first;
}

void shiftRuns(FieldText& text, size_t first, int32_t delta) {
  for (StyleRun& run : std::span(text.runs).subspan(first)) run.start += delta;
}

// Compacts in place; writing never overtakes reading. Comparing ids is enough because fld_AddStyle
// gives equal styles one entry, and that entry survives the release since the kept run still uses
// it.
void fld_MergeRuns(FieldText& text) {
  size_t kept = 0;
  for (const StyleRun& run : text.runs) {
    if (kept > 0 && text.runs[kept - 1].styleId == run.styleId) {
      text.runs[kept - 1].length += run.length;
      releaseStyle(text, run.styleId);
    } else {
      text.runs[kept++] = run;
    }
  }
  text.runs.resize(kept);
}

bool hasRoomFor(const FieldText& text, std::string_view chars) { return chars.size() <= kLongestText - text.length(); }

// Cuts the range to the text; false when nothing of it is left, not even an empty range.
bool clipRange(const FieldText& text, int32_t& start, int32_t& length) {
  // Summed in 64 bits, so a huge length may stand for "to the end". In a text of 10 bytes, start
  // -2 with length 5 becomes 0 with 3, start 10 with length 0 stays as an empty range, and start
  // 12 fails.
  const int64_t end = std::min<int64_t>(int64_t{start} + length, text.length());
  start = std::max(start, 0);
  if (end < start) return false;
  length = static_cast<int32_t>(end - start);
  return true;
}

// Depends on the order of the tags: those of styles come before Width. The functions below each
// skip the other kind, so both can be given the whole list.
bool isStyleAttribute(const FieldAttribute& attribute) { return attribute.tag < FieldAttributeTag::Width; }

void applyToLayout(FieldLayout& layout, const FieldAttribute& attribute) {
  using enum FieldAttributeTag;
  const int32_t value = attribute.value;
  switch (attribute.tag) {
    case Width: layout.width = value; break;
    case Alignment: layout.alignment = static_cast<FieldAlignment>(value); break;
    case MultiLine: layout.multiLine = value; break;
    case WordBreak: layout.wordBreak = value; break;
    case Wrap: layout.wrap = value; break;
    case ClipPartial: layout.clipPartial = value; break;
    case Transparent: layout.transparent = value; break;
    case FixedLineHeight: layout.fixedLineHeight = value; break;
    case Background: layout.background = ColorRecord::fromPixel32(value); break;
    default: break;
  }
}

TextStyle changedStyle(TextStyle style, std::span<const FieldAttribute> attributes) {
  using enum FieldAttributeTag;
  // Applied in list order, so Plain followed by a face bit leaves just that bit. The result still
  // has to go through font_ResolveStyle, which fld_AddStyle does for a new entry.
  for (const auto& [tag, value, name] : attributes) {
    if (tag == FontName) style.fontName = txt_Truncate(name, kMaxFontNameLength);
    if (tag == Size) style.size = value;
    if (tag == Color) style.color = ColorRecord::fromPixel32(value);
    if (tag == Plain && value) style.face = 0;
    if (tag >= FirstFaceBit && tag <= LastFaceBit) {
      // Tag 6 is two past FirstFaceBit and so stands for the bit 1 << 2, which is 4; faceAttribute
      // does the reverse.
      const uint32_t bit = 1u << (static_cast<int>(tag) - static_cast<int>(FirstFaceBit));
      style.face = value ? style.face | bit : style.face & ~bit;
    }
  }
  return style;
}

void restyle(FieldText& text, int32_t start, int32_t length, std::span<const FieldAttribute> attributes) {
  if (length == 0) {
    text.defaultStyle = changedStyle(text.defaultStyle, attributes);
    font_ResolveStyle(text.defaultStyle);
    return;
  }
  const size_t first = fld_SplitRunAt(text, start);
  const size_t last = fld_SplitRunAt(text, start + length);
  for (StyleRun& run : std::span(text.runs).subspan(first, last - first)) {
    // A copy, because the release may erase the entry. Releasing before adding also lets a table
    // with a single use run empty, whereupon fld_AddStyle makes the new style the default.
    const TextStyle style = changedStyle(fld_StyleById(text, run.styleId), attributes);
    releaseStyle(text, run.styleId);
    run.styleId = fld_AddStyle(text, style);
  }
  fld_MergeRuns(text);
  // The bytes are the same, but their widths and heights may not be.
  fld_AdjustLines(text, start, length, length);
}

}  // namespace

FieldAttribute faceAttribute(uint32_t faceBit, bool on) {
  return {FieldAttributeTag{static_cast<int>(FieldAttributeTag::FirstFaceBit) + std::countr_zero(faceBit)}, on};
}

Ref<FieldText> fld_NewText(std::string_view chars, const TextStyle& style, const FieldLayout& layout) {
  auto text = makeRef<FieldText>();
  text->layout = layout;
  text->defaultStyle = style;
  font_ResolveStyle(text->defaultStyle);
  return fld_AppendText(*text, chars, style) ? text : nullptr;
}

Ref<FieldText> fld_CopyText(const FieldText& text, int32_t start, int32_t length) {
  // A copy of the whole text takes its runs, style ids and lines along; a part is built anew and
  // has to be laid out.
  if (start == 0 && length >= text.length()) return makeRef<FieldText>(text);
  Ref<FieldText> copy = fld_NewText({}, text.defaultStyle, text.layout);
  copy->scrollTop = text.scrollTop;
  copy->scrollLeft = text.scrollLeft;
  return length <= 0 || fld_InsertRange(*copy, text, 0, start, length) ? copy : nullptr;
}

int32_t fld_GetMemorySize(const FieldText* text) {
  if (!text) return kRecordSize;
  // Fixed sizes rather than sizeof. A text of 10 bytes with one line, one run and one style gives
  // 280 + 10 + 32 + 12 + 176 = 510.
  return static_cast<int32_t>(kRecordSize + text->chars.size() + text->lines.size() * kLineSize +
                              text->runs.size() * kRunSize + text->styles.size() * kStyleSize);
}

bool fld_Equal(const FieldText& a, const FieldText& b) {
  // Runs contain style ids, so these must match too, and the lines are compared as they stand,
  // whether or not a layout is pending.
  return a.chars == b.chars && a.lines == b.lines && a.runs == b.runs &&
         std::ranges::equal(a.styles, b.styles, sameStyle);
}

std::string_view fld_GetChars(const FieldText& text, int32_t start, int32_t count) {
  return clipRange(text, start, count) ? text.chars.view(start, count) : std::string_view();
}

std::optional<StyleRun> fld_GetRunAt(const FieldText& text, int32_t offset) {
  if (text.runs.empty()) return std::nullopt;
  return offset < 0 ? text.runs.back() : text.runs[fld_RunIndexAt(text, offset)];
}

const TextStyle& fld_StyleById(const FieldText& text, int32_t id) {
  const auto style = findStyle(text, id);
  return style != text.styles.end() && style->id == id ? *style : text.defaultStyle;
}

const TextStyle& fld_GetStyleAt(const FieldText& text, int32_t offset) {
  const std::optional<StyleRun> run = fld_GetRunAt(text, offset);
  return run ? fld_StyleById(text, run->styleId) : text.defaultStyle;
}

void fld_SetLayout(FieldText& text, const FieldLayout& layout) {
  text.layout = layout;
  fld_DropLines(text);
}

int32_t fld_CharToOffset(const FieldText& text, int32_t index) { return std::clamp(index, 0, text.length()); }

int32_t fld_CharStart(const FieldText& text, int32_t offset) {
  offset = fld_CharToOffset(text, offset);
  int32_t start = offset;
  while (start > 0 && offset - start < kMostContinuationBytes && txt_IsContinuation(text.chars[start])) --start;
  // The byte found counts as the start only if its character reaches past the offset. In 61 C3 A9,
  // offset 2 goes back to 1; in 61 80, the stray 80 at offset 1 is a character of its own.
  return fld_NextCharOffset(text, start) > offset ? start : offset;
}

int32_t fld_PrevCharOffset(const FieldText& text, int32_t offset) {
  return fld_CharStart(text, fld_CharToOffset(text, offset) - 1);
}

int32_t fld_NextCharOffset(const FieldText& text, int32_t offset) {
  offset = fld_CharToOffset(text, offset);
  return offset + static_cast<int32_t>(txt_NextChar(text.chars.view(offset, kLongestSequence), 0));
}

char32_t fld_CharAt(const FieldText& text, int32_t offset) {
  if (offset < 0 || offset >= text.length()) return kReplacementCharacter;
  return txt_DecodeScalar(text.chars.view(offset, kLongestSequence)).value_or(kReplacementCharacter);
}

bool fld_AppendText(FieldText& text, std::string_view chars, const TextStyle& style) {
  if (chars.empty()) return true;
  if (!hasRoomFor(text, chars)) return false;
  // Built before the bytes are appended, while the length is still the new run's start. It is not
  // joined to a last run of the same style; that is left to a later fld_MergeRuns.
  const StyleRun run{text.length(), static_cast<int32_t>(chars.size()), fld_AddStyle(text, style)};
  text.runs.push_back(run);
  text.chars.append(chars);
  fld_AdjustLines(text, run.start, 0, run.length);
  return true;
}

bool fld_InsertText(FieldText& text, std::string_view chars, int32_t position) {
  // An empty text has no run that could be extended.
  if (text.chars.empty()) return fld_AppendText(text, chars, text.defaultStyle);
  if (!hasRoomFor(text, chars)) return false;
  if (position < 0 || position > text.length()) position = text.length();
  const auto count = static_cast<int32_t>(chars.size());
  // Between runs of 0 to 4 and 4 to 9, text inserted at 4 lengthens the first. At position 0 there
  // is no byte before, so the first run takes it.
  const size_t index = fld_RunIndexAt(text, std::max(position - 1, 0));
  text.runs[index].length += count;
  shiftRuns(text, index + 1, count);
  text.chars.insert(position, chars);
  fld_AdjustLines(text, position, 0, count);
  return true;
}

bool fld_DeleteText(FieldText& text, int32_t start, int32_t length) {
  if (start < 0 || start >= text.length() || !clipRange(text, start, length)) return false;
  shiftRuns(text, deleteRuns(text, start, start + length), -length);
  text.chars.erase(start, length);
  // Deleting the middle of three runs can bring two of the same style together.
  fld_MergeRuns(text);
  fld_AdjustLines(text, start, length, 0);
  return true;
}

bool fld_InsertRange(FieldText& text, const FieldText& source, int32_t position, int32_t start, int32_t count) {
  const std::string_view chars = fld_GetChars(source, start, count);
  // The source must be another text, as its runs are read while this one's change. A negative
  // start is refused because fld_GetChars would cut it off, and the runs read below would no
  // longer match the bytes.
  if (&text == &source || start < 0 || chars.empty() || !hasRoomFor(text, chars)) return false;
  if (position < 0 || position > text.length()) position = text.length();
  count = static_cast<int32_t>(chars.size());
  size_t index = fld_SplitRunAt(text, position);
  shiftRuns(text, index, count);
  for (int32_t done = 0; done < count;) {
    const StyleRun from = *fld_GetRunAt(source, start + done);
    // Up to the end of the source's run or of the range. For 10 bytes from 3, a run that ends at 8
    // gives 5, and the next, if it ends at 20, gives min(17, 10) - 5 = 5.
    const int32_t length = std::min(from.end() - start, count) - done;
    const int32_t id = fld_AddStyle(text, fld_StyleById(source, from.styleId));
    text.runs.insert(text.runs.begin() + index++, {position + done, length, id});
    done += length;
  }
  text.chars.insert(position, chars);
  fld_MergeRuns(text);
  fld_AdjustLines(text, position, 0, count);
  return true;
}

bool fld_SetStyle(FieldText& text, const TextStyle& style, int32_t start, int32_t length) {
  if (!clipRange(text, start, length)) return false;
  if (length == 0) return true;
  TextStyle kept = style;  // which may be an entry that is about to go
  const size_t index = deleteRuns(text, start, start + length);
  // One run fills exactly the gap that the deleted ones left, so later runs need no shift.
  text.runs.insert(text.runs.begin() + index, {start, length, fld_AddStyle(text, std::move(kept))});
  fld_MergeRuns(text);
  fld_AdjustLines(text, start, length, length);
  return true;
}

bool fld_SetAttributes(FieldText& text, int32_t start, int32_t length, std::span<const FieldAttribute> attributes) {
  if (!clipRange(text, start, length)) return false;
  // A layout attribute can affect every line, so all are dropped; style attributes alone drop only
  // the lines that restyle reports.
  if (!std::ranges::all_of(attributes, isStyleAttribute)) fld_DropLines(text);
  for (const FieldAttribute& attribute : attributes) applyToLayout(text.layout, attribute);
  if (std::ranges::any_of(attributes, isStyleAttribute)) restyle(text, start, length, attributes);
  return true;
}

}  // namespace ruvi
