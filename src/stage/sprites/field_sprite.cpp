// The sprites of fields and buttons: the box around the text, and what becomes of the field that is being edited.

#include <algorithm>

#include "graphics/blit/blitter.h"
#include "graphics/fields/field_drawing.h"
#include "graphics/port/port_copy.h"
#include "graphics/port/port_drawing.h"
#include "graphics/port/window_port.h"
#include "movie/media/field_data.h"
#include "movie/member/linked_media.h"
#include "movie/member/residency.h"
#include "movie/records/movie_record.h"
#include "platform/drawing/pixel_formats.h"
#include "stage/sprites/sprite_media.h"
#include "stage/sprites/sprite_types.h"
#include "stage/upcalls.h"
#include "stage/view/stage_view.h"

namespace ruvi {
namespace {

constexpr int kButtonCornerRadius = 5;
// Of a check box or a radio button, from the sprite's top left.
constexpr GfxRect kMarkBox{0, 2, 12, 14};
constexpr int kCheckInset = 2;
constexpr int kRadioDotInset = 3;

enum class CheckStyle : uint8_t { Cross, SmallSquare, Square };

constexpr SpriteInk kInksWithBackground[] = {
    SpriteInk::Copy,     SpriteInk::NotCopy, SpriteInk::Matte,       SpriteInk::Mask,
    SpriteInk::Blend,    SpriteInk::Add,     SpriteInk::SubtractPin, SpriteInk::Lightest,
    SpriteInk::Subtract, SpriteInk::Darkest, SpriteInk::AddPin,
};

using Background = std::optional<ColorRecord>;

MemberRecord* textMemberOf(StageContext& stage, SpriteRecord& sprite) {
  return memberOfType(stage, sprite, MemberType::Field, MemberType::Button);
}

int32_t spr_ScaleStageLength(StageContext& stage, int32_t length) {
  const StageScaling::Ratio down = mbr_GetStageScaling(&stage).down;
  return static_cast<int32_t>(int64_t{length} * down.drawn / down.authored);
}

bool showsCaret(const StageContext& stage, const SpriteRecord& sprite) {
  const SpriteEditing& editing = stage.movie->editing;
  return editing.stage == &stage && editing.channelIndex == sprite.channelIndex;
}

bool hasFocus(const StageContext& stage, const SpriteRecord& sprite) {
  MovieScriptEnv* env = stage.movie->scriptEnv;
  return env && sprite.channelIndex != kNoChannel && fld_IsEditingSprite(*env, sprite);
}

void setCaretArea(const StageContext& stage, const GfxRect& area) {
  if (stage.view) gfx_SetUpdateArea(stage.view->window, area);
}

void forgetCaret(StageContext& stage) {
  setCaretArea(stage, {});
  stage.movie->editing = {};
}

// The editor and the caret lie over the window, where it shows the field, also while a filter has the field, or its
// movie, laid out to be drawn into an image of its own.
GfxRect inWindow(const StageContext& stage, const SpriteRecord& sprite, const GfxRect& box) {
  GfxPoint apart = -sprite.drawnApart;
  for (const StageContext* level = &stage; level; level = level->parent) apart = apart + level->laidApart;
  return box.offset(-apart);
}

void updateCaret(StageContext& stage, FieldText& text, const FieldData& field, const GfxRect& box) {
  SpriteEditing& editing = stage.movie->editing;
  if (!std::exchange(editing.caretPending, false)) return;
  const auto caret = editing.active ? fld_CaretRect(text, field.caret) : std::nullopt;
  setCaretArea(stage, caret ? caret->offset(box.topLeft()).intersection(box) : GfxRect{});
}

void outline(GfxPort& port, ShapeKind shape, const GfxRect& rect, int cornerRadius = 0) {
  gfx_FrameShape(port, shape, rect, cornerRadius, 1, {}, {});
}

GfxRect markBoxOf(const GfxRect& rect) { return kMarkBox.offset(rect.topLeft()); }

// Where the ink keeps a background at all.
bool fillsFieldBox(SpriteInk ink, const FieldData& field) {
  return ink == SpriteInk::Copy || (field.border > 0 && (ink != SpriteInk::Matte || field.margin > 0));
}

void drawFieldBox(GfxPort& port, const GfxRect& rect, SpriteInk ink, const FieldData& field, Background background) {
  const int shadow = field.boxDropShadow;
  const GfxRect shadowBox = rect.intersection(rect.offset(shadow, shadow));
  const GfxRect box = shadowBox.offset(-shadow, -shadow);
  const bool filled = fillsFieldBox(ink, field);
  if (shadow > 0 && filled && background) {
    gfx_FillRectWithColor(port, shadowBox, kBlackColor);
  } else if (shadow > 0) {
    // With no background over it, the shadow shows only where it reaches past the box, or the text would stand on
    // black.
    gfx_FillRectWithColor(port, {std::max(box.right, shadowBox.left), shadowBox.top, shadowBox.right, shadowBox.bottom},
                          kBlackColor);
    gfx_FillRectWithColor(
        port,
        {shadowBox.left, std::max(box.bottom, shadowBox.top), std::max(box.right, shadowBox.left), shadowBox.bottom},
        kBlackColor);
  }
  if (filled && background) gfx_FillRectWithColor(port, box, *background);
  if (field.border > 0) gfx_StrokeRectInset(port, box, field.border, kBlackColor);
}

void drawPushButton(GfxPort& port, const GfxRect& rect, Background background) {
  if (!background) return outline(port, ShapeKind::RoundedRectangle, rect, kButtonCornerRadius);
  gfx_FillShape(port, ShapeKind::RoundedRectangle, rect, kButtonCornerRadius, 1, kBlackColor, {.fore = *background},
                {});
}

void drawCheckMark(GfxPort& port, const GfxRect& box, CheckStyle style) {
  if (style == CheckStyle::Square || style == CheckStyle::SmallSquare) {
    gfx_FillRectWithColor(port, style == CheckStyle::Square ? box : box.inset(kCheckInset, kCheckInset), kBlackColor);
  } else {
    // From corner pixel to corner pixel, so that the cross stays inside the square's frame.
    const int right = box.right - 1;
    const int bottom = box.bottom - 1;
    outline(port, ShapeKind::Line, {box.left, box.top, right, bottom});
    outline(port, ShapeKind::Line, {right, box.top, box.left, bottom});
  }
}

// Within `rect`, where the sprite is drawn.
void drawFrame(StageContext& stage, GfxPort& port, SpriteRecord& sprite, MemberRecord& member, const GfxRect& rect) {
  const FieldData& field = member.data<FieldData>();
  const Background background =
      std::ranges::count(kInksWithBackground, inkOf(sprite)) > 0 ? Background(field.background) : std::nullopt;
  const SpriteKind kind = spr_GetKind(stage, sprite);
  if (kind == SpriteKind::Field) return drawFieldBox(port, rect, inkOf(sprite), field, background);
  if (kind == SpriteKind::PushButton) return drawPushButton(port, rect, background);

  if (background) gfx_FillRectWithColor(port, rect, *background);
  const GfxRect box = markBoxOf(rect);
  const bool on = member.has(kMemberHilited);
  if (kind == SpriteKind::CheckBox) {
    gfx_StrokeRectInset(port, box, 1, kBlackColor);
    if (on) drawCheckMark(port, box, static_cast<CheckStyle>(stage.movie->checkBoxType));
  } else {
    outline(port, ShapeKind::Oval, box);
    if (on) gfx_FillShape(port, ShapeKind::Oval, box.inset(kRadioDotInset, kRadioDotInset), 0, 0, kBlackColor, {}, {});
  }
}

bool castsTextShadow(const SpriteRecord& sprite, const FieldData& field) {
  const SpriteInk ink = inkOf(sprite);
  return field.dropShadow > 0 && (ink == SpriteInk::Copy || ink == SpriteInk::Transparent ||
                                  ink == SpriteInk::BackgroundTransparent || (ink == SpriteInk::Matte && field.margin));
}

// Text is drawn as it is, which other inks would change. A push button's text is always transparent.
bool changesText(const InkParams& ink, MemberRecord& member) {
  const bool pushButton = member.type == MemberType::Button && member.data<FieldData>().buttonType == ButtonType::Push;
  return !pushButton && ink.ink != Ink::Copy && ink.ink != Ink::Transparent && ink.ink != Ink::BackgroundTransparent;
}

// Onto a clear image of the box, then through the sprite's ink. Drawing leaves the letters' edges in their colour
// multiplied by their coverage; the ink works on the letters' own colour, and the blitter then lays the result over
// the stage by that coverage.
void drawTextThroughInk(GfxPort& port, FieldText& text, const GfxRect& box, const InkParams& ink) {
  const Ref<Pixmap> image = pix_NewPixmap(kFormatArgb32, port.colorTable(), box.width(), box.height());
  if (!image) return;
  pix_FillBlackOrWhite(*image, FillShade::Black);
  pix_SetAlpha(*image, 0);
  GfxPort apart(image);
  gfx_SetPortColors(apart, port);
  if (!fld_Draw(apart, text, {}, box.height())) return;
  pix_Unpremultiply(*image);
  gfx_CopyBits(port, box, apart, image->bounds(), {.ink = ink});
}

// A text's shadow reaches past the text's box by its offset, as far as the inside of the frame.
GfxRect shadowClipOf(const GfxRect& rect, const FieldData& field, const GfxRect& box) {
  const int32_t frame = field.border;
  const GfxRect inside{rect.left + frame, rect.top + frame, rect.right - field.boxDropShadow - frame,
                       rect.bottom - field.boxDropShadow - frame};
  return GfxRect{box.left, box.top, box.right + field.dropShadow, box.bottom + field.dropShadow}.intersection(inside);
}

// How much the editor over a field being typed in covers the stage: a blend shows as much of it as of the field.
int32_t opacityOf(const InkParams& ink) {
  const bool blends = ink.ink == Ink::Blend || ink.ink == Ink::BlendBackgroundTransparent;
  return blends ? std::clamp(ink.blendLevel, 0, kOpaqueBlend) * UINT8_MAX / kOpaqueBlend : UINT8_MAX;
}

// How the editor's colours meet the stage's under a sprite in an ink that mixes them.
TextView::Look::Mix mixOf(const InkParams& ink) {
  using Mix = TextView::Look::Mix;
  switch (ink.ink) {
    case Ink::Darkest: return Mix::Darkest;
    case Ink::Lightest: return Mix::Lightest;
    case Ink::Add: return Mix::Add;
    case Ink::AddPin: return Mix::AddPin;
    case Ink::Subtract: return Mix::Subtract;
    case Ink::SubtractPin: return Mix::SubtractPin;
    default: return Mix::Over;
  }
}

// The inks that work on whole pixels, whose colours no mix of channels gives: the editor over a field being typed in
// lays its text on the stage through the blitter, as drawTextThroughInk lays the field's own.
TextView::Look::Inked inkedOf(const InkParams& ink, MemberRecord& member, const GfxPort& port) {
  constexpr Ink kWholePixelInks[] = {Ink::NotCopy,    Ink::NotTransparent, Ink::Reverse,
                                     Ink::NotReverse, Ink::Ghost,          Ink::NotGhost};
  if (std::ranges::count(kWholePixelInks, ink.ink) == 0 || !changesText(ink, member)) return {};
  return [ink, table = Ref<ColorTable>(port.colorTable())](std::vector<uint32_t>& under,
                                                           const std::vector<uint32_t>& over, int width) {
    const int height = width > 0 ? static_cast<int>(under.size() / width) : 0;
    const Ref<Pixmap> text = pix_NewPixmap(kFormatArgb32, table, width, height);
    const Ref<Pixmap> stage = pix_NewPixmap(kFormatRgb32, table, width, height);
    if (!text || !stage || under.size() != over.size()) return;
    for (int y = 0; y < height; ++y) {
      std::copy_n(over.begin() + y * width, width, text->row32(y));
      std::copy_n(under.begin() + y * width, width, stage->row32(y));
    }
    text->premultiplied = true;
    pix_Unpremultiply(*text);
    GfxPort apart(text, table);
    GfxPort onto(stage, table);
    gfx_CopyBits(onto, onto.bounds(), apart, apart.bounds(), {.ink = ink});
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        uint32_t& pixel = under[static_cast<size_t>(y) * width + x];
        pixel = (pixel & kAlphaBits) | (stage->row32(y)[x] & kColorBits);
      }
    }
  };
}

// Whether the box under a field's text is painted, which the editor over a field being typed in does as the field does.
bool paintsBackground(const SpriteRecord& sprite, MemberRecord& member) {
  const SpriteInk ink = inkOf(sprite);
  if (std::ranges::count(kInksWithBackground, ink) == 0) return false;
  return member.type != MemberType::Field || fillsFieldBox(ink, member.data<FieldData>());
}

// Drawn at `at`, the sprite's top left or that of a picture of the sprite: the text is laid into its box there, while
// the caret and the editor stay where the sprite stands on the stage. `inked` is false when the picture takes the ink.
void spr_DrawFieldText(StageContext& stage, GfxPort& port, const SpriteRecord& sprite, MemberRecord& member,
                       const GfxPoint& at, bool inked) {
  const Ref<FieldText> text = mbr_GetStageScaledText(member, &stage);
  if (!text) return;
  const FieldData& field = member.data<FieldData>();
  const GfxPoint apart = at - sprite.rect.topLeft();
  const GfxRect box = spr_GetFieldTextRect(sprite, member).offset(apart);
  if (showsCaret(stage, sprite)) updateCaret(stage, *text, field, inWindow(stage, sprite, box.offset(-apart)));

  const bool editing = hasFocus(stage, sprite);
  // Over its shadow the text leaves out only the background, as the shadow does.
  const bool shadowed = !editing && castsTextShadow(sprite, field);
  if (shadowed) {
    const PortStateScope state(port);
    const GfxPoint shadowOffset{field.dropShadow, field.dropShadow};
    if (gfx_ClipPortToRect(port, shadowClipOf(sprite.rect.offset(apart), field, box))) {
      fld_Draw(port, *text, box.topLeft() + shadowOffset, box.height(), true);
    }
  }
  const PortStateScope state(port);
  if (!gfx_ClipPortToRect(port, box)) return;
  if (editing) {
    // Where a picture of the sprite takes its ink, the editor draws into the picture as the field would.
    const InkParams copy{};
    const InkParams& ink = inked ? sprite.inkParams : copy;
    fld_DrawEdited(
        port, box.topLeft(), *text, inWindow(stage, sprite, box.offset(-apart)).topLeft(), box.height(),
        *stage.movie->scriptEnv,
        {.opacity = opacityOf(ink),
         .background = paintsBackground(sprite, member),
         .mix = mixOf(ink),
         .recolor = [&](ColorRecord color) { return blt_TintColor(sprite.inkParams, color, port.colorTable()); },
         .inked = inkedOf(ink, member, port)});
  } else {
    if (inked && !shadowed && changesText(sprite.inkParams, member)) {
      drawTextThroughInk(port, *text, box, sprite.inkParams);
    } else {
      fld_Draw(port, *text, box.topLeft(), box.height());
    }
  }
  // The editor shows the selection of the field being typed in, over which the stage may show.
  if (editing) return;
  for (const GfxRect& selected : fld_GetScaledHighlight(member, &stage)) {
    gfx_InvertFrameRect(port, selected.offset(box.topLeft()));
  }
}

// Inks that mix the sprite with what lies behind it, also at a blend below 100.
bool mixesWithStage(const InkParams& ink) {
  switch (ink.ink) {
    case Ink::Blend:
    case Ink::BlendBackgroundTransparent:
    case Ink::Add:
    case Ink::Subtract:
    case Ink::AddPin:
    case Ink::SubtractPin:
    case Ink::Darkest:
    case Ink::Lightest: return true;
    default: return false;
  }
}

// Such an ink takes the box, its frame and shadows, and the text as one picture, drawn as the sprite would be in copy
// ink, so that at a blend of 0 nothing of the field shows. The picture holds only the part that the port can show, as
// a long field reaches far past the stage.
bool drawThroughInk(StageContext& stage, GfxPort& port, SpriteRecord& sprite, MemberRecord& member) {
  const GfxRect shown = sprite.rect.intersection(port.clip());
  if (shown.empty()) return true;
  const Ref<Pixmap> image = pix_NewPixmap(kFormatArgb32, port.colorTable(), shown.width(), shown.height());
  if (!image) return false;
  pix_FillBlackOrWhite(*image, FillShade::Black);
  pix_SetAlpha(*image, 0);
  GfxPort apart(image);
  gfx_SetPortColors(apart, port);
  const GfxPoint at = sprite.rect.topLeft() - shown.topLeft();
  drawFrame(stage, apart, sprite, member, sprite.rect.offset(-shown.topLeft()));
  spr_DrawFieldText(stage, apart, sprite, member, at, false);
  // Letters drawn where no box lies keep their colours multiplied by their coverage, which the copy lays over the
  // stage once more: divided back, their smoothed edges are mixed by coverage once.
  pix_Unpremultiply(*image);
  return gfx_CopyBits(port, shown, apart, image->bounds(), {.ink = sprite.inkParams});
}

}  // namespace

bool spr_PrepareField(StageContext& stage, SpriteRecord& sprite, uint32_t) {
  MemberRecord* member = textMemberOf(stage, sprite);
  if (!member) return false;
  sprite.drawType = SpriteDrawType::Field;
  std::optional<MediaLock> lock;
  if (plr_IsMemberMediaReady(*stage.movie, *member, true)) lock.emplace(&stage, *member);

  if (stage.movie->editing.active && showsCaret(stage, sprite)) {
    stage.movie->editing.caretPending = true;
    if (!sprite.events.editable) forgetCaret(stage);
  }
  spr_ComputeGeometry(sprite, member, false);
  spr_ComputeInk(stage, sprite, true);
  sprite.inkParams.keyColor = kWhiteColor;
  sprite.inkFlags.opaque = false;
  return markShown(sprite);
}

void spr_ReleaseField(StageContext& stage, SpriteRecord& sprite) {
  if (showsCaret(stage, sprite)) forgetCaret(stage);
  // The sprite is gone for the editing that it ends, which draws the stage again only where another sprite still
  // shows the field: drawn with this one, the place that it leaves would keep its picture, as nothing marks that place
  // again.
  sprite.drawType = SpriteDrawType::None;
  if (hasFocus(stage, sprite)) fld_EndSpriteEdit(*stage.movie->scriptEnv, true);
}

// The member's size is that of its text; the frame, the margin and the shadow are added around it.
void spr_ComputeFieldBox(SpriteRecord& sprite, MemberRecord& member) {
  const FieldData& field = member.data<FieldData>();
  const int32_t height =
      field.pageHeight > 0 ? spr_ScaleStageLength(*sprite.stage, field.pageHeight) : sprite.rect.height();
  const GfxRect insets = mbr_GetTextInsets(member);
  sprite.drawnWidth = wrappingAdd(sprite.rect.width(), insets.left + insets.right);
  sprite.drawnHeight = wrappingAdd(height, insets.top + insets.bottom);
  // A check box or a radio button holds its mark beside text of any size.
  const bool marked = member.type == MemberType::Button &&
                      (field.buttonType == ButtonType::CheckBox || field.buttonType == ButtonType::Radio);
  if (marked) sprite.drawnHeight = std::max(sprite.drawnHeight, kMarkBox.bottom);
  sprite.rect = GfxRect{0, 0, sprite.drawnWidth, sprite.drawnHeight}.offset(sprite.rect.topLeft());
  sprite.quad = geo_QuadFromRect(sprite.rect);
  sprite.rectMode = true;
}

GfxRect spr_GetFieldTextRect(const SpriteRecord& sprite, MemberRecord& member) {
  const GfxRect insets = mbr_GetTextInsets(member);
  return sprite.rect.offset(insets.left, insets.top).intersection(sprite.rect.offset(-insets.right, -insets.bottom));
}

void spr_DrawField(StageContext& stage, GfxPort& port, SpriteRecord& sprite) {
  MemberRecord* member = textMemberOf(stage, sprite);
  if (!member) return;
  if (const MediaLock lock(&stage, *member); lock) {
    const PortStateScope state(port);
    if (!mixesWithStage(sprite.inkParams) || !drawThroughInk(stage, port, sprite, *member)) {
      drawFrame(stage, port, sprite, *member, sprite.rect);
      spr_DrawFieldText(stage, port, sprite, *member, sprite.rect.topLeft(), true);
    }
  }
  mbr_TouchPurgeList(*member);
}

// A push button would show its hilite as a quadrilateral, which this platform does not draw.
void spr_DrawFieldHilite(StageContext& stage, GfxPort& port, SpriteRecord& sprite) {
  const GfxRect inner = markBoxOf(sprite.rect).inset(1, 1);
  switch (spr_GetKind(stage, sprite)) {
    case SpriteKind::Field: gfx_InvertFrameRect(port, sprite.rect); break;
    case SpriteKind::CheckBox: gfx_StrokeRectInset(port, inner, 1, kBlackColor); break;
    case SpriteKind::RadioButton: outline(port, ShapeKind::Oval, inner); break;
    default: break;
  }
}

}  // namespace ruvi
