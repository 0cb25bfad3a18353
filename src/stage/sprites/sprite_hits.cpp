/*
 * Answers whether a point hits a sprite, and whether two sprites overlap or one lies within the
 * other. Each test starts from the sprite's rectangle, or its quad when it is turned, and goes on
 * to single pixels only for bitmaps in matte ink. The geometry stored in the sprites must be up to
 * date, as it is read here and not computed. Point tests also depend on the pointer events that
 * the sprite wants, and can go on into a nested stage.
 */
#include "stage/sprites/sprite_hits.h"

#include <algorithm>

#include "graphics/mask/mask.h"
#include "stage/channels/channel_walks.h"
#include "stage/channels/sprite_channels.h"
#include "stage/sprites/sprite_types.h"

namespace ruvi {
namespace {

// Null means that the sprite counts as solid over its whole rectangle or quad.
Ref<Pixmap> matteOf(StageContext& stage, SpriteRecord& sprite) {
  const bool matted = sprite.drawType == SpriteDrawType::Bitmap && inkOf(sprite) == SpriteInk::Matte;
  return matted ? spr_GetMaskPixmap(stage, sprite) : nullptr;
}

// An upright sprite is drawn by a scaled copy, a turned one through the resampler; its matte is read as it is drawn.
MaskDrawing drawingOf(const SpriteRecord& sprite) {
  return sprite.rectMode ? MaskDrawing::Upright : MaskDrawing::Mapped;
}

GfxRect imageRect(const SpriteRecord& sprite) { return sprite.memberRect.offset(-sprite.memberRect.topLeft()); }

// The image pixels that the sprite shows under the stage pixels of `rect` (which overlaps it), each picked as a hit
// test picks it, so that a small rect over an enlarged sprite still covers the pixel that it lies on.
GfxRect inImageOf(const SpriteRecord& sprite, const GfxRect& rect) {
  const GfxRect& shown = sprite.rect;
  if (rect.empty() || shown.empty()) return {};
  // The clamp keeps parts of the rectangle beyond the sprite on its outermost pixels.
  const auto pixelAt = [](int64_t offset, int32_t image, int32_t extent) {
    return static_cast<int>(std::clamp<int64_t>(offset, 0, extent - 1) * image / extent);
  };
  const int32_t width = sprite.memberRect.width();
  const int32_t height = sprite.memberRect.height();
  // The right and bottom edges lie outside the rectangle, so the last pixel inside is mapped and 1
  // added. With an image 10 wide shown 100 wide, 23 to 25 gives 2 to 3, one pixel; mapping 25
  // itself would give an empty 2 to 2.
  return {pixelAt(int64_t{rect.left} - shown.left, width, shown.width()),
          pixelAt(int64_t{rect.top} - shown.top, height, shown.height()),
          pixelAt(int64_t{rect.right} - 1 - shown.left, width, shown.width()) + 1,
          pixelAt(int64_t{rect.bottom} - 1 - shown.top, height, shown.height()) + 1};
}

bool spr_HitTestBitmap(StageContext& stage, SpriteRecord& sprite, GfxPoint point) {
  if (!sprite.rect.contains(point) || !(sprite.rectMode || geo_PointInQuad(sprite.quad, point))) return false;
  const Ref<Pixmap> matte = matteOf(stage, sprite);
  if (!matte) return true;
  if (!sprite.rectMode) return pix_MaskPixelMapped(matte.get(), sprite.quad, point.x, point.y);

  // Maps back to the unscaled image: 30 pixels into a sprite shown 200 wide is pixel 15 of an
  // image 100 wide.
  const auto scaled = [](int64_t offset, int32_t image, int32_t shown) {
    return shown > 0 ? static_cast<int>(offset * image / shown) : 0;
  };
  const GfxPoint offset = point - sprite.rect.topLeft();
  return pix_MaskPixel(matte.get(), scaled(offset.x, sprite.memberRect.width(), sprite.rect.width()),
                       scaled(offset.y, sprite.memberRect.height(), sprite.rect.height()));
}

bool containsPoint(StageContext& stage, SpriteRecord& sprite, GfxPoint point) {
  switch (sprite.drawType) {
    case SpriteDrawType::None: return false;
    case SpriteDrawType::Bitmap: return spr_HitTestBitmap(stage, sprite, point);
    case SpriteDrawType::Plix: return stage_ActorContainsPoint(stage, sprite, point);
    default: return sprite.rect.contains(point);
  }
}

// An exposed script list asks for clicks and rollovers alike, but not while the sprite is
// invisible. Its events flags count even then.
uint32_t modesWanted(const SpriteRecord& sprite) {
  const bool any = sprite.state.scriptListExposed && !sprite.state.invisible;
  return (any || sprite.events.clicks ? kHitClickable : 0) | (any || sprite.events.rollovers ? kHitRollover : 0);
}

bool isTested(const SpriteRecord& sprite, uint32_t mode) {
  const bool eligible = !(mode & kHitVisibleOnly) || !sprite.state.invisible;
  // With kHitAny the sprite's interest in events plays no part, only its visibility where the mode
  // asks for that.
  if ((mode & ~kHitVisibleOnly) == kHitAny) return eligible;
  const uint32_t caps = sprite.media.actorCaps;
  const uint32_t actorModes =
      (caps & kActorWantsPointer ? kHitClickable : 0) | (caps & kActorWantsRollover ? kHitRollover : 0);
  // The sprite's own wishes hold even for an invisible sprite under kHitVisibleOnly; those of its
  // actor do not.
  return (mode & modesWanted(sprite)) || (eligible && (mode & actorModes));
}

bool bothExist(StageContext& stage, SpriteRecord& a, SpriteRecord& b) {
  return spr_GetKind(stage, a) != SpriteKind::Empty && spr_GetKind(stage, b) != SpriteKind::Empty;
}

}  // namespace

SpriteHit spr_HitTest(StageContext& stage, SpriteRecord& sprite, GfxPoint point, uint32_t mode, bool intoNested) {
  // A handler that ran since the channel was last updated may have given the sprite other behaviours, or their
  // instances other ancestors; a click right after it goes by the new ones.
  if (sprite.state.interestStale) stage_ComputeSpriteInteraction(stage, sprite);
  if (isTested(sprite, mode)) {
    // A hit on a sprite that wants no events is reported as kHitPassive, so that it differs from a
    // miss. A tested sprite that is missed does not look into its nested stage either.
    const auto wanted = static_cast<int>(modesWanted(sprite));
    return containsPoint(stage, sprite, point) ? SpriteHit{wanted != 0 ? wanted : kHitPassive} : SpriteHit{};
  }
  const bool looksInside = intoNested && sprite.events.animates && sprite.media.nested;
  return looksInside ? stage_HitTest(*sprite.media.nested, point, mode) : SpriteHit{};
}

bool spr_Within(StageContext& stage, SpriteRecord& a, SpriteRecord& b) {
  if (!bothExist(stage, a, b)) return false;
  const bool upright = a.rectMode && b.rectMode;
  const Ref<Pixmap> outer = matteOf(stage, b);
  // A solid outer sprite is decided by the outlines alone, and the matte of the inner one is not
  // fetched.
  if (!outer) return upright ? b.rect.contains(a.rect) : geo_QuadInQuad(b.quad, a.quad);
  if (const Ref<Pixmap> inner = matteOf(stage, a)) {
    return upright ? pix_MaskWithin(outer.get(), inner.get(), imageRect(b), imageRect(a), b.rect, a.rect)
                   : pix_MaskWithinMapped(outer.get(), inner.get(), b.quad, a.quad, drawingOf(b), drawingOf(a));
  }
  // The rectangles must be compared first: inImageOf clamps to the sprite, so a part of a that
  // sticks out of b would be lost and the rest could pass.
  return upright ? b.rect.contains(a.rect) && pix_MaskAllInRect(outer.get(), inImageOf(b, a.rect))
                 : pix_MaskCoversQuad(outer.get(), b.quad, a.quad, drawingOf(b));
}

bool spr_Intersects(StageContext& stage, SpriteRecord& a, SpriteRecord& b) {
  const bool upright = a.rectMode && b.rectMode;
  // Outlines that do not meet settle the answer before a matte is fetched, and the upright mask
  // test below needs rectangles that overlap.
  if (!(upright ? a.rect.intersects(b.rect) : geo_QuadsIntersect(b.quad, a.quad)) || !bothExist(stage, a, b)) {
    return false;
  }
  const Ref<Pixmap> matteB = matteOf(stage, b);
  if (!matteB) return true;
  if (const Ref<Pixmap> matteA = matteOf(stage, a)) {
    return upright ? pix_MasksIntersect(matteA.get(), matteB.get(), imageRect(a), imageRect(b), a.rect, b.rect)
                   : pix_MasksIntersectMapped(matteA.get(), matteB.get(), a.quad, b.quad, drawingOf(a), drawingOf(b));
  }
  // Here a is solid, so one opaque pixel of b's matte under it is enough.
  return upright ? pix_MaskAnyInRect(matteB.get(), inImageOf(b, a.rect))
                 : pix_MaskAnyInQuad(matteB.get(), b.quad, a.quad, drawingOf(b));
}

}  // namespace ruvi
