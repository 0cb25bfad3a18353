// Asking for sprites to be drawn again. `changes` are SpriteChange bits.
#pragma once

#include "stage/stage_context.h"

namespace ruvi {

// The sprite's area merges with changed areas that lie within `slop` pixels of it.
void spr_InvalidateRect(SpriteRecord& sprite, int slop);
// For a sprite's new image. The sprites inside a film loop or a movie speak for themselves.
void spr_Invalidate(SpriteRecord& sprite, int slop);
// For its old image, unless it leaves trails or is drawn in the window.
void spr_InvalidateIfShown(SpriteRecord& sprite);
// The same, for the sprites inside it.
void spr_InvalidateTree(SpriteRecord& sprite);
// For its old image in any case.
void spr_InvalidateIfDrawn(SpriteRecord& sprite);

void spr_SetHilite(SpriteRecord& sprite, bool on);

// With this among the changes the sprite is not prepared again.
constexpr uint32_t kSpriteStaysReleased = 0x80000000;
void spr_Update(StageContext& stage, SpriteRecord& sprite, uint32_t changes);
// Updates the sprites that show the member or have it for their mask, in nested stages too.
void spr_RedrawMemberSprites(StageContext& stage, PlayerMemberRef member, uint32_t changes);
// After the cast at that position was given another file.
void spr_ReloadCastSprites(StageContext& stage, int castLib);

}  // namespace ruvi
