// Character formats and named styles of the text engine object.
#include <algorithm>

#include "styledtext/blocks/block_table.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/links/links.h"
#include "styledtext/records/font_record.h"
#include "styledtext/records/named_style.h"
#include "styledtext/scrolling/scrolling.h"
#include "styledtext/selection/selection.h"
#include "styledtext/styles/font_info.h"
#include "styledtext/styles/named_styles.h"
#include "styledtext/styles/paragraph_format.h"
#include "styledtext/styles/style_info.h"
#include "styledtext/tabs/tab_sets.h"
#include "styledtext/view/layout_bridge.h"
#include "text/engine/zun_text.h"

namespace ruvi {
namespace {

constexpr int64_t kFixedOne = 65536;
constexpr int64_t kDefaultPoints = 12;
// A saved text keeps the low 32 bits of a 16.16 size, so a size holds at most this many whole points; a larger one
// would read back as another size once the movie is saved and played again.
constexpr int64_t kLargestPoints = 32767;

// Clamping comes before the multiplication, so a huge request can't overflow the product: 40000
// points become 32767, stored as 2147418112, which still fits a signed 32-bit value. Negative
// sizes are bounded the same way.
int64_t fixedPoints(int64_t points) { return std::clamp(points, -kLargestPoints, kLargestPoints) * kFixedOne; }
constexpr int kFaceEntries = 32;
// What a face switched on by its bit stands for: small capitals at 75 percent, a shift of 3 points.
constexpr int64_t kSmallCapsPercent = 75;
constexpr int64_t kScriptShiftPoints = 3;

// Packs the style's face entries into one word, bit i for entry i. Any nonzero entry counts as on,
// so small capitals stored as 75 and a shift stored as 3 come out as plain set bits and their
// amounts are lost.
uint32_t faceBits(const SteStyleRecord& style) {
  uint32_t bits = 0;
  for (int i = 0; i < kFaceEntries; ++i) {
    if (style.attributes[static_cast<size_t>(i)] != 0) bits |= 1u << i;
  }
  return bits;
}

// Reads the mask that an engine query has filled, where a set attribute field means that this face
// is the same over the whole range. The value itself, on or off, has to come from faceBits.
uint32_t uniformFaceBits(const SteStyleMask& mask) {
  uint32_t bits = 0;
  for (int i = 0; i < kFaceEntries; ++i) {
    if (mask.has(style_field::attribute(i))) bits |= 1u << i;
  }
  return bits;
}

// Keeps bits 8 to 15 of each component, so 0xABCD becomes 0xAB and the low byte is dropped.
TextRgb rgbOf(const SteColor& color) {
  return {static_cast<uint8_t>(color.red >> 8), static_cast<uint8_t>(color.green >> 8),
          static_cast<uint8_t>(color.blue >> 8)};
}

bool uniformColor(const SteStyleMask& mask) { return mask.has(style_field::textColor); }

}  // namespace

// Shared reader behind the character getters. It dereferences document_ without a check, so
// callers test it first. The mask is cleared before the query so that no bit from an earlier use
// passes for a uniform field.
SteStyleRecord CZunText::styleOver(const TextRange* range, SteStyleMask& uniform) {
  SteStyleRecord style;
  uniform.clearAll();
  ste_GetStyleInfo(*document_, toBytes(range), 0, style, uniform);
  return style;
}

// Paragraph counterpart of styleOver with the same precondition: document_ must exist before the
// call.
SteParagraphRecord CZunText::formatOver(const TextRange* range, SteParagraphMask& uniform) {
  SteParagraphRecord format;
  uniform.clearAll();
  ste_GetParagraphFormat(*document_, toBytes(range), false, format, uniform);
  return format;
}

// Shared writer behind the character setters. The mask names the fields to write, which lets
// callers fill in one field of a fresh record and leave the others at their defaults. The range
// counts characters, because toBytes converts it here.
ZunResult CZunText::applyStyle(const TextRange* range, const SteStyleRecord& style, const SteStyleMask& mask) {
  if (!document_) return kErrBadParam;
  ste_SetStyleInfo(*document_, toBytes(range), style, mask, drawMode_);
  return kOk;
}

ZunResult CZunText::applyParagraph(const TextRange* range, const SteParagraphRecord& format,
                                   const SteParagraphMask& mask) {
  if (!document_) return kErrBadParam;
  ste_SetParagraphFormat(*document_, toBytes(range), format, mask, drawMode_);
  return kOk;
}

// The outputs are reset before the document check, so a failed call leaves an empty name and
// uniform false.
ZunResult CZunText::GetFont(const TextRange* range, std::string& name, bool& uniform) {
  name.clear();
  uniform = false;
  if (!document_) return kErrBadParam;
  SteFontRecord font;
  SteFontMask mask;
  ste_GetFontInfo(*document_, toBytes(range), false, font, mask);
  name = std::string(ste_FontNameText(font.name));
  uniform = mask.has(font_field::name);
  return kOk;
}

ZunResult CZunText::SetFont(const TextRange* range, std::string_view name) {
  if (!document_) return kErrBadParam;
  SteFontRecord font;
  ste_SetFontNameText(font.name, name);  // a name longer than the field is cut at a character
  // Bit 0 of the flags goes off whenever a font is set by name; SetStyleFont does the same to a
  // named style's record.
  font.flags &= static_cast<uint16_t>(~1u);
  SteFontMask mask;
  mask.set(font_field::name);
  ste_SetFontInfo(*document_, toBytes(range), font, mask, drawMode_);
  // A new font can change the extent of the text, so the scroll step has to follow the change.
  clampOrScroll();
  return kOk;
}

// The outputs stay untouched when there is no document, so callers must look at the result first.
// Division drops the fraction: a stored 12.5 points, 819200, reads as 12.
ZunResult CZunText::GetFontSize(const TextRange* range, int64_t& points, bool& uniform) {
  if (!document_) return kErrBadParam;
  SteStyleMask mask;
  points = styleOver(range, mask).pointSize / kFixedOne;
  uniform = mask.has(style_field::pointSize);
  return kOk;
}

ZunResult CZunText::SetFontSize(const TextRange* range, int64_t points) {
  if (!document_) return kErrBadParam;
  SteStyleRecord style;
  // Zero asks for the default size, 12 points, stored as 786432. SetStyleSize makes no such
  // substitution.
  style.pointSize = fixedPoints(points != 0 ? points : kDefaultPoints);
  SteStyleMask mask;
  mask.set(style_field::pointSize);
  applyStyle(range, style, mask);
  clampOrScroll();
  return kOk;
}

ZunResult CZunText::GetStyle(const TextRange* range, uint32_t& bits, uint32_t& uniformBits) {
  if (!document_) return kErrBadParam;
  SteStyleMask mask;
  bits = faceBits(styleOver(range, mask));
  uniformBits = uniformFaceBits(mask);
  return kOk;
}

ZunResult CZunText::SetStyle(const TextRange* range, uint32_t bits, uint32_t changeMask) {
  if (!document_) return kErrBadParam;
  // With nothing requested and nothing to change, the range isn't even read.
  if (bits == 0 && changeMask == 0) return kOk;
  SteStyleMask uniform;
  // The present faces are needed before any are written, since the flip below depends on both
  // their values and their uniformity.
  SteStyleRecord style = styleOver(range, uniform);
  // The faces become the bits, except that a requested face that is the same throughout flips; the change mask
  // names what is written, so a face in the mask but not in the bits goes off.
  SteStyleMask mask;
  // With bits 1 and change mask 3, bold is toggled and italic goes off; with change mask 1, italic
  // stays as it is in the text.
  for (int i = 0; i < kFaceEntries; ++i) {
    const auto entry = static_cast<size_t>(i);
    const bool requested = (bits >> i & 1) != 0;
    int64_t value = requested ? 1 : 0;
    // Only a face that is on throughout flips to off. One that is off throughout goes on, and so
    // does a mixed one, because its missing uniform bit leaves the value at 1.
    if (requested && uniform.has(style_field::attribute(i))) value = style.attributes[entry] != 0 ? 0 : 1;
    if (value != 0 && i == kAttrSmallCaps) value = kSmallCapsPercent;
    if (value != 0 && (i == kAttrSuperscript || i == kAttrSubscript)) {
      // The shift is in points, not in the percent that a page's sup and sub give.
      value = kScriptShiftPoints;
      // The word is zeroed and put in the mask together, since a field outside the mask isn't
      // written.
      style.auxWord5 = 0;
      mask.set(style_field::auxWord5);
    }
    // The record receives a value for all 32 entries, but those outside the change mask never get
    // their mask bit, so their values here don't reach the text.
    style.attributes[entry] = static_cast<int16_t>(value);
    if (changeMask >> i & 1) mask.set(style_field::attribute(i));
  }
  return applyStyle(range, style, mask);
}

ZunResult CZunText::GetCharSpacing(const TextRange* range, int64_t& spacing, bool& uniform) {
  if (!document_) return kErrBadParam;
  SteStyleMask mask;
  spacing = styleOver(range, mask).charSpacing;
  uniform = mask.has(style_field::charSpacing);
  return kOk;
}

ZunResult CZunText::SetCharSpacing(const TextRange* range, int64_t spacing) {
  if (!document_) return kErrBadParam;
  SteStyleRecord style;
  // The same spacing goes into two fields, and both need their mask bit. Unlike a font size it is
  // stored as given, without scaling to 16.16. GetCharSpacing reads back charSpacing alone.
  style.charSpacing = spacing;
  style.auxValue7 = spacing;
  SteStyleMask mask;
  mask.set(style_field::charSpacing);
  mask.set(style_field::auxValue7);
  applyStyle(range, style, mask);
  scrollAfterEdit();
  return kOk;
}

ZunResult CZunText::GetColor(const TextRange* range, TextRgb& rgb, bool& uniform) {
  if (!document_) return kErrBadParam;
  SteStyleMask mask;
  rgb = rgbOf(styleOver(range, mask).textColor);
  uniform = uniformColor(mask);
  return kOk;
}

ZunResult CZunText::SetColor(const TextRange* range, const TextRgb& rgb) {
  if (!document_) return kErrBadParam;
  SteStyleRecord style;
  style.textColor = SteColor::fromBytes(rgb[0], rgb[1], rgb[2]);
  SteStyleMask mask;
  mask.set(style_field::textColor);
  return applyStyle(range, style, mask);
}

// Calls the engine directly instead of going through applyStyle, which would convert the offsets a
// second time. In a text of "é" and "a", the "a" is character range 1 to 2 but byte range 2 to 3.
// A null range is passed on as null, not as the empty default range.
ZunResult CZunText::SetColorBytes(const TextRange* range, const TextRgb& rgb) {
  if (!document_) return kErrBadParam;
  SteStyleRecord style;
  style.textColor = SteColor::fromBytes(rgb[0], rgb[1], rgb[2]);
  SteStyleMask mask;
  mask.set(style_field::textColor);
  SteRange bytes;
  if (range) bytes = {range->start, range->end};
  ste_SetStyleInfo(*document_, range ? &bytes : nullptr, style, mask, drawMode_);
  return kOk;
}

// Bypasses styleOver for the same reason: the offsets are already bytes.
ZunResult CZunText::GetColorBytes(const TextRange* range, TextRgb& rgb, bool& uniform) {
  if (!document_) return kErrBadParam;
  SteStyleRecord style;
  SteStyleMask mask;
  SteRange bytes;
  if (range) bytes = {range->start, range->end};
  ste_GetStyleInfo(*document_, range ? &bytes : nullptr, 0, style, mask);
  rgb = rgbOf(style.textColor);
  uniform = uniformColor(mask);
  return kOk;
}

// Named styles.

int64_t CZunTextStylesheet::namedStyleIndex(std::string_view name) {
  CZunText& t = self();
  // Callers take a result above 0 as a position counted from 1 and anything else as an unknown
  // name. The document is dereferenced here, so they check it before asking.
  return ste_FindNamedStyle(*t.document_, &name);
}

// Having no document is no error here; the count is simply 0.
ZunResult CZunTextStylesheet::GetStyleCount(int64_t& count) {
  CZunText& t = self();
  count = t.document_ ? ste_GetNamedStyleCount(*t.document_) : 0;
  return kOk;
}

ZunResult CZunTextStylesheet::GetStyleName(int64_t index, std::string& name) {
  CZunText& t = self();
  name.clear();
  if (!t.document_) return kErrBadParam;
  SteNamedStyle entry;
  // An index that the engine doesn't find leaves the name empty and still gives kOk.
  if (ste_GetNamedStyleName(*t.document_, index, &entry)) name = std::string(entry.nameText());
  return kOk;
}

// On kErrBadParam the name is empty but found keeps its earlier value, so the result must be
// checked first.
ZunResult CZunTextStylesheet::GetStyleAtRange(const TextRange* range, std::string& name, bool& found) {
  CZunText& t = self();
  name.clear();
  if (!t.document_) return kErrBadParam;
  found = ste_GetNamedStyleAtRange(*t.document_, t.toBytes(range), name);
  return kOk;
}

ZunResult CZunTextStylesheet::GetStyleAtRangeBytes(const TextRange* range, std::string& name, bool& found) {
  CZunText& t = self();
  name.clear();
  if (!t.document_) return kErrBadParam;
  SteRange bytes;
  if (range) bytes = {range->start, range->end};
  found = ste_GetNamedStyleAtRange(*t.document_, range ? &bytes : nullptr, name);
  return kOk;
}

ZunResult CZunTextStylesheet::ApplyStyle(const TextRange* range, std::string_view name) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  ste_ApplyNamedStyle(*t.document_, t.toBytes(range), name, t.drawMode_);
  return kOk;
}

ZunResult CZunTextStylesheet::ApplyStyleBytes(const TextRange* range, std::string_view name) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  SteRange bytes;
  if (range) bytes = {range->start, range->end};
  ste_ApplyNamedStyle(*t.document_, range ? &bytes : nullptr, name, t.drawMode_);
  return kOk;
}

// Turns the formatting of a range into a named style and then puts the range in that style. The
// uniform masks are filled but not consulted, so a mixed range is defined from whatever records
// the engine returns for it.
ZunResult CZunTextStylesheet::DefineStyleFromRange(const TextRange* range, std::string_view name) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  SteStyleMask styleMask;
  const SteStyleRecord style = t.styleOver(range, styleMask);
  SteFontRecord font;
  SteFontMask fontMask;
  ste_GetFontInfo(*t.document_, t.toBytes(range), false, font, fontMask);
  // An existing style is defined again in place, so that the text already in it follows.
  const int64_t existing = namedStyleIndex(name);
  // The lookup counts from 1 and the table from 0, so index 3 reads namedStyles[2]. What
  // identifies the style to the engine is its styleId, not its place in the table; 0 stands for no
  // definition and leads to a new style.
  const int16_t definition = existing > 0 ? t.document_->namedStyles[static_cast<size_t>(existing - 1)].styleId : 0;
  if (definition != 0) {
    SteStyleRecord redefined = style;
    // The record was read from text that may itself be in a named style. Clearing the index in a
    // copy keeps that membership out of the definition.
    redefined.namedStyleIndex = 0;
    ste_ChangeNamedStyle(*t.document_, definition, redefined, &font, t.drawMode_);
  } else {
    ste_AddNamedStyle(*t.document_, name, &style, &font, nullptr);
  }
  // Applied last, when the name is sure to have been handed to the engine by one of the two
  // branches.
  ste_ApplyNamedStyle(*t.document_, t.toBytes(range), name, t.drawMode_);
  return kOk;
}

// Removing an unknown name is not an error.
ZunResult CZunTextStylesheet::RemoveStyle(std::string_view name) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  if (const int64_t index = namedStyleIndex(name); index > 0) ste_RemoveNamedStyle(*t.document_, index);
  return kOk;
}

namespace {

// The named style's records, changed by `change` and defined again.
template <class Change>
ZunResult redefine(SteDocument& document, int64_t index, int16_t drawMode, Change&& change) {
  // An unknown name makes the style setters fail with kErrOutOfRange, whereas the style getters
  // answer kOk with an empty or zero value.
  if (index <= 0) return kErrOutOfRange;
  SteStyleRecord style;
  SteFontRecord font;
  // Both records are read whole before the change, so the fields that `change` doesn't touch go
  // back with their present values.
  ste_GetNamedStyle(document, index, &style, &font, nullptr);
  change(style, font);
  // The id comes from the record just read, so `change` must leave styleId alone. The index served
  // only to find the record.
  ste_ChangeNamedStyle(document, style.styleId, style, &font, drawMode);
  return kOk;
}

}  // namespace

ZunResult CZunTextStylesheet::GetStyleFont(std::string_view name, std::string& font) {
  CZunText& t = self();
  font.clear();
  if (!t.document_) return kErrBadParam;
  const int64_t index = namedStyleIndex(name);
  if (index <= 0) return kOk;
  SteFontRecord record;
  // Null is passed for the records that aren't wanted; the size, face, spacing and color getters
  // do the reverse and skip the font.
  ste_GetNamedStyle(*t.document_, index, nullptr, &record, nullptr);
  font = std::string(ste_FontNameText(record.name));
  return kOk;
}

ZunResult CZunTextStylesheet::SetStyleFont(std::string_view name, std::string_view font) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  // The name is looked up after the document check, as namedStyleIndex needs a document. Capturing
  // by reference is enough, because redefine runs the lambda before it returns.
  return redefine(*t.document_, namedStyleIndex(name), t.drawMode_, [&](SteStyleRecord&, SteFontRecord& record) {
    ste_SetFontNameText(record.name, font);
    record.flags &= static_cast<uint16_t>(~1u);
  });
}

// An unknown name gives 0 points. Fractions are dropped as in GetFontSize.
ZunResult CZunTextStylesheet::GetStyleSize(std::string_view name, int64_t& points) {
  CZunText& t = self();
  points = 0;
  if (!t.document_) return kErrBadParam;
  SteStyleRecord style;
  if (const int64_t index = namedStyleIndex(name); index > 0) {
    ste_GetNamedStyle(*t.document_, index, &style, nullptr, nullptr);
    points = style.pointSize / kFixedOne;
  }
  return kOk;
}

// The size is clamped by fixedPoints, and 0 stays 0.
ZunResult CZunTextStylesheet::SetStyleSize(std::string_view name, int64_t points) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  return redefine(*t.document_, namedStyleIndex(name), t.drawMode_,
                  [&](SteStyleRecord& style, SteFontRecord&) { style.pointSize = fixedPoints(points); });
}

ZunResult CZunTextStylesheet::GetStyleFace(std::string_view name, uint32_t& bits) {
  CZunText& t = self();
  bits = 0;
  if (!t.document_) return kErrBadParam;
  SteStyleRecord style;
  if (const int64_t index = namedStyleIndex(name); index > 0) {
    ste_GetNamedStyle(*t.document_, index, &style, nullptr, nullptr);
    bits = faceBits(style);
  }
  return kOk;
}

ZunResult CZunTextStylesheet::SetStyleFace(std::string_view name, uint32_t bits) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  return redefine(*t.document_, namedStyleIndex(name), t.drawMode_, [&](SteStyleRecord& style, SteFontRecord&) {
    // Replaces the whole set of faces: an entry whose bit is clear is switched off. Nothing
    // toggles here, in contrast to SetStyle.
    for (int i = 0; i < kFaceEntries; ++i) style.attributes[static_cast<size_t>(i)] = (bits >> i & 1) ? 1 : 0;
  });
}

ZunResult CZunTextStylesheet::GetStyleSpacing(std::string_view name, int64_t& value) {
  CZunText& t = self();
  value = 0;
  if (!t.document_) return kErrBadParam;
  SteStyleRecord style;
  if (const int64_t index = namedStyleIndex(name); index > 0) {
    ste_GetNamedStyle(*t.document_, index, &style, nullptr, nullptr);
    value = style.charSpacing;
  }
  return kOk;
}

ZunResult CZunTextStylesheet::SetStyleSpacing(std::string_view name, int64_t value) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  return redefine(*t.document_, namedStyleIndex(name), t.drawMode_,
                  [&](SteStyleRecord& style, SteFontRecord&) { style.charSpacing = value; });
}

// An unknown name reads as black with kOk, the same answer as for a style that is black.
ZunResult CZunTextStylesheet::GetStyleColor(std::string_view name, TextRgb& rgb) {
  CZunText& t = self();
  rgb = {0, 0, 0};
  if (!t.document_) return kErrBadParam;
  SteStyleRecord style;
  if (const int64_t index = namedStyleIndex(name); index > 0) {
    ste_GetNamedStyle(*t.document_, index, &style, nullptr, nullptr);
    rgb = rgbOf(style.textColor);
  }
  return kOk;
}

ZunResult CZunTextStylesheet::SetStyleColor(std::string_view name, const TextRgb& rgb) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  return redefine(*t.document_, namedStyleIndex(name), t.drawMode_, [&](SteStyleRecord& style, SteFontRecord&) {
    style.textColor = SteColor::fromBytes(rgb[0], rgb[1], rgb[2]);
  });
}

}  // namespace ruvi
