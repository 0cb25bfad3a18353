// The sprites of module members, which an actor of their module draws and takes events for.
#pragma once

#include "interfaces/module/sprite_actor.h"
#include "stage/stage_context.h"

namespace ruvi {

class GfxPort;

// Answers whether the actor handled the event, which it gets only when it asked for that kind.
bool stage_SendActorEvent(StageContext& stage, SpriteRecord& sprite, ActorEvent event, int64_t data);
// Whether the actor wants to be drawn again.
bool stage_RefreshActorImage(SpriteRecord& sprite);
void stage_DrawActorSprite(StageContext& stage, GfxPort& port, SpriteRecord& sprite, bool full);

}  // namespace ruvi
