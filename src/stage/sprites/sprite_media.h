// Binding a sprite to its member's media. `changes` are SpriteChange bits.
#pragma once

#include "stage/sprites/sprite_drawing.h"
#include "stage/sprites/sprite_geometry.h"
#include "stage/sprites/sprite_hits.h"
#include "stage/sprites/sprite_inks.h"
#include "stage/sprites/sprite_redraw.h"
#include "stage/stage_context.h"

namespace ruvi {

MemberRecord* spr_GetMember(StageContext& stage, SpriteRecord& sprite);
// Never AsMember, unless the member says so.
SpriteKind spr_GetKind(StageContext& stage, SpriteRecord& sprite);
// A shape without a member counts as member 0 of the first cast.
MovieMemberRef spr_GetMemberRef(const SpriteRecord& sprite);
// Makes the sprites of the stage, and of those nested in it, look their members up again.
void spr_ForgetMembers(StageContext& stage);

// A sprite that cannot be prepared is released, and draws nothing.
void spr_Prepare(StageContext& stage, SpriteRecord& sprite, uint32_t changes);
void spr_Release(StageContext& stage, SpriteRecord& sprite);
void spr_ReleaseFilters(StageContext& stage, SpriteRecord& sprite);
// Whether everything that the sprite needs is loaded.
bool spr_IsMediaReady(StageContext& stage, SpriteRecord& sprite, MemberRecord* member);

void spr_StepNested(StageContext& stage, SpriteRecord& sprite);
// Whether the stage is `context`, or one of a movie that plays in a shown sprite within it and runs its scripts: a
// movie that names its sounds so hears their cue points in its turns.
bool spr_TakesCuePoints(StageContext& stage, const void* context);
// A movie that plays in sprites of `stage`'s parent locked or unlocked its updates: those sprites keep what they show
// until it unlocks them, and are then drawn afresh.
void spr_HoldMovieSprites(StageContext& stage, bool locked);
void spr_Activate(StageContext& stage, SpriteRecord& sprite);
bool spr_HasMediaEnded(StageContext& stage, SpriteRecord& sprite);
// Whether a module sprite has passed the cue point.
bool spr_ModuleEvent(StageContext& stage, SpriteRecord& sprite, int cuePoint);
// Tells a module sprite that the sound was switched off, or on again.
void spr_ModuleNotice(StageContext& stage, SpriteRecord& sprite, bool off);
// The channel, from 0, whose sprite owns the control, and the context that it is in; kNoChannel for none.
int spr_FindControlOwner(StageContext& stage, const void* control, StageContext*& owner);
bool spr_Is3dWorldSprite(StageContext& stage, SpriteRecord& sprite);

// This platform has neither scroll bars nor a video layer, so these find nothing to do.
inline void spr_UpdateControls(StageContext&, SpriteRecord& sprite, bool) {
  sprite.draw.scrollBoxStale = sprite.draw.scrollValueStale = false;
}
inline void spr_VideoIdleIf(StageContext&, SpriteRecord&) {}

}  // namespace ruvi
