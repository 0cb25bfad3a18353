// Character and paragraph formats, named styles, hyperlinks and line numbers of the text engine object.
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
constexpr int kFaceEntries = 32;
// What a face switched on by its bit stands for: small capitals at 75 percent, a shift of 3 points.
constexpr int64_t kSmallCapsPercent = 75;
constexpr int64_t kScriptShiftPoints = 3;

// A link list ends with a record beyond the text, which is no link.
int64_t linkCount(const SteDocument& document, const std::vector<SteLinkRecord>& links) {
  return std::count_if(links.begin(), links.end(),
                       [&](const SteLinkRecord& link) { return link.start <= document.textLength; });
}

uint32_t faceBits(const SteStyleRecord& style) {
  uint32_t bits = 0;
  for (int i = 0; i < kFaceEntries; ++i) {
    if (style.attributes[static_cast<size_t>(i)] != 0) bits |= 1u << i;
  }
  return bits;
}

uint32_t uniformFaceBits(const SteStyleMask& mask) {
  uint32_t bits = 0;
  for (int i = 0; i < kFaceEntries; ++i) {
    if (mask.has(style_field::attribute(i))) bits |= 1u << i;
  }
  return bits;
}

TextRgb rgbOf(const SteColor& color) {
  return {static_cast<uint8_t>(color.red >> 8), static_cast<uint8_t>(color.green >> 8),
          static_cast<uint8_t>(color.blue >> 8)};
}

bool uniformColor(const SteStyleMask& mask) { return mask.has(style_field::textColor); }

// The document's first hyperlink; the list ends with a record that is none.
const SteLinkRecord* firstLink(const SteDocument& document) {
  return document.linkSources.size() > 1 ? &document.linkSources.front() : nullptr;
}

// Makes the link's three styles show nothing: each becomes the first one without underline or colour.
void hideLinkStyles(SteDocument& document, const SteLinkRecord& link) {
  if (link.normalStyle >= document.styleTable.size()) return;
  SteStyleRecord hidden = document.styleTable[link.normalStyle];
  hidden.attributes[kAttrUnderline] = 0;
  hidden.textColor.red = hidden.textColor.green = hidden.textColor.blue = 0;
  for (const uint16_t number : {link.normalStyle, link.activeStyle, link.visitedStyle}) {
    if (number != 0 && number < document.styleTable.size()) document.styleTable[number] = hidden;
  }
}

}  // namespace

SteStyleRecord CZunText::styleOver(const TextRange* range, SteStyleMask& uniform) {
  SteStyleRecord style;
  uniform.clearAll();
  ste_GetStyleInfo(*document_, toBytes(range), 0, style, uniform);
  return style;
}

SteParagraphRecord CZunText::formatOver(const TextRange* range, SteParagraphMask& uniform) {
  SteParagraphRecord format;
  uniform.clearAll();
  ste_GetParagraphFormat(*document_, toBytes(range), false, format, uniform);
  return format;
}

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
  font.flags &= static_cast<uint16_t>(~1u);
  SteFontMask mask;
  mask.set(font_field::name);
  ste_SetFontInfo(*document_, toBytes(range), font, mask, drawMode_);
  clampOrScroll();
  return kOk;
}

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
  style.pointSize = (points != 0 ? points : kDefaultPoints) * kFixedOne;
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
  if (bits == 0 && changeMask == 0) return kOk;
  SteStyleMask uniform;
  SteStyleRecord style = styleOver(range, uniform);
  // The faces become the bits, except that a requested face that is the same throughout flips; the change mask
  // names what is written, so a face in the mask but not in the bits goes off.
  SteStyleMask mask;
  for (int i = 0; i < kFaceEntries; ++i) {
    const auto entry = static_cast<size_t>(i);
    const bool requested = (bits >> i & 1) != 0;
    int64_t value = requested ? 1 : 0;
    if (requested && uniform.has(style_field::attribute(i))) value = style.attributes[entry] != 0 ? 0 : 1;
    if (value != 0 && i == kAttrSmallCaps) value = kSmallCapsPercent;
    if (value != 0 && (i == kAttrSuperscript || i == kAttrSubscript)) value = kScriptShiftPoints;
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

// Paragraphs.

ZunResult CZunTextParagraphs::GetAlignment(const TextRange* range, int32_t& alignment, bool& uniform) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  SteParagraphMask mask;
  alignment = t.formatOver(range, mask).alignment;
  uniform = mask.has(paragraph_field::alignment);
  return kOk;
}

ZunResult CZunTextParagraphs::SetAlignment(const TextRange* range, int32_t alignment) {
  CZunText& t = self();
  SteParagraphRecord format;
  format.alignment = static_cast<int16_t>(alignment);
  SteParagraphMask mask;
  mask.set(paragraph_field::alignment);
  return t.applyParagraph(range, format, mask);
}

ZunResult CZunTextParagraphs::GetLineSpacing(const TextRange* range, int32_t& kind, int64_t& value, bool& uniform) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  SteParagraphMask mask;
  const SteParagraphRecord format = t.formatOver(range, mask);
  // Kind 1 is a fixed spacing, kind 2 a proportional one; a uniform fixed spacing that is not 0 wins.
  const int64_t fixed = format.lineSpacing1, proportional = format.lineSpacing2;
  const bool fixedUniform =
      mask.has(paragraph_field::lineSpacing1) && (fixed != 0 || !mask.has(paragraph_field::lineSpacing2));
  const bool proportionalUniform = mask.has(paragraph_field::lineSpacing2);
  if (fixedUniform) {
    kind = 1, value = fixed, uniform = true;
  } else if (proportionalUniform) {
    kind = 2, value = proportional, uniform = true;
  } else {
    uniform = false;
    kind = fixed != 0 ? 1 : 2;
    value = fixed != 0 ? fixed : proportional;
  }
  value = std::max<int64_t>(value, 0);
  return kOk;
}

ZunResult CZunTextParagraphs::SetLineSpacing(const TextRange* range, int32_t kind, int64_t value) {
  CZunText& t = self();
  SteParagraphRecord format;
  value = std::max<int64_t>(value, 0);
  format.lineSpacing1 = kind == 1 ? value : 0;
  format.lineSpacing2 = kind == 1 ? 0 : value;
  SteParagraphMask mask;
  mask.set(paragraph_field::lineSpacing1);
  mask.set(paragraph_field::lineSpacing2);
  const ZunResult result = t.applyParagraph(range, format, mask);
  if (t.drawMode_ != kTextDrawNone) t.ScrollToSelection();
  return result;
}

ZunResult CZunTextParagraphs::GetIndents(const TextRange* range, int64_t& left, int64_t& right, int64_t& first,
                                         uint32_t& uniformBits) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  SteParagraphMask mask;
  const SteParagraphRecord format = t.formatOver(range, mask);
  left = format.leftIndent;
  right = format.rightIndent;
  first = format.firstIndent;
  uniformBits = (mask.has(paragraph_field::leftIndent) ? 1u : 0u) | (mask.has(paragraph_field::rightIndent) ? 2u : 0u) |
                (mask.has(paragraph_field::firstIndent) ? 4u : 0u);
  return kOk;
}

ZunResult CZunTextParagraphs::SetIndents(const TextRange* range, int64_t left, int64_t right, int64_t first,
                                         uint32_t mask) {
  CZunText& t = self();
  SteParagraphRecord format;
  format.leftIndent = left;
  format.rightIndent = right;
  format.firstIndent = first;
  SteParagraphMask fields;
  if (mask & 1) fields.set(paragraph_field::leftIndent);
  if (mask & 2) fields.set(paragraph_field::rightIndent);
  if (mask & 4) fields.set(paragraph_field::firstIndent);
  return t.applyParagraph(range, format, fields);
}

ZunResult CZunTextParagraphs::GetSpacing(const TextRange* range, int64_t& top, int64_t& bottom, uint32_t& uniformBits) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  SteParagraphMask mask;
  const SteParagraphRecord format = t.formatOver(range, mask);
  top = format.spaceBefore;
  bottom = format.spaceAfter;
  uniformBits = (mask.has(paragraph_field::spaceBefore) ? 1u : 0u) | (mask.has(paragraph_field::spaceAfter) ? 2u : 0u);
  return kOk;
}

ZunResult CZunTextParagraphs::SetSpacing(const TextRange* range, int64_t top, int64_t bottom, uint32_t mask) {
  CZunText& t = self();
  SteParagraphRecord format;
  format.spaceBefore = top;
  format.spaceAfter = bottom;
  SteParagraphMask fields;
  if (mask & 1) fields.set(paragraph_field::spaceBefore);
  if (mask & 2) fields.set(paragraph_field::spaceAfter);
  return t.applyParagraph(range, format, fields);
}

ZunResult CZunTextParagraphs::GetTabCount(const TextRange* range, int64_t& count) {
  CZunText& t = self();
  count = 0;
  if (!t.document_) return kErrBadParam;
  std::vector<SteTabUse> tabs;
  ste_GetTabs(*t.document_, t.toBytes(range), tabs, nullptr, nullptr);
  count = static_cast<int64_t>(tabs.size());
  return kOk;
}

ZunResult CZunTextParagraphs::GetTab(const TextRange* range, int64_t index, int32_t& type, int64_t& position,
                                     bool& uniform) {
  CZunText& t = self();
  type = 0;
  position = 0;
  uniform = false;
  if (!t.document_) return kErrBadParam;
  std::vector<SteTabUse> tabs;
  std::vector<int64_t> same;
  ste_GetTabs(*t.document_, t.toBytes(range), tabs, &same, nullptr);
  // An index past the last tab reads the last one; with no tabs there is none to read.
  if (index < 1 || tabs.empty()) return kErrOutOfRange;
  const auto i = std::min(static_cast<size_t>(index - 1), tabs.size() - 1);
  type = static_cast<int32_t>(tabs[i].tab.tabKind);
  position = tabs[i].tab.tabPosition;
  uniform = i < same.size() && same[i] != 0;
  return kOk;
}

ZunResult CZunTextParagraphs::AddTab(const TextRange* range, int32_t type, int64_t position) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  ste_SetTab(*t.document_, t.toBytes(range), {type, position, 0, 0}, t.drawMode_);
  return kOk;
}

ZunResult CZunTextParagraphs::RemoveTab(const TextRange* range, int64_t position) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  ste_SetTab(*t.document_, t.toBytes(range), {0, position, 0, 0}, t.drawMode_);
  return kOk;
}

ZunResult CZunTextParagraphs::GetInsertionLineHeight(int64_t& height) {
  CZunText& t = self();
  height = 0;
  if (!t.document_) return kErrBadParam;
  int64_t start = 0, end = 0;
  t.GetSelection(start, end);
  height = static_cast<int64_t>(t.EnsureView().InsertionLineHeight(std::min(start, end)));
  return kOk;
}

// Named styles.

int64_t CZunTextStylesheet::namedStyleIndex(std::string_view name) {
  CZunText& t = self();
  return ste_FindNamedStyle(*t.document_, &name);
}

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
  if (ste_GetNamedStyleName(*t.document_, index, &entry)) name = std::string(entry.nameText());
  return kOk;
}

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
  const int16_t definition = existing > 0 ? t.document_->namedStyles[static_cast<size_t>(existing - 1)].styleId : 0;
  if (definition != 0) {
    SteStyleRecord redefined = style;
    redefined.namedStyleIndex = 0;
    ste_ChangeNamedStyle(*t.document_, definition, redefined, &font, t.drawMode_);
  } else {
    ste_AddNamedStyle(*t.document_, name, &style, &font, nullptr);
  }
  ste_ApplyNamedStyle(*t.document_, t.toBytes(range), name, t.drawMode_);
  return kOk;
}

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
  if (index <= 0) return kErrOutOfRange;
  SteStyleRecord style;
  SteFontRecord font;
  ste_GetNamedStyle(document, index, &style, &font, nullptr);
  change(style, font);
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
  ste_GetNamedStyle(*t.document_, index, nullptr, &record, nullptr);
  font = std::string(ste_FontNameText(record.name));
  return kOk;
}

ZunResult CZunTextStylesheet::SetStyleFont(std::string_view name, std::string_view font) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  return redefine(*t.document_, namedStyleIndex(name), t.drawMode_, [&](SteStyleRecord&, SteFontRecord& record) {
    ste_SetFontNameText(record.name, font);
    record.flags &= static_cast<uint16_t>(~1u);
  });
}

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

ZunResult CZunTextStylesheet::SetStyleSize(std::string_view name, int64_t points) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  return redefine(*t.document_, namedStyleIndex(name), t.drawMode_,
                  [&](SteStyleRecord& style, SteFontRecord&) { style.pointSize = points * kFixedOne; });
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

// Hyperlinks and targets.

int64_t CZunTextHypertext::linkPosition(int64_t position) {
  CZunText& t = self();
  if (position >= 0) return tmb_CharToByte(*t.document_, std::min(position, t.TextEnd()));
  int64_t start = 0, end = 0;
  ste_GetSelection(*t.document_, &start, &end);
  return std::min(start, end);
}

ZunResult CZunTextHypertext::SetHyperlinkCallback(IZunTextHyperlinkCallback* callback) {
  CZunText& t = self();
  t.hyperlinkCallback_ = callback;
  if (t.document_) ste_SetLinkCallbacks(*t.document_, &tmb_HyperlinkCallback, nullptr);
  return kOk;
}

ZunResult CZunTextHypertext::IsHyperlinkRange(const TextRange& byteRange) {
  CZunText& t = self();
  if (!t.document_) return 0;
  for (const SteLinkRecord& link : t.document_->linkSources) {
    if (link.start > t.document_->textLength) break;
    if (link.start < byteRange.end && byteRange.start < link.end) return 1;
    if (byteRange.start == byteRange.end && link.contains(byteRange.start)) return 1;
  }
  return 0;
}

ZunResult CZunTextHypertext::SetUseHypertextStyles(bool flag) {
  CZunText& t = self();
  if (flag == t.useHypertextStyles_) return kOk;
  t.useHypertextStyles_ = flag;
  if (!t.document_) return kOk;
  if (flag) {
    ste_SetSourceLinkColors(*t.document_, kSteSourceNormalColor, kSteSourceActiveColor, kSteSourceVisitedColor);
  } else if (const SteLinkRecord* link = firstLink(*t.document_)) {
    hideLinkStyles(*t.document_, *link);
  }
  ste_InvalidateRange(*t.document_, 0, t.document_->textLength);
  if (t.view_) t.view_->stylesChanged();
  return kOk;
}

ZunResult CZunTextHypertext::GetTargetCount(int64_t& count) {
  CZunText& t = self();
  count = t.document_ ? linkCount(*t.document_, t.document_->linkTargets) : 0;
  return kOk;
}

ZunResult CZunTextHypertext::GetTargetName(int64_t index, std::string& name) {
  CZunText& t = self();
  name.clear();
  if (!t.document_ || index < 1 || index > linkCount(*t.document_, t.document_->linkTargets)) return kErrOutOfRange;
  name = t.document_->linkTargets[static_cast<size_t>(index - 1)].text;
  return kOk;
}

ZunResult CZunTextHypertext::FindTarget(std::string_view name, int64_t& position) {
  CZunText& t = self();
  position = -1;
  if (!t.document_) return kErrBadParam;
  for (const SteLinkRecord& target : t.document_->linkTargets) {
    if (target.text == name && target.start <= t.document_->textLength) {
      position = tmb_ByteToChar(*t.document_, target.start);
      break;
    }
  }
  return kOk;
}

ZunResult CZunTextHypertext::ScrollToTarget(std::string_view name) {
  CZunText& t = self();
  int64_t position = -1;
  t.FindTarget(name, position);
  if (position < 0) return kOk;
  t.EnsureView();
  ste_ScrollLinkIntoView(*t.document_, tmb_CharToByte(*t.document_, position));
  return kOk;
}

ZunResult CZunTextHypertext::AddTarget(int64_t position, std::string_view name) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  int64_t existing = -1;
  t.FindTarget(name, existing);
  if (existing >= 0) return kOk;
  const int64_t at = linkPosition(position);
  const SteRange range{at, at};
  ste_NewTargetLink(*t.document_, &range, name, nullptr, 1, 0, 0, t.drawMode_ != kTextDrawNone);
  return kOk;
}

ZunResult CZunTextHypertext::RemoveTarget(std::string_view name) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  for (const SteLinkRecord& target : t.document_->linkTargets) {
    if (target.text == name) {
      ste_RemoveTargetLink(*t.document_, target.start, t.drawMode_ != kTextDrawNone);
      break;
    }
  }
  return kOk;
}

ZunResult CZunTextHypertext::GetHyperlinkCount(int64_t& count) {
  CZunText& t = self();
  count = t.document_ ? linkCount(*t.document_, t.document_->linkSources) : 0;
  return kOk;
}

ZunResult CZunTextHypertext::GetHyperlink(int64_t position, bool& found, std::string& linkText) {
  CZunText& t = self();
  found = false;
  linkText.clear();
  if (!t.document_) return kErrBadParam;
  const std::optional<SteLinkRecord> link =
      ste_GetLinkAt(*t.document_, SteLinkList::Sources, linkPosition(position), false);
  if (!link) return kOk;
  found = true;
  linkText = link->text;
  return kOk;
}

ZunResult CZunTextHypertext::GetHyperlinkRange(int64_t position, int64_t& start, int64_t& end) {
  CZunText& t = self();
  start = end = 0;
  if (!t.document_) return kErrBadParam;
  const std::optional<SteLinkRecord> link =
      ste_GetLinkAt(*t.document_, SteLinkList::Sources, linkPosition(position), false);
  if (!link) return kOk;
  start = tmb_ByteToChar(*t.document_, link->start);
  end = tmb_ByteToChar(*t.document_, link->end);
  return kOk;
}

ZunResult CZunTextHypertext::SetHyperlink(const TextRange* range, std::string_view linkText) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  const SteRange* bytes = t.toBytes(range);
  SteRange target;
  if (bytes) {
    target = *bytes;
  } else {
    ste_GetSelection(*t.document_, &target.start, &target.end);
  }
  if (target.start > target.end) std::swap(target.start, target.end);
  if (linkText.empty() || target.start == target.end) {
    for (size_t i = t.document_->linkSources.size(); i-- > 0;) {
      const SteLinkRecord& link = t.document_->linkSources[i];
      if (link.start < target.end && target.start < link.end) ste_DeleteLink(*t.document_, SteLinkList::Sources, i);
    }
    return kOk;
  }
  // A new link joins the links it overlaps into one over all of them.
  // A new link takes the styles of the first one, so that every link of a text looks alike.
  const SteLinkRecord* first = firstLink(*t.document_);
  const uint16_t normal = first ? first->normalStyle : 0;
  const uint32_t activeAndVisited = first ? uint32_t{first->activeStyle} | uint32_t{first->visitedStyle} << 16 : 0;
  const bool hadLink = first != nullptr;
  ste_NewSourceLink(*t.document_, &target, linkText, std::nullopt, &tmb_HyperlinkCallback, 1, 0, normal,
                    activeAndVisited, t.drawMode_ != kTextDrawNone);
  if (!hadLink && !t.useHypertextStyles_) {
    if (const SteLinkRecord* link = firstLink(*t.document_)) hideLinkStyles(*t.document_, *link);
  }
  return kOk;
}

ZunResult CZunTextHypertext::RemoveHyperlink(int64_t position) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  ste_RemoveSourceLink(*t.document_, linkPosition(position), t.drawMode_ != kTextDrawNone);
  return kOk;
}

ZunResult CZunTextHypertext::GetHyperlinkState(int64_t position, int32_t& state) {
  CZunText& t = self();
  state = 0;
  if (!t.document_) return kErrBadParam;
  const std::optional<SteLinkRecord> link =
      ste_GetLinkAt(*t.document_, SteLinkList::Sources, linkPosition(position), false);
  if (!link) return kOk;
  state = link->currentStyle == link->activeStyle ? 1 : link->currentStyle == link->visitedStyle ? 2 : 0;
  if (link->activeStyle == link->normalStyle && link->currentStyle == link->normalStyle) state = 0;
  return kOk;
}

ZunResult CZunTextHypertext::SetHyperlinkState(int64_t position, int32_t state) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  const SteLinkState value = state == 1   ? SteLinkState::Active
                             : state == 2 ? SteLinkState::Visited
                                          : SteLinkState::Normal;
  ste_SetSourceLinkState(*t.document_, linkPosition(position), value, t.drawMode_ != kTextDrawNone);
  return kOk;
}

// Lines and paragraphs, as the view tree lays them out.

ZunResult CZunTextLineNumbers::GetLineCount(int64_t* count) {
  CZunText& t = self();
  if (!count) return kOk;
  *count = t.document_ ? t.EnsureView().lineCount() : 0;
  return kOk;
}

ZunResult CZunTextLineNumbers::PositionToLine(int64_t position, int32_t, int64_t& line) {
  CZunText& t = self();
  line = 1;
  if (!t.document_ || t.document_->textLength == 0) return kOk;
  line = t.EnsureView().lineOf(std::clamp<int64_t>(position, 0, t.TextEnd()), true);
  return kOk;
}

ZunResult CZunTextLineNumbers::LineToRange(int64_t line, int64_t& start, int64_t& end) {
  CZunText& t = self();
  start = end = 0;
  if (!t.document_) return kOk;
  t.EnsureView().lineBounds(line, start, end);
  return kOk;
}

ZunResult CZunTextLineNumbers::LineToRect(int64_t line, int32_t flags, SteRect& rect) {
  CZunText& t = self();
  rect = {};
  if (!t.document_) return kOk;
  t.EnsureView().lineRect(line, flags != 0, rect);
  return kOk;
}

ZunResult CZunTextLineNumbers::GetParagraphCount(int64_t& count) {
  CZunText& t = self();
  count = t.view_ ? t.view_->GetParagraphCount() : 0;
  return kOk;
}

ZunResult CZunTextLineNumbers::PositionToParagraph(int64_t position, int64_t& paragraph) {
  CZunText& t = self();
  paragraph = 0;
  if (!t.document_ || !t.view_ || t.document_->textLength == 0) return kOk;
  paragraph = t.view_->ParagraphOfChar(position);
  return kOk;
}

ZunResult CZunTextLineNumbers::ParagraphToRange(int64_t paragraph, int64_t& start, int64_t& end) {
  CZunText& t = self();
  start = end = 0;
  if (!t.view_) return kOk;
  t.view_->ParagraphRange(paragraph, start, end);
  return kOk;
}

ZunResult CZunTextLineNumbers::ParagraphToRect(int64_t paragraph, int32_t flags, SteRect& rect) {
  CZunText& t = self();
  rect = {};
  if (!t.view_) return kOk;
  rect = t.view_->ParagraphRect(paragraph);
  // As every rectangle of lines, moved by the scroll unless the flags ask for the document's own.
  if (flags == 0 && t.document_) ste_OffsetRect(rect, -t.document_->scroll.position.h, -t.document_->scroll.position.v);
  return kOk;
}

}  // namespace ruvi
