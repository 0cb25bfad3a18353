/*
 * Keeps the text state of field and button members consistent: the text, its scroll position,
 * selection, caret and a scaled copy for drawing, which live together in FieldData. The editing
 * functions hold the text resident through a LockedField and then note the change. A replaced text
 * or a new scroll position goes through fld_SetMemberText, which also drops the scaled copy, and
 * mbr_GetStageScaledText makes that copy again when it is next wanted. fld_ScrollMember reckons in
 * lines and hands the resulting pixels to fld_SetMemberScrollTop.
 */
#include "movie/media/field_data.h"

#include <algorithm>
#include <numeric>

#include "graphics/fields/field_lines.h"
#include "graphics/fonts/font_cache.h"
#include "graphics/port/port_drawing.h"
#include "movie/cast/cast_table.h"
#include "movie/fonts/font_map.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/member/type_services.h"
#include "movie/upcalls.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

constexpr int32_t kFixedOne = 0x10000;
constexpr GfxRect kPushButtonInsets{2, 2, 2, 2};
constexpr GfxRect kMarkedButtonInsets{16, 1, 0, 0};

// Holds the text of a field or a button resident for a scope.
class LockedField {
 public:
  // data_ stays null for a member of another type or one whose lock fails, and a member without a
  // text tests false as well. Test the object before using it, as its operators do not check.
  LockedField(StageContext* stage, MemberRecord& member) {
    if (isTextMember(member) && lock_.emplace(stage, member)) data_ = &member.data<FieldData>();
  }
  explicit operator bool() const { return data_ && data_->text; }
  FieldData* operator->() const { return data_; }
  FieldData& operator*() const { return *data_; }

 private:
  std::optional<MediaLock> lock_;
  FieldData* data_ = nullptr;
};

int32_t saturate(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

struct Ratio {
  Ratio(int32_t drawn, int32_t authored) : drawn(std::max(drawn, 1)), authored(std::max(authored, 1)) {}
  // The constructor keeps both sides at 1 or more, so the division is defined. The product is
  // formed in 64 bits and the quotient cut towards zero: 3 to 2 makes 7 of a length of 5.
  int32_t of(int32_t length) const { return saturate(int64_t{length} * drawn / authored); }
  // What was positive stays so.
  int32_t ofSize(int32_t size) const { return size > 0 ? std::max(of(size), 1) : size; }

  int32_t drawn;
  int32_t authored;
};

Ref<FieldText> scaledCopy(const FieldText& text, Ratio across, Ratio down) {
  Ref<FieldText> copy = fld_CopyText(text);
  const auto scaleStyle = [&](TextStyle& style) {
    for (int32_t* size : {&style.size, &style.lineHeight, &style.ascent}) *size = down.ofSize(*size);
    font_ResolveStyle(style);
  };
  std::ranges::for_each(copy->styles, scaleStyle);
  scaleStyle(copy->defaultStyle);
  copy->layout.width = across.of(text.layout.width);
  copy->layout.fixedLineHeight = down.ofSize(text.layout.fixedLineHeight);
  copy->scrollTop = down.of(text.scrollTop);
  copy->scrollLeft = across.of(text.scrollLeft);
  fld_DropLines(*copy);
  return copy;
}

int32_t lineAt(FieldText& text, int32_t y) { return fld_CharAtPoint(text, {0, y}).value_or(FieldHit{}).line; }

int32_t topLineShowing(FieldText& text, int32_t offset, int32_t top, int32_t boxHeight) {
  const int32_t line = fld_LineOfOffset(text, fld_CharToOffset(text, offset));
  if (line < 0 || (line >= top && line < top + fld_CountFullLinesInHeight(text, top, true, boxHeight) - 1)) return top;
  if (offset == 0) return 0;
  return line - fld_CountFullLinesInHeight(text, line, false, boxHeight - fld_GetLinesHeight(text, line, 1)) + 1;
}

// The result may lie outside the text; fld_ScrollMember limits it. It is 64-bit so that top plus
// or minus a large amount does not overflow.
int64_t wantedTopLine(FieldData& field, int32_t top, int32_t last, ScrollKind kind, bool up, int32_t amount) {
  FieldText& text = *field.text;
  int64_t distance = amount;
  switch (kind) {
    case ScrollKind::Extreme: return up ? 0 : last;
    case ScrollKind::ToLine: return amount;
    case ScrollKind::ToCharacter: return topLineShowing(text, amount, top, field.rect.height());
    // The amount is a pixel position in the whole text, and lineAt wants it relative to the box:
    // 50 with a scrollTop of 30 asks for y 20.
    case ScrollKind::Position: return lineAt(text, wrappingSub(amount, field.scrollTop));
    case ScrollKind::Page:
      // One line of the old page stays in view.
      distance *= fld_CountLinesInHeight(text, top, !up, field.rect.height());
      // With five lines in the box, one page moves by 4 and two pages by 2 * 5 - 1 = 9, while a
      // distance of a single line still moves by 1.
      if (distance > 1) --distance;
      [[fallthrough]];
    default: return up ? top - distance : top + distance;
  }
}

// An end before the start gives an empty selection at the start. The caret is limited from above
// alone.
void clampToText(FieldData& field, int32_t start, int32_t end) {
  field.selection.start = fld_CharToOffset(*field.text, start);
  field.selection.end = std::max(fld_CharToOffset(*field.text, end), field.selection.start);
  field.caret = std::min(field.caret, field.text->length());
}

}  // namespace

FieldLayout layoutOfMember(MemberRecord& member) {
  const FieldData& field = member.data<FieldData>();
  // A Field can turn wrapping off; other members wrap whatever the flag says.
  const bool wraps = member.type != MemberType::Field || !(field.flags & kFieldNoWordWrap);
  return {.width = field.rect.width(),
          .alignment = field.alignment == MemberAlignment::Center  ? FieldAlignment::Center
                       : field.alignment == MemberAlignment::Right ? FieldAlignment::Right
                                                                   : FieldAlignment::Left,
          .wordBreak = wraps,
          .wrap = wraps,
          .fixedLineHeight = field.fixedLineHeight,
          .background = field.background};
}

void fld_SetMemberText(MemberRecord& member, Ref<FieldText> text) {
  FieldData& field = member.data<FieldData>();
  if (text && field.boxType != BoxType::Adjust) fld_SetScrollTop(*text, field.scrollTop);
  field.text = std::move(text);
  field.scaledText = nullptr;
}

FontMap& fontMapOfMember(StageContext* stage, const MemberRecord& member) {
  if (const MovieRecord* movie = stage ? stage->movie : mbr_GetCastLib(member)->movie) {
    // The map of the member's own cast comes first, then that of the cast at position 1.
    for (const int position : {int{mov_FindCastEntry(*movie, member.ref.castLib)}, 1}) {
      const CastEntry* entry = plr_GetCastLibAtPosition(*movie, position);
      if (entry && entry->fontMap) return *entry->fontMap;
    }
  }
  // One map is shared by the calls that find no other and is emptied each time, so what a caller
  // adds to it lasts until the next such call.
  static FontMap none;
  return none = {};
}

void fld_UpdateLineCache(StageContext*, MemberRecord& member) {
  FieldData& field = member.data<FieldData>();
  field.scaledText = nullptr;
  if (!field.text) return;
  // The text may have become shorter, so the old selection is limited against it again.
  clampToText(field, field.selection.start, field.selection.end);
  if (field.boxType == BoxType::Adjust || member.type == MemberType::Button) {
    field.pageHeight = fld_GetLinesHeight(*field.text);
  }
}

bool mbr_SetFieldText(StageContext* stage, MemberRecord& member, std::string_view chars) {
  const LockedField field(stage, member);
  if (!field || field->text->chars == chars) return false;
  const Ref<FieldText> text = fld_NewText(chars, fld_GetStyleAt(*field->text, 0), field->text->layout);
  if (!text) return false;
  fld_SetMemberText(member, text);
  // Goes back to the top when the new text is lower than the page or ends above the scroll
  // position: with a pageHeight of 100 and a scrollTop of 150, a text 120 high is less than 150
  // and scrollTop becomes 0.
  if (field->boxType != BoxType::Adjust && field->scrollTop != 0 &&
      fld_GetLinesHeight(*text) < std::max(field->pageHeight, field->scrollTop)) {
    fld_SetMemberScrollTop(member, 0);
  }
  mbr_NoteMediaChange(stage, member);
  return true;
}

bool fld_ReplaceRange(StageContext* stage, MemberRecord& member, std::string_view chars, int32_t start, int32_t end) {
  const LockedField field(stage, member);
  if (!field) return false;
  const std::string inserted(chars);  // which may lie in the text
  FieldText& text = *field->text;
  fld_DeleteText(text, start, wrappingSub(end, start));
  fld_InsertText(text, inserted, start);
  field->caret = fld_CharToOffset(text, saturate(start + std::ssize(inserted)));
  fld_ScrollMember(stage, member, ScrollKind::ToCharacter, false, field->boxType == BoxType::Scroll ? field->caret : 0);
  mbr_NoteMediaChange(stage, member);
  return true;
}

bool fld_ApplyStyle(StageContext* stage, MemberRecord& member, std::span<const FieldAttribute> attributes,
                    int32_t start, int32_t end) {
  const LockedField field(stage, member);
  if (!field) return false;
  fld_SetAttributes(*field->text, start, saturate(int64_t{end} - start), attributes);
  mbr_NoteMediaChange(stage, member);
  return true;
}

bool mbr_SetFieldSelection(StageContext* stage, MemberRecord& member, int32_t start, int32_t end) {
  const LockedField field(stage, member);
  if (!field) return false;
  clampToText(*field, start, end);
  mbr_NoteChange(stage, member, kChangedProperties);
  return true;
}

bool fld_SetMaxLength(StageContext* stage, MemberRecord& member, int32_t position) {
  const LockedField field(stage, member);
  if (!field) return false;
  // The position becomes the caret, held to the text's length; fld_GetMaxLength reads that same
  // value back, or -1 without a text.
  field->caret = std::min(position, field->text->length());
  mbr_NoteChange(stage, member, kChangedProperties);
  return true;
}

int32_t fld_GetMaxLength(StageContext* stage, MemberRecord& member) {
  const LockedField field(stage, member);
  return field ? field->caret : -1;
}

void fld_ScrollMember(StageContext* stage, MemberRecord& member, ScrollKind kind, bool up, int32_t amount) {
  const LockedField field(stage, member);
  if (!field || member.type != MemberType::Field) return;
  FieldText& text = *field->text;
  const int32_t hidden = wrappingSub(fld_GetLinesHeight(text), field->pageHeight);
  // The top line at which scrolling down ends: the number of lines it takes to fill the height
  // that does not fit on the page.
  const int32_t last = hidden > 0 ? fld_CountLinesInHeight(text, 0, true, hidden) : 0;
  const int32_t top = lineAt(text, 0);
  const int64_t wanted = wantedTopLine(*field, top, last, kind, up, amount);
  // A text already past last may still move up step by step: with last 10, a top of 9 and a wish
  // for 14 give 10, while a top of 15 and a wish for 13 give 13.
  const int32_t line = wanted > last && wanted > top ? last : std::max(saturate(wanted), 0);
  const int32_t pixels = fld_LineTop(text, std::min(line, static_cast<int32_t>(text.lines.size()) - 1));
  if (fld_SetMemberScrollTop(member, pixels)) mbr_NoteChange(stage, member, kChangedDisplay);
}

bool fld_SetMemberScrollTop(MemberRecord& member, int32_t pixels) {
  FieldData& field = member.data<FieldData>();
  if (std::exchange(field.scrollTop, pixels) == pixels) return false;
  // Setting the same text again passes the new scrollTop on to it and drops the scaled copy.
  // scrollTop has to be stored first, as fld_SetMemberText reads it.
  fld_SetMemberText(member, field.text);
  return true;
}

GfxRect mbr_GetTextInsets(MemberRecord& member) {
  const FieldData& field = member.data<FieldData>();
  if (member.type == MemberType::Button) {
    if (field.buttonType == ButtonType::Push) return kPushButtonInsets;
    const bool marked = field.buttonType == ButtonType::CheckBox || field.buttonType == ButtonType::Radio;
    return marked ? kMarkedButtonInsets : GfxRect{};
  }
  // The box's shadow lies outside the frame, and the text's shadow inside it, past the text.
  const int32_t side = field.border + field.margin;
  // Half the margin counts above the text, in whole pixels: border 1, margin 5 and a box shadow of
  // 2 give the insets 6, 3, 8 and 5.
  const int32_t top = field.border + field.margin / 2;
  const int32_t shadows = field.boxDropShadow + field.dropShadow;
  return {side, top, side + shadows, top + shadows};
}

StageScaling mbr_GetStageScaling(const StageContext* stage) {
  StageScaling scaling;
  // Each stage's ratio multiplies those of the stages inside it. The product is kept in lowest terms, and halved while
  // it does not fit, which takes a few nestings of any scale and leaves a single stage's ratio as it is.
  const auto compose = [](StageScaling::Ratio& ratio, int32_t drawn, int32_t authored) {
    int64_t top = int64_t{ratio.drawn} * std::max(drawn, 1), bottom = int64_t{ratio.authored} * std::max(authored, 1);
    const int64_t common = std::gcd(top, bottom);
    top /= common;
    bottom /= common;
    while (top > INT32_MAX || bottom > INT32_MAX) {
      top = std::max<int64_t>(top / 2, 1);
      bottom = std::max<int64_t>(bottom / 2, 1);
    }
    ratio = {static_cast<int32_t>(top), static_cast<int32_t>(bottom)};
  };
  for (; stage; stage = stage->parent) {
    if (!stage->isScaled) continue;
    compose(scaling.across, stage->scaleDestination.width(), stage->scaleSource.width());
    compose(scaling.down, stage->scaleDestination.height(), stage->scaleSource.height());
  }
  return scaling;
}

// A stage that plays in a sprite is drawn at the scale of that sprite times the scale of the stage around it, and so
// on out to the window, and its texts are laid out for the size at which they are drawn.
Ref<FieldText> mbr_GetStageScaledText(MemberRecord& member, const StageContext* stage) {
  FieldData& field = member.data<FieldData>();
  const StageScaling scaling = mbr_GetStageScaling(stage);
  if (!field.text || scaling.isUnscaled()) return field.text;
  const Ratio across(scaling.across.drawn, scaling.across.authored);
  const Ratio down(scaling.down.drawn, scaling.down.authored);
  const GfxPoint scale{across.of(kFixedOne), down.of(kFixedOne)};
  // The exchange stands first so that the scale is recorded even when there is no copy yet. One
  // copy is cached per member, so stages of different scales that take turns make it anew each
  // time.
  if (std::exchange(field.scale, scale) != scale || !field.scaledText) {
    field.scaledText = scaledCopy(*field.text, across, down);
  }
  return field.scaledText;
}

std::vector<GfxRect> fld_GetScaledHighlight(MemberRecord& member, const StageContext* stage) {
  const auto [start, end] = member.data<FieldData>().selection;
  const Ref<FieldText> text = start < end ? mbr_GetStageScaledText(member, stage) : nullptr;
  if (!text) return {};
  std::vector<GfxRect> rects = fld_HighlightRects(*text, start, end - start, true);
  // A selection that reaches the end of the text has its last rectangle drawn out to the full
  // layout width.
  if (!rects.empty() && end == text->length()) rects.back().right = text->layout.width;
  return rects;
}

Ref<Pixmap> fld_RenderImage(StageContext& stage, MemberRecord& member) {
  const LockedField field(&stage, member);
  if (!field) return nullptr;
  SpriteRecord sprite{.stage = &stage,
                      .channelIndex = kNoChannel,
                      .kind = static_cast<SpriteKind>(askMember(&stage, member, MediaMessageCode::mmSpriteKind)),
                      .memberRef = plr_CastLibIdToPos(*stage.movie, member.ref),
                      .member = &member,
                      .memberType = member.type,
                      .foreColor = kBlackColor,
                      .backColor = kWhiteColor,
                      .width = field->rect.width(),
                      .height = fld_GetLinesHeight(*field->text)};
  // The first pass finds where the field lands. Moving loc back by that corner puts the rect at
  // 0,0: a corner at -4,-3 turns a loc of 0,0 into 4,3, which the second pass applies.
  spr_PrepareField(stage, sprite, kSpriteAnything);
  sprite.loc = sprite.loc - sprite.rect.topLeft();
  spr_PrepareField(stage, sprite, kSpriteLoc);

  const Ref<Pixmap> image = pix_NewPixmap(kFormatRgb32, nullptr, sprite.rect.width(), sprite.rect.height());
  if (!image) return nullptr;
  GfxPort port(image);
  gfx_FillRectWithColor(port, image->bounds(), kWhiteColor);
  spr_DrawField(stage, port, sprite);
  // Comes after the drawing, so that the whole image is opaque whatever the drawing left in the
  // alpha bytes.
  pix_SetAlpha(*image, UINT8_MAX);
  return image;
}

}  // namespace ruvi
