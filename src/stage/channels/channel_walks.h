// Things done to all sprites of a stage, most of them down into its film loops and movie sprites.
#pragma once

#include "stage/sprites/sprite_actor.h"
#include "stage/sprites/sprite_media.h"

namespace ruvi {

void stage_BroadcastActorEvent(StageContext& stage, ActorEvent event, int64_t data);
void stage_BroadcastActivation(StageContext& stage, bool on);
// Sends endSprite, and lets go of the behaviours.
void stage_EndAllSprites(StageContext& stage, bool recursive);
// Lets the controls of fields and videos follow what was drawn.
void stage_AfterDraw(StageContext& stage, bool firstDraw);
void stage_IdleMedia(StageContext& stage);
// For a stage that got or lost its window.
void stage_PrepareAllSprites(StageContext& stage);

// Whether a visible sprite shows the member.
bool stage_FindSpriteOfMember(StageContext& stage, PlayerMemberRef member);
// The topmost sprite at the point.
SpriteHit stage_HitTest(StageContext& stage, GfxPoint point, uint32_t mode, bool intoNested = true);

struct MemberAtPoint {
  MemberRecord* member = nullptr;
  int channel = 0;  // from 1
};

MemberAtPoint stage_GetMemberAtPoint(StageContext& stage, GfxPoint point);

}  // namespace ruvi
