/*
 * Works out the ink, blend level, colours and matte or mask flags that the blitter takes for a
 * sprite. A table gives a starting ink and matte rule for the sprite's ink number; blending, and
 * then the limited rules where the movie asks for them, amend that. The results are written
 * straight into the sprite record and later steps read what earlier ones left, so their order
 * matters.
 */
#include "stage/sprites/sprite_inks.h"

#include <algorithm>

#include "graphics/blit/ink_rows.h"
#include "movie/media/bitmap_data.h"
#include "movie/records/movie_record.h"
#include "stage/sprites/sprite_types.h"

namespace ruvi {
namespace {

// UnlessLimited means a matte under today's rules, but under the limited ones only for a deep
// image that is not stretched.
enum class UsesMatte { Never, Always, UnlessLimited };

struct InkRow {
  SpriteInk ink;
  Ink code;
  UsesMatte matte;
};

// Matte has no row in the table below, so that ink and unlisted numbers both fall back to this
// one.
constexpr InkRow kMatteRow{SpriteInk::Matte, Ink::Copy, UsesMatte::Always};
constexpr InkRow kInkRows[] = {
    {SpriteInk::Copy, Ink::Copy, UsesMatte::Never},
    {SpriteInk::Transparent, Ink::Transparent, UsesMatte::Never},
    {SpriteInk::Reverse, Ink::Reverse, UsesMatte::Never},
    {SpriteInk::Ghost, Ink::Ghost, UsesMatte::Never},
    {SpriteInk::NotCopy, Ink::NotCopy, UsesMatte::UnlessLimited},
    {SpriteInk::NotTransparent, Ink::NotTransparent, UsesMatte::UnlessLimited},
    {SpriteInk::NotReverse, Ink::NotReverse, UsesMatte::UnlessLimited},
    {SpriteInk::NotGhost, Ink::NotGhost, UsesMatte::UnlessLimited},
    {SpriteInk::Mask, Ink::Copy, UsesMatte::Never},
    {SpriteInk::Blend, Ink::Blend, UsesMatte::UnlessLimited},
    {SpriteInk::AddPin, Ink::AddPin, UsesMatte::UnlessLimited},
    {SpriteInk::Add, Ink::Add, UsesMatte::UnlessLimited},
    {SpriteInk::SubtractPin, Ink::SubtractPin, UsesMatte::UnlessLimited},
    {SpriteInk::BackgroundTransparent, Ink::BackgroundTransparent, UsesMatte::Never},
    {SpriteInk::Lightest, Ink::Lightest, UsesMatte::UnlessLimited},
    {SpriteInk::Subtract, Ink::Subtract, UsesMatte::UnlessLimited},
    {SpriteInk::Darkest, Ink::Darkest, UsesMatte::UnlessLimited},
    {SpriteInk::Lighten, Ink::Lighten, UsesMatte::Always},
    {SpriteInk::Darken, Ink::Darken, UsesMatte::Always},
};

class InkRules {
 public:
  InkRules(StageContext& stage, SpriteRecord& sprite, bool deep)
      : stage_(stage),
        sprite_(sprite),
        deep_(deep),
        limited_(stage.movie->config.options & kConfigInkModeLimitations) {}

  void apply() {
    sprite_.colors = {sprite_.foreColor, sprite_.backColor};
    chooseByInk();
    if (params_.blendLevel < kOpaqueBlend && ink_ != SpriteInk::Blend) limited_ ? blendLimited() : blend();
    if (limited_) closeLimited();
    // A mask replaces the matte. This has to follow the blend steps, since blend() turns the matte
    // on for a masked sprite, and precede the opaque test, which reads both flags.
    if (flags_.mask) flags_.matte = false;
    flags_.opaque = params_.ink == Ink::Copy && !flags_.mask && !flags_.matte && sprite_.rectMode;
  }

 private:
  bool isShape() const { return sprite_.drawType == SpriteDrawType::Shape; }
  // The limited rules use a matte only with these.
  bool isPlainImage() const { return deep_ && !spr_IsStretched(sprite_); }

  // The stored blend runs backwards: 0 gives 255 * kOpaqueBlend / 255, which is fully opaque, and
  // 255 gives 0. The limited rules ignore a shape's blend unless its ink is Blend.
  int blendLevel() const {
    const bool blends = ink_ == SpriteInk::Blend || (sprite_.blendEnabled && !(limited_ && isShape()));
    return blends ? (UINT8_MAX - sprite_.blend) * kOpaqueBlend / UINT8_MAX : kOpaqueBlend;
  }

  void chooseByInk() {
    const auto* found = std::ranges::find(kInkRows, ink_, &InkRow::ink);
    const InkRow& row = found == std::end(kInkRows) ? kMatteRow : *found;
    params_ = {.ink = row.code, .blendLevel = blendLevel()};
    flags_ = {.matte = row.matte == UsesMatte::Always ||
                       (row.matte == UsesMatte::UnlessLimited && (!limited_ || isPlainImage()))};

    if (ink_ == SpriteInk::Mask) {
      chooseMask();
    } else if (ink_ == SpriteInk::BackgroundTransparent && deep_ && !isShape()) {
      params_.keyColor = sprite_.backColor;
      if (limited_ && sprite_.drawType == SpriteDrawType::Bitmap) sprite_.colors.fore = kBlackColor;
    } else if (ink_ == SpriteInk::Lighten || ink_ == SpriteInk::Darken) {
      params_.tintColor = sprite_.backColor;
      params_.offsetColor = sprite_.foreColor;
      sprite_.colors = {};
    }
  }

  // A field keys out its back colour or blends instead of using a mask. For the rest, a missing
  // mask counts as depth 0, which fails both depth tests, so the sprite falls back to its matte.
  void chooseMask() {
    if (sprite_.drawType == SpriteDrawType::Field) {
      params_.ink = params_.blendLevel == kOpaqueBlend ? Ink::BackgroundTransparent : Ink::Blend;
      params_.keyColor = sprite_.backColor;
      return;
    }
    MemberRecord* mask = findMaskMember(stage_, sprite_);
    const int depth = mask ? mask->data<BitmapData>().depth : 0;
    flags_.mask = limited_ ? depth == 1 : depth != 0 && (depth <= kMaxIndexedDepth || depth == kFormatRgb32.depth);
    flags_.matte = !flags_.mask;
  }

  void blend() {
    if (ink_ == SpriteInk::Mask && sprite_.drawType == SpriteDrawType::Field) return;
    if (params_.ink != Ink::BackgroundTransparent) {
      params_.ink = Ink::Blend;
      // Copy stays without a matte; a Transparent sprite at half blend, say, gets Ink::Blend with
      // one.
      flags_.matte |= ink_ != SpriteInk::Copy;
    } else if (deep_) {
      params_.ink = Ink::BlendBackgroundTransparent;
    }
  }

  // A stretched sprite blends without a matte. A deep one at its own size takes a matte unless its
  // back colour is keyed out, and a one-bit one at its own size keeps the ink it had.
  void blendLimited() {
    const bool keyed = params_.ink == Ink::BackgroundTransparent;
    if (ink_ == SpriteInk::Mask || (keyed && !deep_)) return;
    if (spr_IsStretched(sprite_)) {
      params_.ink = Ink::Blend;
      flags_.matte = false;
    } else if (deep_) {
      params_.ink = keyed ? Ink::BlendBackgroundTransparent : Ink::Blend;
      flags_.matte = !keyed;
    }
  }

  void closeLimited() {
    // For a Copy image this means that blending is switched on with a stored blend of 0. apply()
    // has left its ink alone, and it is still sent through the blend ink here, with a matte.
    const bool fullyBlended = sprite_.blendEnabled && params_.blendLevel == kOpaqueBlend;
    if (fullyBlended && ink_ == SpriteInk::Copy && !isShape() && isPlainImage()) {
      params_.ink = Ink::Blend;
      flags_.matte = true;
      sprite_.colors = {};
    }
    if (!isBlendInk(params_.ink)) return;
    params_.keyColor = kWhiteColor;
    if (isShape()) {
      sprite_.colors.back = kWhiteColor;
    } else if (!deep_ || sprite_.drawType != SpriteDrawType::Plix) {
      sprite_.colors = {};
    }
  }

  StageContext& stage_;
  SpriteRecord& sprite_;
  // Initialised from sprite_, so this and the two members below must stay declared after it.
  InkParams& params_ = sprite_.inkParams;
  SpriteInkFlags& flags_ = sprite_.inkFlags;
  const SpriteInk ink_ = inkOf(sprite_);
  const bool deep_;
  const bool limited_;
};

}  // namespace

void spr_ComputeInk(StageContext& stage, SpriteRecord& sprite, bool deep) { InkRules(stage, sprite, deep).apply(); }

}  // namespace ruvi
