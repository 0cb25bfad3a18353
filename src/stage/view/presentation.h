// Getting the stage's image into its window, together with the sprites that draw straight into the window.
#pragma once

#include "stage/stage_context.h"
#include "stage/view/stage_view.h"

namespace ruvi {

enum StageUpdateFlags : uint32_t {
  kUpdatePalette = 0x400,
  kUpdateEnterFrame = 0x800,
  kUpdateRedraw = 0x1000,
  kUpdateNotFirstDraw = 0x2000,
  kUpdateWithoutSounds = 0x4000,
};

// False for a context that is not playable.
bool stage_Update(StageContext& stage, uint32_t flags);

void stage_InvalidateAll(StageContext& stage);
// Installs the movie's palette, and composes what changed into the stage's image.
void stage_RebuildPaletteAndBackground(StageContext& stage, StageView& view);
void stage_InvalidateAndRebuild(StageContext& stage);
// Shows what was composed. When nothing was, and no window-drawn sprite changed, the window is left alone.
void stage_Redraw(StageContext& stage, StageView& view);
void stage_RedrawAndAfterDraw(StageContext& stage, bool firstDraw);
// Shows everything again, for a window that lost its picture.
bool stage_Refresh(StageContext& stage);
void stage_RefreshWindow(StageContext& stage, StageView& view);

// Copies an area of the stage's image to the window, unless window-drawn sprites hide all of it.
void stage_PresentArea(StageContext& stage, StageView& view, const GfxRect& area);
// Composes the area again and shows it at the next redraw even where window-drawn sprites cover it: a sprite that
// comes to draw into the window may draw only parts of its rectangle, and the window still holds its last picture.
void stage_RevealArea(StageView& view, const GfxRect& area);
// Those that overlap the area; without one, all.
void stage_DrawWindowSprites(StageContext& stage, StageView& view, const GfxRect* area);
// Those listed: drawn whole where the dirty area of this redraw meets them, otherwise as a
// redraw of what they showed, which a sprite that stands still may answer with its last picture.
void stage_DrawChangedWindowSprites(StageView& view);
void stage_DrawWindowSprite(StageContext& stage, StageView& view, SpriteRecord& sprite, bool full);
void stage_AddWindowSprite(StageView& view, SpriteRecord& sprite);

void stage_AddDirtyRect(StageView& view, const GfxRect& rect);
// The whole stage when nothing is dirty.
GfxRect stage_GetDirtyBounds(const StageView& view);

void stage_SetStageColor(MovieRecord& movie, StageView& view, ColorRecord color);

}  // namespace ruvi
