// The text of a field or a button: its bytes, the runs that give every byte a style, and the lines it is laid out in.
//
// Offsets and lengths count bytes of UTF-8, and so do the character indexes that scripts see. Change a text through
// the functions below, which keep its runs and lines true.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphics/fields/field_chars.h"
#include "graphics/fields/field_line_list.h"
#include "graphics/fonts/text_style.h"
#include "platform/base/ref.h"

namespace ruvi {

// Any other value is centred too.
enum class FieldAlignment : int16_t { Left = 1, Center = 2, Right = 3 };

struct FieldLayout {
  int32_t width = 200;
  FieldAlignment alignment = FieldAlignment::Left;
  bool multiLine = true;
  bool wordBreak = true;        // break at an opportunity, not at the last character that fits
  bool wrap = true;             // without it, the rest of a paragraph stays on its line
  bool clipPartial = false;     // a line that only partly fits is not visible
  bool transparent = true;      // the box is not filled before drawing
  int32_t fixedLineHeight = 0;  // used when positive
  ColorRecord background = kWhiteColor;
};

struct StyleRun {
  int32_t start = 0;
  int32_t length = 0;
  int32_t styleId = 0;

  int32_t end() const { return start + length; }
  bool operator==(const StyleRun&) const = default;
};

struct FieldText : RefCounted {
  FieldChars chars;
  FieldLayout layout;
  std::vector<StyleRun> runs;     // cover the text without gaps
  std::vector<TextStyle> styles;  // those in use, by id
  int32_t styleCounter = 0;
  TextStyle defaultStyle;  // of an empty text
  int32_t scrollTop = 0;
  // Sideways, while lines that are not wrapped run past the box and the caret follows them; not kept by a member.
  int32_t scrollLeft = 0;

  // While a layout is pending, only the lines that no edit has touched.
  FieldLineList lines;
  bool layoutPending = true;

  int32_t length() const { return static_cast<int32_t>(chars.size()); }
};

enum class FieldAttributeTag : int32_t {
  // Of the styles in a range.
  FontName = 0,
  Size = 1,
  Color = 2,
  Plain = 3,
  FirstFaceBit = 4,
  LastFaceBit = 12,
  // Of the layout.
  Width = 128,
  Alignment,
  MultiLine,
  WordBreak,
  Wrap,
  ClipPartial,
  Transparent,
  FixedLineHeight,
  Background,
};

struct FieldAttribute {
  FieldAttributeTag tag{};
  int32_t value = 0;  // a colour as 0xRRGGBB
  std::string_view name = {};
};

// The attribute that sets or clears one of the FaceBits.
FieldAttribute faceAttribute(uint32_t faceBit, bool on = true);

Ref<FieldText> fld_NewText(std::string_view chars, const TextStyle& style = {}, const FieldLayout& layout = {});
// With the same layout and scroll offset. Null when the range starts outside the text.
Ref<FieldText> fld_CopyText(const FieldText& text, int32_t start, int32_t length);
inline Ref<FieldText> fld_CopyText(const FieldText& text) { return fld_CopyText(text, 0, text.length()); }
int32_t fld_GetMemorySize(const FieldText* text);
// Layouts, default styles and scroll offsets are not compared.
bool fld_Equal(const FieldText& a, const FieldText& b);

inline int32_t fld_GetLength(const FieldText* text) { return text ? text->length() : -1; }
// What lies of the range within the text.
std::string_view fld_GetChars(const FieldText& text, int32_t start, int32_t count);
// An offset outside the text stands for its last byte.
std::optional<StyleRun> fld_GetRunAt(const FieldText& text, int32_t offset);
const TextStyle& fld_GetStyleAt(const FieldText& text, int32_t offset);
const TextStyle& fld_StyleById(const FieldText& text, int32_t id);
void fld_SetLayout(FieldText& text, const FieldLayout& layout);
inline void fld_SetScrollTop(FieldText& text, int32_t pixels) { text.scrollTop = pixels; }

// Steps over whole characters, within the text.
int32_t fld_PrevCharOffset(const FieldText& text, int32_t offset);
int32_t fld_NextCharOffset(const FieldText& text, int32_t offset);
// The start of the character that holds the byte.
int32_t fld_CharStart(const FieldText& text, int32_t offset);
// U+FFFD when it is ill formed or lies outside the text.
char32_t fld_CharAt(const FieldText& text, int32_t offset);
// A script's character index is a byte offset within the text.
int32_t fld_CharToOffset(const FieldText& text, int32_t index);

bool fld_AppendText(FieldText& text, std::string_view chars, const TextStyle& style);
// In the style of the byte before. A position outside the text appends.
bool fld_InsertText(FieldText& text, std::string_view chars, int32_t position);
// Fails unless the range starts within the text.
bool fld_DeleteText(FieldText& text, int32_t start, int32_t length);
// Copies bytes of another text with their styles.
bool fld_InsertRange(FieldText& text, const FieldText& source, int32_t position, int32_t start, int32_t count);
bool fld_SetStyle(FieldText& text, const TextStyle& style, int32_t start, int32_t length);
// With an empty range, style attributes change the default style.
bool fld_SetAttributes(FieldText& text, int32_t start, int32_t length, std::span<const FieldAttribute> attributes);

}  // namespace ruvi
