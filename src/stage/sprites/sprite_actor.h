// The sprites of module members, which an actor of their module draws and takes events for. A sprite without an actor
// shows a placeholder, is hit anywhere in its rectangle and handles nothing.
#pragma once

#include "interfaces/module/sprite_actor.h"
#include "stage/stage_context.h"

namespace ruvi {

class GfxPort;
struct EventRecord;

// Bits of SpriteMedia::actorFlags, above the ActorSpriteFlag bits that the actor reports.
constexpr uint16_t kActorReportedFlags = 0x07FF;
constexpr uint16_t kActorHoldsFocus = 0x0800;
constexpr uint16_t kActorWantsRedraw = 0x1000;
constexpr uint16_t kActorCapsStale = 0x2000;
constexpr uint16_t kActorHasBegun = 0x4000;

// `changes` are SpriteChange bits.
bool stage_PrepareActorSprite(StageContext& stage, SpriteRecord& sprite, uint32_t changes);
void stage_ReleaseActor(SpriteRecord& sprite);
void stage_ReadActorCaps(SpriteRecord& sprite);
// Null without an actor.
Ref<IZunMmXSpriteActor> stage_GetActorInterface(const SpriteRecord& sprite);

// Answers whether the actor handled the event, which it gets only when it asked for that kind. `source` is the input
// that the event stands for.
bool stage_SendActorEvent(StageContext& stage, SpriteRecord& sprite, ActorEvent event, int64_t data,
                          const EventRecord* source = nullptr);
// The same, whether it asked or not.
bool stage_CallActorEvent(SpriteRecord& sprite, ActorEvent event, bool withPointer, int64_t data,
                          const EventRecord* source = nullptr);
void stage_SendActorFlagChange(SpriteRecord& sprite, uint32_t changes);
void stage_SendActivation(SpriteRecord& sprite, bool on);
bool stage_ActorTakesFocus(const SpriteRecord& sprite, bool* focusOption = nullptr);

// Whether the actor wants to be drawn again.
bool stage_RefreshActorImage(SpriteRecord& sprite);
// The port is the window's for a window-drawn sprite, and the filter cache's for one with filters.
void stage_DrawActorSprite(StageContext& stage, GfxPort& port, SpriteRecord& sprite, bool full);
bool stage_ActorContainsPoint(StageContext& stage, SpriteRecord& sprite, GfxPoint point);
// False for an empty rectangle.
bool host_InvalidateSpriteRect(const GfxRect& rect, SpriteRecord& sprite);

ZunResult stage_GetSetActorProp(SpriteRecord& sprite, bool set, Symbol name, ScriptValue& value);
ZunResult stage_CallActorMethod(SpriteRecord& sprite, ZunMmCallInfo& call);
bool stage_ActorMediaEnded(StageContext& stage, SpriteRecord& sprite);
bool stage_ActorPastCuePoint(StageContext& stage, SpriteRecord& sprite, int cuePoint);
bool stage_ActorIsScrollBarOf(StageContext& stage, SpriteRecord& sprite, int64_t control);
// `scale` is the stage's speed, of which kNormalSpeed is the normal one.
void stage_SetModuleTempo(StageContext& stage, int scale);

}  // namespace ruvi
