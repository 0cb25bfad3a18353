/*
 * Binds a sprite to its member's media and lets it go again. spr_Prepare finds the sprite's kind,
 * picks the matching preparation, files the sprite in the stage's draw order and runs the
 * preparation; when that fails, spr_Release undoes the binding. The sprite's drawType tells what
 * it is bound as, and release goes by it. Readiness is worked out at the end, from the member and
 * the other members it draws with.
 */
#include "stage/sprites/sprite_media.h"

#include <algorithm>

#include "movie/cast/cast_table.h"
#include "movie/media/bitmap_data.h"
#include "movie/media/plix_asset.h"
#include "movie/member/linked_media.h"
#include "movie/member/media_data.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "stage/sprites/sprite_actor.h"
#include "stage/sprites/sprite_filters.h"
#include "stage/sprites/sprite_types.h"
#include "stage/view/compositor.h"
#include "stage/view/presentation.h"
#include "stage/view/stage_view.h"

namespace ruvi {
namespace {

// Without a video layer no video can be opened.
bool spr_PrepareVideo(StageContext&, SpriteRecord&, uint32_t) { return false; }

struct Preparation {
  SpriteDrawType drawType = SpriteDrawType::None;
  bool (*prepare)(StageContext&, SpriteRecord&, uint32_t changes) = nullptr;
};

// A kind that is neither listed nor a shape gets no preparation function; prepareMedia then fails
// and spr_Prepare releases the sprite.
Preparation preparationOf(SpriteKind kind) {
  switch (kind) {
    case SpriteKind::Bitmap: return {SpriteDrawType::Bitmap, &spr_PrepareBitmap};
    case SpriteKind::Field:
    case SpriteKind::PushButton:
    case SpriteKind::CheckBox:
    case SpriteKind::RadioButton: return {SpriteDrawType::Field, &spr_PrepareField};
    case SpriteKind::Picture: return {SpriteDrawType::Picture, &spr_PreparePicture};
    case SpriteKind::FilmLoop: return {SpriteDrawType::FilmLoop, &spr_PrepareFilmLoop};
    case SpriteKind::Movie: return {SpriteDrawType::Movie, &spr_PrepareMovie};
    case SpriteKind::DigitalVideo: return {SpriteDrawType::DigitalVideo, &spr_PrepareVideo};
    case SpriteKind::RichText: return {SpriteDrawType::RichText, &spr_PrepareRichText};
    case SpriteKind::Plix: return {SpriteDrawType::Plix, &stage_PrepareActorSprite};
    default: return isShapeKind(kind) ? Preparation{SpriteDrawType::Shape, &spr_PrepareShape} : Preparation{};
  }
}

// Searches under filedLocZ, the depth used in the list, not locZ, which may have changed since. A
// sprite filed at 5 and now at 9 is found at 5. One that is not in the list is left alone.
void removeFromOrder(StageContext& stage, const SpriteRecord& sprite) {
  const DrawOrderEntry entry{sprite.filedLocZ, sprite.channelIndex};
  const auto place = std::ranges::lower_bound(stage.drawOrder, entry);
  if (place != stage.drawOrder.end() && *place == entry) stage.drawOrder.erase(place);
}

// The old entry goes before filedLocZ is overwritten; afterwards it could not be found, and the
// channel would be listed twice.
void fileInOrder(StageContext& stage, SpriteRecord& sprite) {
  removeFromOrder(stage, sprite);
  sprite.filedLocZ = sprite.locZ;
  const DrawOrderEntry entry{sprite.locZ, sprite.channelIndex};
  stage.drawOrder.insert(std::ranges::lower_bound(stage.drawOrder, entry), entry);
}

void markUpdates(StageContext& stage) {
  if (stage.view) stage_MarkUpdateList(stage.view->updates);
}

// This clears windowDrawn, which is why spr_Prepare saves it first. The highlight is kept unless
// the type is among the changes.
void resetFlags(SpriteRecord& sprite, uint32_t changes) {
  SpriteDrawFlags& draw = sprite.draw;
  draw.prepared = draw.windowDrawn = draw.scrollValueStale = draw.quadMoved = draw.filtersChanged = false;
  draw.changed = true;
  sprite.filterSource = nullptr;
  sprite.state.scriptListChanged = false;
  if (changes & kSpriteType) sprite.state.hilite = false;
}

bool prepareMedia(StageContext& stage, SpriteRecord& sprite, uint32_t changes) {
  const Preparation preparation = preparationOf(spr_GetKind(stage, sprite));
  // Release goes by the old drawType, so a sprite that turns into another type has to be released
  // before it is prepared as the new one.
  if (sprite.drawType != SpriteDrawType::None && sprite.drawType != preparation.drawType) spr_Release(stage, sprite);
  resetFlags(sprite, changes);
  if (!preparation.prepare) return false;
  // spr_Release sets None and takes the sprite out of the order, so None means that it has to be
  // filed anew.
  if (sprite.drawType == SpriteDrawType::None || sprite.locZ != sprite.filedLocZ) fileInOrder(stage, sprite);

  if (changes & kSpriteDropFilters) spr_ReleaseFilters(stage, sprite);
  if (sprite.filterList.isNone() || sprite.filterList.isVoid()) {
    sprite.filterList = evt_BuildFilterList(stage, sprite);
    sprite.filterCount = 0;
  }
  if (!preparation.prepare(stage, sprite, changes)) return false;
  // Set after the preparation, because spr_ComputeInk replaces the whole set of ink flags.
  sprite.inkFlags.filtered = sprite.filterCount > 0;
  return true;
}

// No member counts as ready, so a missing mask, tile or palette does not hold a sprite back.
bool isReady(StageContext& stage, MemberRecord* member) {
  return !member || plr_IsMemberMediaReady(*stage.movie, *member, false);
}

}  // namespace

// Keeps the cached record while its member number matches the sprite's. Code that puts something
// else behind the same number has to null sprite.member first, as spr_ReloadCastSprites does.
// Numbers of 0 or less give no member, and a shape's member is not looked up here.
MemberRecord* spr_GetMember(StageContext& stage, SpriteRecord& sprite) {
  const bool stale = !sprite.member || sprite.member->ref.member != sprite.memberRef.member;
  if (stale && !isShapeKind(sprite.kind)) {
    sprite.member = sprite.memberRef.member > 0 ? mov_GetMember(*stage.movie, sprite.memberRef) : nullptr;
  }
  return sprite.member;
}

MemberRecord* memberOfType(StageContext& stage, SpriteRecord& sprite, MemberType type, MemberType other) {
  MemberRecord* member = spr_GetMember(stage, sprite);
  return member && (member->type == type || member->type == other) ? member : nullptr;
}

SpriteKind spr_GetKind(StageContext& stage, SpriteRecord& sprite) {
  if (sprite.kind != SpriteKind::AsMember) return sprite.kind;
  MemberRecord* member = spr_GetMember(stage, sprite);
  return static_cast<SpriteKind>(member ? askMember(&stage, *member, MediaMessageCode::mmSpriteKind) : 0);
}

MovieMemberRef spr_GetMemberRef(const SpriteRecord& sprite) {
  return isShapeKind(sprite.kind) ? MovieMemberRef{1, 0} : sprite.memberRef;
}

void spr_ForgetMembers(StageContext& stage) {
  // The next use looks the member up: the cast may still be changing now.
  for (SpriteRecord& sprite : stage.sprites) {
    sprite.member = nullptr;
    if (sprite.media.nested) spr_ForgetMembers(*sprite.media.nested);
  }
}

void spr_Prepare(StageContext& stage, SpriteRecord& sprite, uint32_t changes) {
  // Keeps the stage alive to the end, even if a call below drops the last other reference to it.
  const Ref<StageContext> hold(&stage);
  const MemberRecord* leaving = spr_GetMember(stage, sprite);
  // Both are read before preparing: resetFlags clears windowDrawn, and the area drawn so far is
  // needed for the reveal below.
  const bool wasInWindow = sprite.draw.windowDrawn;
  const GfxRect wasDrawn = sprite.drawnRect;
  if ((leaving && leaving->has(kMemberLeaving)) || !prepareMedia(stage, sprite, changes)) spr_Release(stage, sprite);
  if (!stage.hasChannel(sprite.channelIndex)) return;
  // A sprite that comes to draw into the window leaves its last picture in the stage's image and in the window, and
  // may draw only parts of its rectangle: the area is composed without it and shown once. The request bypasses the
  // sprite's own invalidation, which the setting that made the change holds off.
  if (!wasInWindow && sprite.draw.windowDrawn && stage.view) {
    stage_RevealArea(*stage.view, wasDrawn.united(sprite.rect));
  }

  MemberRecord* member = spr_GetMember(stage, sprite);
  sprite.draw.mediaReady = spr_IsMediaReady(stage, sprite, member);
  if (!sprite.draw.mediaReady && member && mbr_IsLinked(*member)) mbr_OpenLinkedStream(*stage.movie, *member, true);
  markUpdates(stage);
}

// Lets the draw type free its own things while drawType and media still describe them, and only
// then clears both. A second call finds None, so no type's release runs twice. The filters are
// kept; spr_ReleaseFilters drops those.
void spr_Release(StageContext& stage, SpriteRecord& sprite) {
  const Ref<StageContext> hold(&stage);
  if (sprite.drawType != SpriteDrawType::None) markUpdates(stage);
  switch (sprite.drawType) {
    case SpriteDrawType::Field: spr_ReleaseField(stage, sprite); break;
    case SpriteDrawType::FilmLoop: spr_ReleaseFilmLoop(stage, sprite); break;
    case SpriteDrawType::Movie: spr_ReleaseMovie(stage, sprite); break;
    case SpriteDrawType::Plix: stage_ReleaseActor(sprite); break;
    default: break;
  }
  sprite.drawType = SpriteDrawType::None;
  // Not being ready makes the next channel update try the sprite again.
  sprite.draw.shown = sprite.draw.scriptQuad = sprite.draw.mediaReady = sprite.actorPending = false;
  sprite.eventDepth = 0;
  sprite.media = {};
  removeFromOrder(stage, sprite);
}

void spr_ReleaseFilters(StageContext&, SpriteRecord& sprite) {
  sprite.filterCache = sprite.filterSource = nullptr;
  sprite.filterList = {};
  sprite.filterCount = 0;
}

// Asks for the sprite's own member first and then for what it draws with: a shape's tile, or a
// bitmap's mask and palette. An invisible sprite counts as ready, so it waits for nothing.
bool spr_IsMediaReady(StageContext& stage, SpriteRecord& sprite, MemberRecord* member) {
  if (!member || sprite.state.invisible) return true;
  if (!isReady(stage, member)) return false;
  if (member->type == MemberType::Shape) {
    const auto tile = spr_GetSpriteTileRef(stage, sprite);
    return !tile || isReady(stage, mov_GetMember(*stage.movie, *tile));
  }
  if (member->type != MemberType::Bitmap && member->type != MemberType::Ole) return true;
  if (sprite.inkFlags.mask && !isReady(stage, findMaskMember(stage, sprite))) return false;
  PlayerMemberRef palette;
  return !mbr_GetPaletteRef(*member, palette) || isReady(stage, mbr_FindMember(*stage.player, palette));
}

void spr_Activate(StageContext& stage, SpriteRecord& sprite) {
  if (sprite.drawType != SpriteDrawType::Plix && sprite.drawType != SpriteDrawType::RichText) return;
  if (!stage.view || !stage.view->window) return spr_Release(stage, sprite);
  stage_SendActorEvent(stage, sprite, ActorEvent::StageRectChanged, 0);
  stage_SendActorEvent(stage, sprite, ActorEvent::WindowAttached, 0);
}

// Only a Plix sprite can answer false; the others count as ended at once.
bool spr_HasMediaEnded(StageContext& stage, SpriteRecord& sprite) {
  return sprite.drawType != SpriteDrawType::Plix || stage_ActorMediaEnded(stage, sprite);
}

bool spr_ModuleEvent(StageContext& stage, SpriteRecord& sprite, int cuePoint) {
  return sprite.drawType != SpriteDrawType::Plix || stage_ActorPastCuePoint(stage, sprite, cuePoint);
}

void spr_ModuleNotice(StageContext&, SpriteRecord& sprite, bool off) {
  if (sprite.drawType == SpriteDrawType::Plix) stage_SendActivation(sprite, !off);
}

// The channel counts within `owner`, not `stage`: a control in channel 3 of a film loop shown in
// channel 7 gives 3 and the loop's stage. `owner` is left untouched when nothing is found.
int spr_FindControlOwner(StageContext& stage, const void* control, StageContext*& owner) {
  int found = kNoChannel;
  forEachActiveSprite(stage, [&](SpriteRecord& sprite) {
    if (found != kNoChannel) return;
    if (sprite.media.nested) {
      found = spr_FindControlOwner(*sprite.media.nested, control, owner);
    } else if (sprite.media.actor && stage_ActorIsScrollBarOf(stage, sprite, reinterpret_cast<intptr_t>(control))) {
      found = sprite.channelIndex;
      owner = &stage;
    }
  });
  return found;
}

// The type test comes first because the record is then read as PlixData. The sprite's own kind
// counts too: one set to Bitmap answers false, whatever its member is.
bool spr_Is3dWorldSprite(StageContext& stage, SpriteRecord& sprite) {
  MemberRecord* member = memberOfType(stage, sprite, MemberType::Plix, MemberType::Transition);
  return member && member->data<PlixData>().classKey == sym::quellarin3d &&
         spr_GetKind(stage, sprite) == SpriteKind::Plix;
}

}  // namespace ruvi
