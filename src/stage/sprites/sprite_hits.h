// Whether a point or another sprite touches a sprite. A bitmap with the matte ink is touched only where it shows.
#pragma once

#include "stage/stage_context.h"

namespace ruvi {

// Hit-test modes.
constexpr uint32_t kHitClickable = 0x1;
constexpr uint32_t kHitRollover = 0x2;
constexpr uint32_t kHitAny = 0xFF;
constexpr uint32_t kHitVisibleOnly = 0x8000;
constexpr uint32_t kHitAnyVisible = kHitAny | kHitVisibleOnly;

// The code of a hit on a sprite that wants neither clicks nor rollovers.
constexpr int kHitPassive = 0x10;

struct SpriteHit {
  int code = 0;  // 0 for a miss; else the modes that the sprite wants, or kHitPassive
  StageContext* stage = nullptr;
  int channelIndex = kNoChannel;

  explicit operator bool() const { return code != 0; }
};

// With `intoNested`, a hit inside a film loop or a movie names the nested sprite; any other hit leaves `stage` null.
SpriteHit spr_HitTest(StageContext& stage, SpriteRecord& sprite, GfxPoint point, uint32_t mode, bool intoNested);

// Whether `a` lies within `b`.
bool spr_Within(StageContext& stage, SpriteRecord& a, SpriteRecord& b);
bool spr_Intersects(StageContext& stage, SpriteRecord& a, SpriteRecord& b);

}  // namespace ruvi
