// What a stage asks of its window, which it may not have.
#pragma once

#include "platform/engine/engine_record.h"
#include "stage/view/stage_view.h"

namespace ruvi {

// The window's picture, to draw into; null without a window. Give it back with the area that was drawn.
Ref<GfxPort> win_GetDrawPort(StageView& view);
void win_ReleaseDrawPort(StageView& view, const GfxRect& drawn);
// Copies an area of the stage's image to the same place in the window's picture.
void win_CopyPortToWindow(StageView& view, const GfxRect& area);
// Fills the window's picture beside the stage with the stage colour.
void eraseWindowOutside(StageView& view);
// Puts the window's picture on the screen. A step of a frame, such as a transition's, shows again what the last frame
// drew straight into the window when nothing has drawn there since.
void presentWindow(StageView& view);
void presentWindowStep(StageView& view);

RunMode runModeOf(const StageContext& stage);
// 8 when the window is on no screen.
int stage_GetScreenDepth(const Window* window);

}  // namespace ruvi
