// Binding a sprite to its member's media, and asking for it to be drawn again. `changes` are SpriteChange bits.
#pragma once

#include "stage/stage_context.h"

namespace ruvi {

class GfxPort;

MemberRecord* spr_GetMember(StageContext& stage, SpriteRecord& sprite);
void spr_Prepare(StageContext& stage, SpriteRecord& sprite, uint32_t changes);
void spr_Release(StageContext& stage, SpriteRecord& sprite);
void spr_ReleaseFilters(StageContext& stage, SpriteRecord& sprite);
// Whether everything that the sprite needs is loaded.
bool spr_IsMediaReady(StageContext& stage, SpriteRecord& sprite, MemberRecord* member);
void spr_ComputeInk(StageContext& stage, SpriteRecord& sprite, bool deep);
bool spr_ComputeGeometry(SpriteRecord& sprite, MemberRecord* member, bool mapAlways);

// The sprite's area merges with changed areas that lie within `slop` pixels of it.
void spr_Invalidate(SpriteRecord& sprite, int slop);
void spr_InvalidateIfShown(SpriteRecord& sprite);
void spr_InvalidateIfDrawn(SpriteRecord& sprite);

void spr_StepNested(StageContext& stage, SpriteRecord& sprite);
void spr_UpdateControls(StageContext& stage, SpriteRecord& sprite, bool firstDraw);
void spr_VideoIdleIf(StageContext& stage, SpriteRecord& sprite);
void spr_Activate(StageContext& stage, SpriteRecord& sprite);
bool spr_HasMediaEnded(StageContext& stage, SpriteRecord& sprite);
// Whether a module sprite has passed the cue point.
bool spr_ModuleEvent(StageContext& stage, SpriteRecord& sprite, int cuePoint);
void spr_ModuleNotice(StageContext& stage, SpriteRecord& sprite, bool on);
// The channel, from 0, whose sprite owns the control, and the context that it is in; kNoChannel for none.
int spr_FindControlOwner(StageContext& stage, const void* control, StageContext*& owner);

bool spr_Is3dWorldSprite(StageContext& stage, SpriteRecord& sprite);
void spr_DrawVideo(StageContext& stage, GfxPort& port, SpriteRecord& sprite);

// Hit-test modes.
constexpr uint32_t kHitClickable = 0x1;
constexpr uint32_t kHitRollover = 0x2;
constexpr uint32_t kHitAny = 0xFF;
constexpr uint32_t kHitAnyVisible = 0x80FF;

struct SpriteHit {
  int code = 0;  // 0 for a miss
  StageContext* stage = nullptr;
  int channelIndex = kNoChannel;

  explicit operator bool() const { return code != 0; }
};

// With `intoNested`, a hit inside a film loop or a movie names the nested sprite; any other hit leaves `stage` null.
SpriteHit spr_HitTest(StageContext& stage, SpriteRecord& sprite, GfxPoint point, uint32_t mode, bool intoNested);

}  // namespace ruvi
