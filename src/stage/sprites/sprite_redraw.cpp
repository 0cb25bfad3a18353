/*
 * Marks sprites' areas for redrawing, and updates sprites when they, their member or their cast
 * change. spr_Update is the centre: it invalidates the old image, releases and prepares the sprite
 * as the changes ask, then invalidates the new one. The walks over a member's or a cast's sprites
 * pick out those concerned, in nested stages too, and hand them to it.
 */
#include "stage/sprites/sprite_redraw.h"

#include "movie/cast/cast_table.h"
#include "stage/sprites/sprite_actor.h"
#include "stage/sprites/sprite_media.h"
#include "stage/view/compositor.h"
#include "stage/view/presentation.h"

namespace ruvi {
namespace {

bool isErasable(const SpriteRecord& sprite) {
  return sprite.draw.shown && !sprite.draw.trails && !sprite.draw.windowDrawn;
}

// Unlike forEachActiveSprite, also those that could not be prepared: their member may have come by now.
template <typename Visit>
void forEachFilledChannel(StageContext& stage, Visit visit) {
  // Visits release and prepare sprites, so the channel is checked again at each step, and the hold
  // keeps the stage itself alive.
  const Ref<StageContext> hold(&stage);
  for (int index = stage.firstActiveChannel; index <= stage.lastActiveChannel && stage.hasChannel(index); ++index) {
    if (stage.sprites[index].kind != SpriteKind::Empty) visit(stage.sprites[index]);
  }
}

bool dependsOn(StageContext& stage, const SpriteRecord& sprite, PlayerMemberRef member, uint32_t changes) {
  const MovieMemberRef shown = spr_GetMemberRef(sprite);
  const bool masked = sprite.drawType == SpriteDrawType::Bitmap && inkOf(sprite) == SpriteInk::Mask;
  // The mask is the next member in the cast: a bitmap of member 12 with the Mask ink also depends
  // on 13. The cast position is turned into an id below to match the player's reference.
  const bool asMask = masked && !(changes & kSpriteStaysReleased) && shown.member + 1 == member.member;
  return (asMask || shown.member == member.member) && plr_CastLibPosToId(*stage.movie, shown).castLib == member.castLib;
}

}  // namespace

void spr_InvalidateRect(SpriteRecord& sprite, int slop) {
  StageView* view = sprite.stage ? sprite.stage->view : nullptr;
  if (view && !sprite.noInvalidate) stage_AddUpdateRect(view->updates, sprite.drawnRect, slop);
}

// Window-drawn sprites go on the view's own list. A film loop with filters is invalidated as one
// area, although its sprites otherwise see to themselves.
void spr_Invalidate(SpriteRecord& sprite, int slop) {
  if (!sprite.draw.shown || sprite.draw.trails || !sprite.stage->view) return;
  if (sprite.draw.windowDrawn) {
    stage_AddWindowSprite(*sprite.stage->view, sprite);
  } else if (!sprite.hasNestedStage() || sprite.filterCount > 0) {
    spr_InvalidateRect(sprite, slop);
  }
}

void spr_InvalidateIfShown(SpriteRecord& sprite) {
  if (isErasable(sprite)) spr_InvalidateRect(sprite, 0);
}

void spr_InvalidateTree(SpriteRecord& sprite) {
  if (!isErasable(sprite)) return;
  if (!sprite.media.nested) return spr_InvalidateRect(sprite, 0);
  forEachActiveSprite(*sprite.media.nested, spr_InvalidateTree);
}

void spr_InvalidateIfDrawn(SpriteRecord& sprite) {
  if (sprite.draw.shown) spr_InvalidateRect(sprite, 0);
}

void spr_SetHilite(SpriteRecord& sprite, bool on) {
  sprite.state.hilite = on;
  sprite.draw.changed = true;
  spr_InvalidateRect(sprite, 0);
}

void spr_Update(StageContext& stage, SpriteRecord& sprite, uint32_t changes) {
  // Runs once for the old area and once for the new. The first test is for window-drawn sprites,
  // which spr_InvalidateIfShown passes over.
  const auto post = [&] {
    if (sprite.draw.windowDrawn && (changes & kSpriteWindowDrawn)) spr_InvalidateIfDrawn(sprite);
    spr_InvalidateIfShown(sprite);
  };
  post();
  if (changes & kSpriteRelease) spr_Release(stage, sprite);
  if (!(changes & kSpriteStaysReleased) && stage.isPlayable()) {
    spr_Prepare(stage, sprite, changes);
    post();
  }
  if (sprite.drawType == SpriteDrawType::Plix) stage_SendActorFlagChange(sprite, changes);
}

void spr_RedrawMemberSprites(StageContext& stage, PlayerMemberRef member, uint32_t changes) {
  forEachFilledChannel(stage, [&](SpriteRecord& sprite) {
    // A sprite that depends on the member is updated as a whole, so the stage nested in it is not
    // searched.
    if (dependsOn(stage, sprite, member, changes)) {
      spr_Update(stage, sprite, changes);
    } else if (sprite.media.nested) {
      spr_RedrawMemberSprites(*sprite.media.nested, member, changes);
    }
  });
}

void spr_ReloadCastSprites(StageContext& stage, int castLib) {
  forEachFilledChannel(stage, [&](SpriteRecord& sprite) {
    if (spr_GetMemberRef(sprite).castLib == castLib) {
      // The new cast may use the same member number, and spr_GetMember would then keep the old
      // record.
      sprite.member = nullptr;
      spr_Update(stage, sprite, kSpriteRelease | kSpriteMember | kSpriteContent | kSpriteReadiness);
      spr_Invalidate(sprite, 0);
    } else if (sprite.drawType == SpriteDrawType::FilmLoop && sprite.media.nested) {
      // Cast positions count within one movie, so film loops are searched but nested movies are
      // not.
      spr_ReloadCastSprites(*sprite.media.nested, castLib);
    }
  });
}

}  // namespace ruvi
