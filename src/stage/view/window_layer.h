// The stage's side of its window. The window's picture is a port of its own, apart from the stage's image: a
// transition needs the old frame there while the image already holds the new one.
#pragma once

#include "stage/view/stage_view.h"

namespace ruvi {

// The window's picture, to draw into; null without a window. Give it back with the area that was drawn.
Ref<GfxPort> win_GetDrawPort(StageView& view);
void win_ReleaseDrawPort(StageView& view, const GfxRect& drawn);
// Copies an area of the stage's image to the same place in the window's picture.
void win_CopyPortToWindow(StageView& view, const GfxRect& area);
// Puts the window's picture on the screen.
void presentWindow(StageView& view);

// 8 when the window is on no screen.
int stage_GetScreenDepth(const Window* window);

}  // namespace ruvi
