// The member properties of fields and buttons.
#include <algorithm>
#include <cstdint>

#include "graphics/fonts/font_cache.h"
#include "graphics/fonts/text_style.h"
#include "movie/media/field_chunk.h"
#include "movie/media/field_data.h"
#include "movie/media/handler_kit.h"
#include "movie/member/residency.h"
#include "movie/records/movie_context.h"
#include "movie/upcalls.h"
#include "platform/resources/resources.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

using Tag = FieldAttributeTag;

// The platform whose font names scripts use.
constexpr int32_t kScriptPlatformString = 5400;

// The bits of the FontStyle property, and the face bits that they stand for.
constexpr std::pair<int32_t, uint32_t> kStyleBits[] = {
    {0x1, kFaceBold},     {0x2, kFaceItalic}, {0x4, kFaceUnderline},   {0x8, kFaceShadow},
    {0x10, kFaceOutline}, {0x20, kFaceBoxed}, {0x4000, kFaceCondense}, {0x8000, kFaceExtend},
};

// What a property function works with during one call. `access` builds it while it holds the media
// lock and only when the text is there, so `text()` may dereference without a test. It holds
// references, so it must not be kept after the call.
struct Access {
  StageContext* stage;
  MemberRecord& member;
  FieldData& field;
  MemberPropertyValue& value;

  FieldText& text() const { return *field.text; }
  // Only the start of the range is looked at: a range of mixed styles answers with the style of
  // its first character.
  const TextStyle& style() const { return fld_GetStyleAt(text(), value.start); }
  Ref<FieldText> scaledText() const { return mbr_GetStageScaledText(member, stage); }

  bool answer(int32_t integer) const {
    value.integer = integer;
    return true;
  }
  // Always true, so that a setter can end by returning it.
  bool changed() const {
    mbr_NoteChange(stage, member, kChangedProperties);
    return true;
  }
  // For the settings from which the layout is made.
  bool layoutChanged(std::initializer_list<FieldAttribute> attributes) const {
    // With no range given the whole text is restyled. If that fails, no change is noted and the
    // setter fails too.
    return fld_ApplyStyle(stage, member, attributes) && changed();
  }
  bool restyle(std::span<const FieldAttribute> attributes) const {
    // Only the range in the value is touched, unlike in `layoutChanged`.
    return fld_ApplyStyle(stage, member, attributes, value.start, value.end);
  }
  bool restyle(const FieldAttribute& attribute) const { return restyle({&attribute, 1}); }

  // The colour that is being set.
  ColorRecord rgb() const {
    if (value.color.isRgb()) return value.color;
    // A colour that is not RGB needs the graphics context of the stage's movie to be looked up;
    // one that cannot be resolved becomes black.
    return clr_ColorToRGB(stage ? stage->movie->context->graphics : nullptr, value.color).value_or(kBlackColor);
  }
  // Between the points of scripts and those of the scaled text. Both are measured from the sprite's corner, so they
  // are scaled as distances: wherever the stage is drawn, its corner is the text's.
  GfxPoint pointInText() const {
    const StageScaling scaling = mbr_GetStageScaling(stage);
    const auto scaled = [](int32_t length, StageScaling::Ratio ratio) {
      // The product is made in 64 bits, as a large coordinate times the drawn length may not fit
      // in 32.
      return static_cast<int32_t>(int64_t{length} * ratio.drawn / ratio.authored);
    };
    // Scaling comes first and the insets are taken off after it; `answerPoint` undoes the two in
    // the opposite order. At 2 to 1 with an inset of 4, x = 30 becomes 60 and then 56, and on the
    // way back 60 and then 30.
    return GfxPoint{scaled(value.point.x, scaling.across), scaled(value.point.y, scaling.down)} -
           mbr_GetTextInsets(member).topLeft();
  }
  bool answerPoint(GfxPoint inText) const {
    const StageScaling scaling = mbr_GetStageScaling(stage);
    const auto authored = [](int32_t length, StageScaling::Ratio ratio) {
      // The division drops the fraction, so a point may not come back exactly: at 3 to 2, 5 is
      // scaled to 7, which returns as 4.
      return static_cast<int32_t>(int64_t{length} * ratio.authored / ratio.drawn);
    };
    const GfxPoint point = inText + mbr_GetTextInsets(member).topLeft();
    value.point = {authored(point.x, scaling.across), authored(point.y, scaling.down)};
    return true;
  }
};

// The cast lets one template serve bytes, integers and scoped enumerations alike.
template <auto Setting>
bool getSetting(const Access& a) {
  return a.answer(static_cast<int32_t>(a.field.*Setting));
}

// The low eight bits are kept, so 300 is stored as 44.
template <uint8_t FieldData::*Setting>
bool setByte(const Access& a) {
  a.field.*Setting = static_cast<uint8_t>(a.value.integer);
  return a.changed();
}

template <uint8_t Flag>
bool getFlag(const Access& a) {
  return a.answer((a.field.flags & Flag) != 0);
}

template <uint8_t Flag>
bool setFlag(const Access& a) {
  a.field.flags = a.value.integer ? a.field.flags | Flag : a.field.flags & ~Flag;
  return a.changed();
}

// The height is that of the laid-out lines, not of the stored rectangle, so it can differ from the
// height last set.
bool getRect(const Access& a) {
  a.value.rect = {0, 0, a.field.rect.width(), fld_GetLinesHeight(a.text())};
  return true;
}

// The page height follows the new rectangle, except that `KeepsPageHeight` leaves one that is not
// 0 alone. A rectangle of 10, 10, 110, 60 is stored as 0, 0, 100, 50, and its width goes to the
// layout so that the lines are broken to fit.
template <bool KeepsPageHeight>
bool setRect(const Access& a) {
  a.field.rect = a.value.rect.offset(-a.value.rect.topLeft());
  if (!KeepsPageHeight || a.field.pageHeight == 0) a.field.pageHeight = a.field.rect.height();
  return a.layoutChanged({{Tag::Width, a.field.rect.width()}});
}

// Drawing needs a stage, so without one the property has no value and the getter fails.
bool getImage(const Access& a) {
  const Ref<Pixmap> image = a.stage ? fld_RenderImage(*a.stage, a.member) : nullptr;
  a.value.other = image;
  return bool(image);
}

bool getPicture(const Access& a) {
  return a.stage && (a.value.handle = pictureOfImage(fld_RenderImage(*a.stage, a.member)));
}

bool getText(const Access& a) {
  a.value.text = a.text().chars;
  return true;
}

// The answer of `mbr_SetFieldText` tells whether the text differs, not whether the call worked, so
// it is not returned: setting the same text again is no failure.
bool setText(const Access& a) {
  mbr_SetFieldText(a.stage, a.member, a.value.text);
  return true;
}

bool getTexts(const Access& a) {
  a.value.other = FieldTexts{a.field.text, a.scaledText()};
  return true;
}

bool getStoredText(const Access& a) {
  std::optional<Bytes> chunk = fld_WriteTextChunk(a.text(), fontMapOfMember(a.stage, a.member));
  return chunk && (a.value.handle = makeRef<MemHandle>(std::move(*chunk)));
}

// The chunk is parsed before anything is replaced, so a bad one leaves the old text in place. The
// last argument of the parser turns off the conversion that loading asks for with older casts.
bool setStoredText(const Access& a) {
  if (!a.value.handle) return false;
  const FontMap& fonts = fontMapOfMember(a.stage, a.member);
  Ref<FieldText> text = fld_ParseTextChunk(a.value.handle->bytes(), layoutOfMember(a.member), fonts, false);
  if (!text) return failMember(a.member, PlayerError::BadTextChunk);
  fld_SetMemberText(a.member, std::move(text));
  // The text was replaced directly here and not through an editing service, so the change has to
  // be announced.
  mbr_NoteMediaChange(a.stage, a.member);
  return true;
}

// A position that is already in force succeeds without noting a change.
bool setScrollTop(const Access& a) { return !fld_SetMemberScrollTop(a.member, a.value.integer) || a.changed(); }

// The answer comes from the layout in use, so it is one of the three alignments even when the
// stored setting is none of them.
bool getAlignment(const Access& a) {
  const FieldAlignment alignment = a.text().layout.alignment;
  return a.answer(static_cast<int32_t>(alignment == FieldAlignment::Center  ? MemberAlignment::Center
                                       : alignment == FieldAlignment::Right ? MemberAlignment::Right
                                                                            : MemberAlignment::Left));
}

bool setAlignment(const Access& a) {
  // The setting must be stored first, because `layoutOfMember` below works out the new alignment
  // from it.
  a.field.alignment = static_cast<MemberAlignment>(a.value.integer);
  // A value outside -1 to 1 is kept as a setting, but the layout stays as it was.
  if (a.field.alignment < MemberAlignment::Right || a.field.alignment > MemberAlignment::Center) return a.changed();
  return a.layoutChanged({{Tag::Alignment, static_cast<int32_t>(layoutOfMember(a.member).alignment)}});
}

bool getBackColor(const Access& a) {
  a.value.color = a.field.background;
  return true;
}

bool setBackColor(const Access& a) {
  a.field.background = a.rgb();
  // The setting holds the colour as RGB, while the text's attribute takes it as a 32-bit pixel;
  // both must change together.
  return a.layoutChanged({{Tag::Background, static_cast<int32_t>(blt_ColorToPixel32(a.rgb(), nullptr))}});
}

bool setBoxType(const Access& a) {
  if (a.value.integer < 0 || a.value.integer > static_cast<int32_t>(BoxType::Limit)) return false;
  a.field.boxType = static_cast<BoxType>(a.value.integer);
  // A box that adjusts shows its text from the top. The stored scroll position is not cleared, so
  // it applies again when another type is chosen.
  fld_SetScrollTop(a.text(), a.field.boxType == BoxType::Adjust ? 0 : a.field.scrollTop);
  return a.changed();
}

bool setButtonType(const Access& a) {
  // Unlike an unknown box type, an unknown button type, or 0, is ignored and still answers true,
  // so the message is not passed on.
  if (a.value.integer <= 0 || a.value.integer > static_cast<int32_t>(ButtonType::Radio)) return true;
  a.field.buttonType = static_cast<ButtonType>(a.value.integer);
  return a.changed();
}

bool getWordWrap(const Access& a) { return a.answer(!(a.field.flags & kFieldNoWordWrap)); }

// The stored flag means the opposite of the property: it is set when wrapping is off. The layout
// takes the value as it is, for both of its wrapping attributes.
bool setWordWrap(const Access& a) {
  a.field.flags = a.value.integer ? a.field.flags & ~kFieldNoWordWrap : a.field.flags | kFieldNoWordWrap;
  return a.layoutChanged({{Tag::WordBreak, a.value.integer}, {Tag::Wrap, a.value.integer}});
}

bool getFont(const Access& a) {
  // The default font may be held under a placeholder name, so the real name is given out in its
  // place.
  a.value.text = font_IsDefaultName(a.style().fontName) ? font_GetDefaultFontName() : a.style().fontName;
  return !a.value.text.empty();
}

bool setFont(const Access& a) {
  // Without a stage there is no movie map, and the substitution gets a null one.
  const FontSubstMap* movieMap = a.stage ? a.stage->movie->fontSubstMap.get() : nullptr;
  const FontSubstitute font = font_Substitute(movieMap, res_GetString(kScriptPlatformString), a.value.text);
  return a.restyle({.tag = Tag::FontName, .name = font.name});
}

bool getFontSize(const Access& a) { return a.answer(a.style().size); }
// A saved field keeps each run's size in 16 bits and reads a size of 0 as 12, as the field draws it, so a size is
// held as the saved movie will read it.
bool setFontSize(const Access& a) {
  const int32_t size = a.value.integer != 0 ? a.value.integer : kDefaultFontSize;
  return a.restyle({Tag::Size, std::clamp<int32_t>(size, INT16_MIN, INT16_MAX)});
}

bool getFontStyle(const Access& a) {
  int32_t bits = 0;
  // Bold and underlined text, for example, gives 0x1 and 0x4, so 5.
  for (const auto& [bit, face] : kStyleBits) bits |= a.style().face & face ? bit : 0;
  return a.answer(bits);
}

// The faces given become the text's faces, as its font and size do: those it had go first.
bool setFontStyle(const Access& a) {
  // `Plain` has to come before the faces, or it would remove them again. A value of 0x3 gives
  // plain, bold, italic; 0 gives `Plain` alone, which clears the faces. Bits that the table lacks
  // are ignored.
  std::vector<FieldAttribute> attributes{{Tag::Plain, 1}};
  for (const auto& [bit, face] : kStyleBits) {
    if (a.value.integer & bit) attributes.push_back(faceAttribute(face));
  }
  return a.restyle(attributes);
}

bool getForeColor(const Access& a) {
  a.value.color = a.style().color;
  return true;
}

bool setForeColor(const Access& a) {
  return a.restyle({Tag::Color, static_cast<int32_t>(blt_ColorToPixel32(a.rgb(), nullptr))});
}

bool getLineCount(const Access& a) { return a.answer(fld_CountLines(a.text())); }
// The range's start is a line here, and the height is of that one line, while the setter below
// gives a fixed height to the whole text.
bool getLineHeight(const Access& a) { return a.answer(fld_GetLinesHeight(a.text(), a.value.start, 1)); }
bool setLineHeight(const Access& a) { return a.layoutChanged({{Tag::FixedLineHeight, a.value.integer}}); }

bool getInsets(const Access& a) {
  a.value.rect = mbr_GetTextInsets(a.member);
  return true;
}

// A point beyond the end of a line finds the start of the next, and means the character before that.
bool getCharAtPoint(const Access& a) {
  const Ref<FieldText> text = a.scaledText();
  const std::optional<FieldHit> hit = fld_CharAtPoint(*text, a.pointInText());
  // Characters are numbered from 1, and 0 means that none was hit. If the first line holds offsets
  // 0 to 4, a point past its end finds offset 5 with the hit still on the first line; 5 is then
  // the number of the character at offset 4. A plain hit on offset 2 answers 3.
  return a.answer(!hit ? 0 : hit->line < fld_LineOfOffset(*text, hit->offset) ? hit->offset : hit->offset + 1);
}

bool getLineAtPoint(const Access& a) {
  const std::optional<FieldHit> hit = fld_CharAtPoint(*a.scaledText(), a.pointInText());
  // Lines are numbered from 1 as well, with 0 for a point that hits none.
  return a.answer(hit ? hit->line + 1 : 0);
}

bool getPointOfChar(const Access& a) {
  const Ref<FieldText> text = a.scaledText();
  // Scripts count from 1 and offsets from 0. The wrapping subtraction keeps the lowest integer,
  // which a script may pass, from overflowing.
  const int32_t offset = fld_CharToOffset(*text, wrappingSub(a.value.start, 1));
  const std::optional<GfxPoint> pen = fld_PointOfOffset(*text, offset);
  // With no position to give, the answer is the text's top left corner, not a failure.
  if (!pen) return a.answerPoint({});
  // The pen is measured from the start of its line, which a centred or right-aligned field moves along.
  const int32_t line = fld_LineOfOffset(*text, offset);
  // A pen at 12 in a line that starts at 40 gives 52. An offset that belongs to no line adds
  // nothing.
  return a.answerPoint({wrappingAdd(pen->x, line >= 0 ? text->lines[line].x : 0), pen->y});
}

// The point lies at the text's left edge, whatever the alignment of the line.
bool getPointOfLine(const Access& a) {
  return a.answerPoint({0, fld_LineTop(*a.scaledText(), wrappingSub(a.value.start, 1))});
}

bool getHilite(const Access& a) { return a.answer(a.member.has(kMemberHilited)); }

bool setHilite(const Access& a) {
  // The hilite is often set to what it already is; returning here avoids noting a change that did
  // not happen.
  if (a.member.has(kMemberHilited) == (a.value.integer != 0)) return true;
  a.member.set(kMemberHilited, a.value.integer);
  return a.changed();
}

// A row without `set` is a property that can only be read.
struct PropertyRow {
  MemberPropertyCode code;
  MemberType onlyFor;
  bool (*get)(const Access&);
  bool (*set)(const Access&) = nullptr;
};

using Code = MemberPropertyCode;
constexpr MemberType kBoth = MemberType::Any;
constexpr MemberType kFields = MemberType::Field;

// The first row with a matching code is taken, so a code must appear only once. Read-only
// properties leave out the last column.
constexpr PropertyRow kProperties[] = {
    {Code::Rect, kBoth, &getRect, &setRect<false>},
    {Code::RectKeepingPageHeight, kBoth, &getRect, &setRect<true>},
    {Code::Picture, kBoth, &getPicture},
    {Code::Text, kBoth, &getText, &setText},
    {Code::ScrollTop, kFields, &getSetting<&FieldData::scrollTop>, &setScrollTop},
    {Code::PageHeight, kFields, &getSetting<&FieldData::pageHeight>},
    {Code::Image, kBoth, &getImage},
    {Code::Alignment, kBoth, &getAlignment, &setAlignment},
    {Code::AutoTab, kFields, &getFlag<kFieldAutoTab>, &setFlag<kFieldAutoTab>},
    {Code::BackColor, kBoth, &getBackColor, &setBackColor},
    {Code::Border, kFields, &getSetting<&FieldData::border>, &setByte<&FieldData::border>},
    {Code::BoxDropShadow, kFields, &getSetting<&FieldData::boxDropShadow>, &setByte<&FieldData::boxDropShadow>},
    {Code::BoxType, kFields, &getSetting<&FieldData::boxType>, &setBoxType},
    {Code::ButtonType, MemberType::Button, &getSetting<&FieldData::buttonType>, &setButtonType},
    {Code::DropShadow, kFields, &getSetting<&FieldData::dropShadow>, &setByte<&FieldData::dropShadow>},
    {Code::Editable, kFields, &getFlag<kFieldEditable>, &setFlag<kFieldEditable>},
    {Code::Font, kBoth, &getFont, &setFont},
    {Code::FontSize, kBoth, &getFontSize, &setFontSize},
    {Code::FontStyle, kBoth, &getFontStyle, &setFontStyle},
    {Code::ForeColor, kBoth, &getForeColor, &setForeColor},
    {Code::LineCount, kFields, &getLineCount},
    {Code::LineHeight, kBoth, &getLineHeight, &setLineHeight},
    {Code::Margin, kFields, &getSetting<&FieldData::margin>, &setByte<&FieldData::margin>},
    {Code::FieldTexts, kBoth, &getTexts},
    {Code::WordWrap, kFields, &getWordWrap, &setWordWrap},
    {Code::StoredText, kBoth, &getStoredText, &setStoredText},
    {Code::TextInsets, kBoth, &getInsets},
    {Code::CharAtPoint, kFields, &getCharAtPoint},
    {Code::LineAtPoint, kFields, &getLineAtPoint},
    {Code::PointOfChar, kFields, &getPointOfChar},
    {Code::PointOfLine, kFields, &getPointOfLine},
    {Code::Hilite, kBoth, &getHilite, &setHilite},
};

// `which` picks the getter or the setter of the row, so both directions share the same tests. The
// row is checked before the lock is taken, so a property that is not served here does not touch
// the media.
bool access(MediaMessage& message, bool (*PropertyRow::*which)(const Access&)) {
  MemberRecord& member = *message.member;
  const auto row = std::ranges::find(kProperties, message.property, &PropertyRow::code);
  if (row == std::end(kProperties) || !(row->*which)) return false;
  if (row->onlyFor != kBoth && row->onlyFor != member.type) return false;
  // The lock must come before the test of `field.text`, which is null while the member is not
  // loaded, and it lasts until the property function has returned.
  const MediaLock lock(message.stage, member);
  FieldData& field = member.data<FieldData>();
  return lock && field.text && (row->*which)({message.stage, member, field, *message.value});
}

}  // namespace

bool getFieldProperty(MediaMessage& message) { return access(message, &PropertyRow::get); }
bool setFieldProperty(MediaMessage& message) { return access(message, &PropertyRow::set); }

}  // namespace ruvi
