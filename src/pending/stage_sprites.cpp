/*
 * Defines the drawing, preparation, hit-testing and event functions of sprites as bodies that call
 * pending() and return. They keep no state and alter neither the sprite nor the stage. Where a
 * result is due it is pending() converted to the return type, except in spr_GetMember, which reads
 * the sprite.
 */
#include "pending/pending.h"
#include "stage/sprites/sprite_actor.h"
#include "stage/sprites/sprite_media.h"
#include "stage/view/compositor.h"

namespace ruvi {

void spr_Draw(StageContext&, GfxPort&, SpriteRecord&) { pending(); }
void spr_Prepare(StageContext&, SpriteRecord&, uint32_t) { pending(); }
void spr_Release(StageContext&, SpriteRecord&) { pending(); }
void spr_ReleaseFilters(StageContext&, SpriteRecord&) { pending(); }
bool spr_IsMediaReady(StageContext&, SpriteRecord&, MemberRecord*) { return pending(); }
bool spr_ComputeGeometry(SpriteRecord&, MemberRecord*, bool) { return pending(); }
void spr_Invalidate(SpriteRecord&, int) { pending(); }
void spr_InvalidateIfShown(SpriteRecord&) { pending(); }
void spr_InvalidateIfDrawn(SpriteRecord&) { pending(); }
void spr_StepNested(StageContext&, SpriteRecord&) { pending(); }
void spr_UpdateControls(StageContext&, SpriteRecord&, bool) { pending(); }
void spr_VideoIdleIf(StageContext&, SpriteRecord&) { pending(); }
void spr_Activate(StageContext&, SpriteRecord&) { pending(); }
bool spr_HasMediaEnded(StageContext&, SpriteRecord&) { return pending(); }
bool spr_ModuleEvent(StageContext&, SpriteRecord&, int) { return pending(); }
void spr_ModuleNotice(StageContext&, SpriteRecord&, bool) { pending(); }
// The StageContext pointer passed by reference is not written, so it keeps the caller's value.
int spr_FindControlOwner(StageContext&, const void*, StageContext*&) { return pending(); }
bool spr_Is3dWorldSprite(StageContext&, SpriteRecord&) { return pending(); }
void spr_DrawVideo(StageContext&, GfxPort&, SpriteRecord&) { pending(); }
SpriteHit spr_HitTest(StageContext&, SpriteRecord&, GfxPoint, uint32_t, bool) { return pending(); }
// The comma drops the result of pending() and answers the member pointer stored in the sprite,
// null included.
MemberRecord* spr_GetMember(StageContext&, SpriteRecord& sprite) { return pending(), sprite.member; }
void spr_ComputeInk(StageContext&, SpriteRecord&, bool) { pending(); }

}  // namespace ruvi
